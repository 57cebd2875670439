/*
 * Draws a triangle pointing to one side of the skin, filled and bordered with the styles BaseSkin
 * picked. The corners are worked out first, then line and fill are set, then the path is drawn.
 */
#include "kit/skins/TriangleSkin.h"

#include <array>

namespace kit {

TriangleSkin::TriangleSkin(const FillStyle& fill, const LineStyle& border) : BaseSkin(fill, border)
{
    redraw();
}

void TriangleSkin::set_pointPosition(PointPosition value)
{
    if (value == _pointPosition)
        return;
    _pointPosition = value;
    redraw();
}

void TriangleSkin::drawShape(const FillStyle& fill, const LineStyle& border)
{
    Graphics& g = graphics();
    const double half = border.thickness() / 2;
    // Insets the corners by half the border. A 20 by 10 skin with a border of 2 and its point at
    // TOP gets (10, 1), (19, 9) and (1, 9).
    const double left = half, top = half, right = width() - half, bottom = height() - half;
    const double midX = width() / 2, midY = height() / 2;
    std::array<QPointF, 3> corners;
    switch (_pointPosition) {
    case PointPosition::TOP:
        corners = {QPointF(midX, top), QPointF(right, bottom), QPointF(left, bottom)};
        break;
    case PointPosition::BOTTOM:
        corners = {QPointF(left, top), QPointF(right, top), QPointF(midX, bottom)};
        break;
    case PointPosition::LEFT:
        corners = {QPointF(left, midY), QPointF(right, top), QPointF(right, bottom)};
        break;
    case PointPosition::RIGHT:
        corners = {QPointF(left, top), QPointF(right, midY), QPointF(left, bottom)};
        break;
    }
    border.apply(g);
    // The fill gets the full size, not the inset triangle, so a gradient given by angle spans the
    // whole skin.
    const bool filled = fill.beginFill(g, QRectF(0, 0, width(), height()));
    if (!filled && border.isNone())
        return;
    g.moveTo(corners[0].x(), corners[0].y());
    g.lineTo(corners[1].x(), corners[1].y());
    g.lineTo(corners[2].x(), corners[2].y());
    // Returns to the first corner, so the border has its third side.
    g.lineTo(corners[0].x(), corners[0].y());
    if (filled)
        g.endFill();
}

} // namespace kit
