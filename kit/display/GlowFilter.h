#pragma once

#include <QtGlobal>

namespace kit {

// A glow around (or, when inner, inside the edges of) what a display object draws.
// blurX/blurY are the glow's spread in pixels; strength multiplies its opacity.
struct GlowFilter {
    quint32 color = 0xFF0000;
    double alpha = 1.0;
    double blurX = 6.0;
    double blurY = 6.0;
    double strength = 2.0;
    bool inner = false;

    bool operator==(const GlowFilter&) const = default;
};

} // namespace kit
