/*
 * Replaces the rectangle's outline with one rounded only at the top.
 */
#include "kit/skins/TabSkin.h"

namespace kit {

TabSkin::TabSkin(const FillStyle& fill, const LineStyle& border) : RectangleSkin(fill, border)
{
    // Also redraws; the base constructor could only draw its own outline.
    set_cornerRadius(4);
}

void TabSkin::drawOutline(const QRectF& rect)
{
    const double r = cornerRadius();
    graphics().drawRoundRectComplex(rect.x(), rect.y(), rect.width(), rect.height(), r, r, 0, 0);
}

} // namespace kit
