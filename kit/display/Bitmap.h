#pragma once

#include "kit/bitmap/BitmapData.h"
#include "kit/display/DisplayObject.h"

namespace kit {

// Shows a picture at its pixel size (scaled through scaleX/scaleY or width/height).
// Not an event target itself: pointer events on it go to its parent.
class Bitmap : public DisplayObject {
    Q_OBJECT
public:
    explicit Bitmap(BitmapData bitmapData = {}, bool smoothing = true);

    const BitmapData& bitmapData() const { return _bitmapData; }
    void set_bitmapData(BitmapData bitmapData);
    // Interpolates scaled pixels; off, each takes its nearest source pixel.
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
