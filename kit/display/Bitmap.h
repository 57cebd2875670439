#pragma once

#include "kit/bitmap/BitmapData.h"
#include "kit/display/DisplayObject.h"

namespace kit {

// Shows a BitmapData at its pixel size times scaleX/scaleY (setting width or height
// scales it). With smoothing, a scaled picture is interpolated. Not an event target
// itself: pointer events on it go to its parent.
class Bitmap : public DisplayObject {
    Q_OBJECT
public:
    explicit Bitmap(BitmapData bitmapData = {}, bool smoothing = false);

    const BitmapData& bitmapData() const { return _bitmapData; }
    void set_bitmapData(BitmapData bitmapData);
    bool smoothing() const { return _smoothing; }
    void set_smoothing(bool value);

protected:
    QRectF drawnBounds() const override;
    bool drawnHit(const QPointF& point) const override;
    void paintDrawn(QPainter& painter) const override;

private:
    BitmapData _bitmapData;
    bool _smoothing;
};

} // namespace kit
