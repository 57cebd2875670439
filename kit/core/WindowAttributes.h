#pragma once

#include <QString>
#include <optional>

namespace kit {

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
    // Created but not shown.
    bool hidden = false;
    double frameRate = 60;
    quint32 background = 0xFFFFFF; // 0xRRGGBB
};

} // namespace kit
