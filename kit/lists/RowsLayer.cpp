#include "kit/lists/RowsLayer.h"

namespace kit {

RowsLayer::RowsLayer() = default;

void RowsLayer::setViewport(double width, double height)
{
    if (width == _width && height == _height)
        return;
    _width = width;
    _height = height;
    // An invisible fill gives the layer its area: its bounds, its clip and its hit area.
    graphics().clear();
    if (width > 0 && height > 0) {
        graphics().beginFill(0x000000, 0);
        graphics().drawRect(0, 0, width, height);
        graphics().endFill();
    }
}

DisplayObject::Hit RowsLayer::hitTarget(const QPointF& local)
{
    if (local.x() < 0 || local.y() < 0 || local.x() >= _width || local.y() >= _height)
        return {};
    return Sprite::hitTarget(local);
}

} // namespace kit
