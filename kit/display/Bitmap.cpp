/*
 * Draws a picture from the local origin, one unit per pixel. Bounds and hit test use that same
 * unscaled rectangle, so transparent pixels count as hits and a null picture is never hit.
 */
#include "kit/display/Bitmap.h"

#include <QPainter>

namespace kit {

Bitmap::Bitmap(BitmapData bitmapData, bool smoothing) : _bitmapData(std::move(bitmapData)), _smoothing(smoothing)
{
    contentChanged();
}

void Bitmap::set_bitmapData(BitmapData bitmapData)
{
    _bitmapData = std::move(bitmapData);
    contentChanged();
}

void Bitmap::set_smoothing(bool value)
{
    if (value == _smoothing)
        return;
    _smoothing = value;
    // Smoothing leaves the bounds alone, so a repaint is enough here.
    QWidget::update();
}

QRectF Bitmap::drawnBounds() const
{
    if (_bitmapData.isNull())
        return {};
    return QRectF(0, 0, _bitmapData.width(), _bitmapData.height());
}

bool Bitmap::drawnHit(const QPointF& point) const
{
    return drawnBounds().contains(point);
}

void Bitmap::paintDrawn(QPainter& painter) const
{
    if (_bitmapData.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, _smoothing);
    painter.drawImage(QPointF(0, 0), _bitmapData.image());
}

} // namespace kit
