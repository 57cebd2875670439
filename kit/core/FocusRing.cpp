/*
 * Redraws one rounded outline around a given box, dropping the previous one first.
 */
#include "kit/core/FocusRing.h"

namespace kit {

FocusRing::FocusRing()
{
    set_name(QStringLiteral("focusRing"));
    set_mouseEnabled(false);
}

void FocusRing::drawAround(double width, double height, quint32 colour)
{
    graphics().clear();
    graphics().lineStyle(THICKNESS, colour);
    const double corner = 2 * (OFFSET + 2);
    // A 100 by 30 box gives 104 by 34 from (-2, -2).
    graphics().drawRoundRect(-OFFSET, -OFFSET, width + 2 * OFFSET, height + 2 * OFFSET, corner, corner);
}

} // namespace kit
