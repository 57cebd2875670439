/*
 * Builds fill descriptions, starts them on a Graphics and compares them. The factories set just
 * the fields their kind needs, and beginFill() and operator== switch on the kind to read only
 * those. The comparison is what lets a skin skip a redraw when it is given an equal fill.
 */
#include "kit/skins/FillStyle.h"

namespace kit {

FillStyle FillStyle::SolidColor(quint32 color, double alpha)
{
    FillStyle fill;
    fill._kind = Kind::SolidColor;
    // Keeps the low 24 bits, so 0xFF112233 and 0x112233 make equal fills; opacity comes from alpha
    // alone.
    fill._color = color & 0xFFFFFF;
    fill._alpha = alpha;
    return fill;
}

FillStyle FillStyle::Gradient(GradientType type, std::vector<quint32> colors, std::vector<double> alphas,
                              std::vector<int> ratios, double radians)
{
    FillStyle fill;
    fill._kind = Kind::Gradient;
    fill._type = type;
    fill._colors = std::move(colors);
    fill._alphas = std::move(alphas);
    fill._ratios = std::move(ratios);
    fill._radians = radians;
    return fill;
}

FillStyle FillStyle::Gradient(GradientType type, std::vector<quint32> colors, std::vector<double> alphas,
                              std::vector<int> ratios, const GradientBox& box)
{
    // The box's rotation is stored as the angle too, so radians() agrees with box().
    FillStyle fill = Gradient(type, std::move(colors), std::move(alphas), std::move(ratios), box.rotation);
    fill._box = box;
    return fill;
}

bool FillStyle::beginFill(Graphics& graphics, const QRectF& bounds) const
{
    switch (_kind) {
    case Kind::None:
        return false;
    case Kind::SolidColor:
        graphics.beginFill(_color, _alpha);
        return true;
    case Kind::Gradient:
        break;
    }
    // Without a box of its own, the gradient gets one from the bounds at each call, so it follows
    // the shape's size: bounds of 100 by 20 at (0, 0) give a box 100 wide and 20 high there.
    const GradientBox box =
        _box.value_or(GradientBox{bounds.width(), bounds.height(), _radians, bounds.x(), bounds.y()});
    graphics.beginGradientFill(_type, _colors, _alphas, _ratios, box);
    return true;
}

bool FillStyle::operator==(const FillStyle& other) const
{
    if (_kind != other._kind)
        return false;
    switch (_kind) {
    case Kind::None:
        return true;
    case Kind::SolidColor:
        return _color == other._color && _alpha == other._alpha;
    case Kind::Gradient:
        break;
    }
    // Two unset boxes are equal, a set and an unset one are not, even if both would give the same
    // gradient for some bounds.
    auto sameBox = [](const std::optional<GradientBox>& a, const std::optional<GradientBox>& b) {
        if (a.has_value() != b.has_value())
            return false;
        return !a || (a->width == b->width && a->height == b->height && a->rotation == b->rotation &&
                      a->tx == b->tx && a->ty == b->ty);
    };
    return _type == other._type && _colors == other._colors && _alphas == other._alphas &&
           _ratios == other._ratios && _radians == other._radians && sameBox(_box, other._box);
}

} // namespace kit
