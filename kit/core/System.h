#pragma once

#include "kit/geom/Rectangle.h"

#include <QString>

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
    // The part of the main screen that windows may take (without panels and docks), in
    // the same coordinates; empty when there is no screen.
    static Rectangle mainScreenAvailableBounds();
    static QString clipboardText();
    static void setClipboardText(const QString& text);
    // Ends the application through its exit event (see Application::exit).
    static void exit(int code);
    // Shows a start-up failure to the user in a message box captioned "Error" (and on
    // stderr); without a real display only on stderr. The caller then ends with -1.
    static void showFatalError(const QString& message);
};

} // namespace kit
