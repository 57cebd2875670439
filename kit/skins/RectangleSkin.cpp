/*
 * Draws a filled and bordered rectangle: drawShape() sets line and fill, then leaves the path to
 * drawOutline(), which a subclass can replace.
 */
#include "kit/skins/RectangleSkin.h"

#include <algorithm>

namespace kit {

RectangleSkin::RectangleSkin(const FillStyle& fill, const LineStyle& border) : BaseSkin(fill, border)
{
    redraw();
}

void RectangleSkin::set_cornerRadius(double value)
{
    // Negative radii become 0 before the comparison, so setting -5 on square corners changes
    // nothing.
    value = std::max(value, 0.0);
    if (value == _cornerRadius)
        return;
    _cornerRadius = value;
    redraw();
}

void RectangleSkin::drawShape(const FillStyle& fill, const LineStyle& border)
{
    Graphics& g = graphics();
    const double thickness = border.thickness();
    const double half = thickness / 2;
    border.apply(g);
    const QRectF box(0, 0, width(), height());
    const bool filled = fill.beginFill(g, box);
    if (!filled && border.isNone())
        return;
    // Inset by half the line, whose stroke is centred on the path. A 100 by 40 skin with a border
    // of 4 gets a path at (2, 2) of 96 by 36, so the stroke ends at the skin's edge.
    drawOutline(QRectF(half, half, std::max(0.0, width() - thickness), std::max(0.0, height() - thickness)));
    if (filled)
        g.endFill();
}

void RectangleSkin::drawOutline(const QRectF& rect)
{
    // drawRoundRect() takes the corner's full width, hence twice the radius.
    if (_cornerRadius > 0)
        graphics().drawRoundRect(rect.x(), rect.y(), rect.width(), rect.height(), _cornerRadius * 2);
    else
        graphics().drawRect(rect.x(), rect.y(), rect.width(), rect.height());
}

} // namespace kit
