/*
 * Turns a view's size or a box into the size a picture is decoded at, keeping its proportions.
 */
#include "kit/bitmap/DecodeSize.h"

#include <algorithm>
#include <cmath>

namespace kit {

DecodeSize DecodeSize::forView(double width, double height, double pixelRatio)
{
    // A side that is not finite or is below 1 becomes 0, which empties the box and leaves the
    // picture at its own size.
    const auto side = [pixelRatio](double value) {
        return std::isfinite(value) && value >= 1 ? int(std::min(std::ceil(value * std::max(1.0, pixelRatio)), 1e6)) : 0;
    };
    const QSize box(side(width), side(height));
    return box.isEmpty() ? DecodeSize() : within(box);
}

QSize DecodeSize::scaled(QSize original) const
{
    if (_fit == Fit::Original || original.isEmpty() || _box.isEmpty())
        return original;
    const double sx = double(_box.width()) / original.width();
    const double sy = double(_box.height()) / original.height();
    // For 4000x3000 and a 1000x1000 box, within takes 0.25 and gives 1000x750; covering takes
    // 0.333 and gives 1333x1000.
    const double scale = std::min(1.0, _fit == Fit::Within ? std::min(sx, sy) : std::max(sx, sy));
    if (scale >= 1)
        return original;
    const auto side = [scale](int value) { return std::max(1, int(std::floor(value * scale + 0.5))); };
    return {side(original.width()), side(original.height())};
}

} // namespace kit
