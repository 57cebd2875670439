#pragma once

#include "kit/display/Graphics.h"

#include <QtGlobal>

namespace kit {

// How a skin draws its border: nothing, or a solid line. A value type; make one with
// None() or SolidColor().
class LineStyle {
public:
    enum class Kind { None, SolidColor };

    // Draws no line.
    LineStyle() = default;
    static LineStyle None() { return {}; }
    static LineStyle SolidColor(double thickness, quint32 color = 0x000000, double alpha = 1.0);

    Kind kind() const { return _kind; }
    bool isNone() const { return _kind == Kind::None; }
    // 0 for None, so a border's room can be computed without asking the kind.
    double thickness() const { return _kind == Kind::None ? 0 : _thickness; }
    quint32 color() const { return _color; }
    double alpha() const { return _alpha; }

    // Sets this line on graphics (None clears the line); false for None. Skins draw
    // borders with flat ends and sharp corners.
    bool apply(Graphics& graphics, CapsStyle caps = CapsStyle::NONE, JointStyle joints = JointStyle::MITER) const;

    bool operator==(const LineStyle&) const = default;

private:
    Kind _kind = Kind::None;
    double _thickness = 0;
    quint32 _color = 0;
    double _alpha = 1.0;
};

} // namespace kit
