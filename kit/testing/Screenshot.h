#pragma once

#include <QImage>
#include <QString>

namespace kit {
class DisplayObject;
}

namespace kit::test {

// Renders a display object (with its children, and everything it draws outside its own
// bounds) as it would appear on screen; controls waiting for validation on its stage are
// validated first. Off-stage objects render on a transparent background.
QImage renderToImage(DisplayObject& object);

// Saves the rendering as <name>.png in folder (default: the "artefacts" folder of the
// build tree, from $TESMORA_BUILD_DIR, else of the working folder) so a person can look at
// it. Returns the file's path, or an empty text when it could not be written.
QString saveScreenshot(DisplayObject& object, const QString& name, const QString& folder = {});

// The default folder of saveScreenshot, created on demand.
QString screenshotFolder();

} // namespace kit::test
