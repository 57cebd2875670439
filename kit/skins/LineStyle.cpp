/*
 * Makes solid border lines with a thickness of at least 0 and sets them on a Graphics.
 */
#include "kit/skins/LineStyle.h"

#include <algorithm>

namespace kit {

LineStyle LineStyle::SolidColor(double thickness, quint32 color, double alpha)
{
    LineStyle line;
    line._kind = Kind::SolidColor;
    line._thickness = std::max(thickness, 0.0);
    line._color = color & 0xFFFFFF;
    line._alpha = alpha;
    return line;
}

bool LineStyle::apply(Graphics& graphics, CapsStyle caps, JointStyle joints) const
{
    // A solid line of thickness 0 also clears the line and returns false, although its isNone() is
    // false.
    if (_kind == Kind::None || _thickness <= 0) {
        graphics.lineStyle();
        return false;
    }
    graphics.lineStyle(_thickness, _color, _alpha, caps, joints);
    return true;
}

} // namespace kit
