#pragma once

#include "kit/display/DisplayObject.h"
#include "kit/display/Graphics.h"

namespace kit {

// A display object that only draws: vector graphics, no children. Not an event target
// itself; pointer events on what it draws go to its parent.
class Shape : public DisplayObject {
    Q_OBJECT
public:
    Shape();
    Graphics& graphics() { return _graphics; }
    const Graphics& graphics() const { return _graphics; }

protected:
    QRectF drawnBounds() const override { return _graphics.measuredBounds(); }
    QRectF drawnPaintBounds() const override { return _graphics.paintBounds(); }
    bool drawnHit(const QPointF& point) const override { return _graphics.hitTest(point); }
    void paintDrawn(QPainter& painter) const override { _graphics.paint(painter); }
    QPainterPath maskOutline() const override;

private:
    Graphics _graphics;
};

} // namespace kit
