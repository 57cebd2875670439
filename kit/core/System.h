#pragma once

#include "kit/geom/Rectangle.h"

#include <QString>
#include <QStringList>

namespace kit {

// What the kit offers of the system around the application.
class System {
public:
    System() = delete;

    // The per-user storage folder (created on first use) and the folder the program and
    // its "assets" are installed in. Both end with "/".
    static QString applicationStorageDirectory();
    static QString applicationDirectory();
    // A human-readable name of the operating system ("Debian GNU/Linux 12 (bookworm)").
    static QString platformLabel();
    // Opens an https: or mailto: address with the system's handler (browser, mail
    // program). Any other scheme is refused and traced; returns whether it was handed on.
    static bool openURL(const QString& url);
    // The main screen's bounds in pixels (empty when there is no screen).
    static Rectangle mainScreenBounds();
    static QString clipboardText();
    static void setClipboardText(const QString& text);
    // Ends the application through its exit event (see Application::exit).
    static void exit(int code);
    // Starts the executable file at program directly, never through a shell or the
    // desktop's handler, with exactly these arguments and workingDirectory as its current
    // folder, detached: it is not this process's child and runs on after it ends. Returns
    // whether it started; on failure error (when given) says why.
    static bool startDetachedProcess(const QString& program, const QStringList& arguments,
                                     const QString& workingDirectory, QString* error = nullptr);
    // Shows a start-up failure to the user in a message box captioned "Error" (and on
    // stderr); without a real display only on stderr. The caller then ends with -1.
    static void showFatalError(const QString& message);
};

} // namespace kit
