#pragma once

#include "kit/display/Sprite.h"

namespace kit {

// The area in which a list or grid shows its rows: it clips the cells to its rectangle,
// takes pointer events anywhere inside it (so the wheel scrolls over empty space too) and
// none outside it, where rows cut off at its edges still lie.
class RowsLayer : public Sprite {
    Q_OBJECT
public:
    RowsLayer();

    void setViewport(double width, double height);
    double viewportWidth() const { return _width; }
    double viewportHeight() const { return _height; }

    Hit hitTarget(const QPointF& local) override;

protected:
    bool clipsChildren() const override { return true; }

private:
    double _width = 0;
    double _height = 0;
};

} // namespace kit
