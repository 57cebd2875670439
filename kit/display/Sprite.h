#pragma once

#include "kit/display/DisplayObjectContainer.h"
#include "kit/display/Graphics.h"

#include <optional>

namespace kit {

// A container that can also draw (beneath its children) and act as a button: with
// buttonMode and useHandCursor the pointer turns into a hand over it.
class Sprite : public DisplayObjectContainer {
    Q_OBJECT
public:
    Sprite();
    Graphics& graphics() { return _graphics; }
    const Graphics& graphics() const { return _graphics; }

    bool buttonMode() const { return _buttonMode; }
    void set_buttonMode(bool value) { _buttonMode = value; }
    bool useHandCursor() const { return _useHandCursor; }
    void set_useHandCursor(bool value) { _useHandCursor = value; }
    // Whether the pointer shows a hand over this sprite.
    bool showsHandCursor() const { return _buttonMode && _useHandCursor; }
    // A pointer shape for this sprite and its children (a resize grip, say); none leaves the choice to the
    // pointer's target. Takes effect at the pointer's next move.
    std::optional<Qt::CursorShape> pointerShape() const { return _pointerShape; }
    void set_pointerShape(std::optional<Qt::CursorShape> shape) { _pointerShape = shape; }

protected:
    QRectF drawnBounds() const override { return _graphics.measuredBounds(); }
    QRectF drawnPaintBounds() const override { return _graphics.paintBounds(); }
    bool drawnHit(const QPointF& point) const override { return _graphics.hitTest(point); }
    void paintDrawn(QPainter& painter) const override { _graphics.paint(painter); }
    QPainterPath maskOutline() const override;

private:
    Graphics _graphics;
    bool _buttonMode = false;
    bool _useHandCursor = true;
    std::optional<Qt::CursorShape> _pointerShape;
};

} // namespace kit
