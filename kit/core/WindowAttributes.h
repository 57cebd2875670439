#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace kit {

// How the window's drawing surface is asked for. A widget window draws through Qt's
// raster engine, so only the background and vsync reach the surface; the other fields are
// carried for whoever reads the attributes back.
struct WindowContextAttributes {
    int antialiasing = 0;
    int colorDepth = 32;
    bool depth = true;
    bool stencil = true;
    bool hardware = true;
    // Renderer name; empty lets the kit choose.
    QString type;
    bool vsync = false;
};

// How a window opens. Position: the system places the window unless x and y are given.
struct WindowAttributes {
    QString title;
    int width = 800;
    int height = 600;
    std::optional<int> x;
    std::optional<int> y;
    bool resizable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool minimized = false;
    bool borderless = false;
    bool alwaysOnTop = false;
    // Created but not shown; show() later opens it full screen, maximised or minimised as
    // the fields above ask.
    bool hidden = false;
    // Qt 6 always scales for the screen's pixel density; carried for readers.
    bool allowHighDPI = true;
    double frameRate = 60;
    // The page element to draw into on the web; always empty on the desktop.
    QString element;
    // Free parameters for whoever opens the window.
    QVariantMap parameters;
    // The drawing surface's background colour, 0xRRGGBB (part of the context, kept here
    // since every window needs one).
    quint32 background = 0xFFFFFF;
    WindowContextAttributes context;
};

// Sets the attribute or context field called name (the names of the fields above, with
// the context's fields addressed by their own names) from value. Returns false, changing
// nothing, when no field has that name; throws std::invalid_argument when the value
// cannot be read as the field's type.
bool setWindowAttribute(WindowAttributes& attributes, const QString& name, const QVariant& value);

// Applies the command-line options "--window-<field>=<value>" (a field name as above, in
// any letter case) found in arguments. Other arguments are left alone; an unknown field or
// a value that cannot be read is traced and ignored.
void applyWindowArguments(WindowAttributes& attributes, const QStringList& arguments);

} // namespace kit
