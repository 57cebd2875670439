/*
 * Fills the whole rectangle with the pen off, so the sides get no line, then turns the pen on for
 * the bottom edge alone.
 */
#include "kit/skins/UnderlineSkin.h"

namespace kit {

UnderlineSkin::UnderlineSkin(const FillStyle& fill, const LineStyle& border) : BaseSkin(fill, border)
{
    redraw();
}

void UnderlineSkin::drawShape(const FillStyle& fill, const LineStyle& border)
{
    Graphics& g = graphics();
    g.lineStyle();
    if (fill.beginFill(g, QRectF(0, 0, width(), height()))) {
        g.drawRect(0, 0, width(), height());
        g.endFill();
    }
    if (border.apply(g)) {
        // A stroke is centred on its path: height 30 and thickness 2 give y = 29, so the line
        // covers 28 to 30 and stays inside.
        const double y = height() - border.thickness() / 2;
        g.moveTo(0, y);
        g.lineTo(width(), y);
        g.lineStyle();
    }
}

} // namespace kit
