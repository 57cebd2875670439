#pragma once

#include <QRect>
#include <QRectF>

namespace kit {

// An area in pixels: top-left corner and size.
struct Rectangle {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(double px, double py) const { return px >= x && py >= y && px < right() && py < bottom(); }

    QRectF toQRectF() const { return {x, y, width, height}; }
    // Whole pixels, each edge truncated as an integer conversion truncates.
    QRect toQRect() const
    {
        return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height)};
    }

    bool operator==(const Rectangle&) const = default;
};

} // namespace kit
