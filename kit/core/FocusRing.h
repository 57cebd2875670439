#pragma once

#include "kit/display/Shape.h"

namespace kit {

// The ring a focus-enabled control draws around itself while it holds the keyboard focus
// that came from the keyboard (see Stage::focusFromKeyboard): a line just outside the
// control's box, in the theme's focus colour (ClassVariantTheme::focusRingColor). It
// draws only: the pointer goes through it.
class FocusRing : public Shape {
    Q_OBJECT
public:
    static constexpr double THICKNESS = 2;
    // From the control's edge to the middle of the line.
    static constexpr double OFFSET = 2;

    FocusRing();
    // Draws the ring around a box of width by height at the control's origin.
    void drawAround(double width, double height, quint32 colour);
};

} // namespace kit
