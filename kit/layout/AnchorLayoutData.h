#pragma once

#include "kit/core/LayoutData.h"

#include <memory>
#include <optional>

namespace kit {

// Where an item sits in an AnchorLayout, in pixels from the container's edges (unset:
// no anchor). left and right together stretch the item between them (top and bottom
// likewise); otherwise horizontalCenter centres it, offset by the value, else left or
// right places it. Negative values reach beyond the edge.
class AnchorLayoutData : public LayoutData {
public:
    explicit AnchorLayoutData(std::optional<double> top = {}, std::optional<double> right = {},
                              std::optional<double> bottom = {}, std::optional<double> left = {},
                              std::optional<double> horizontalCenter = {},
                              std::optional<double> verticalCenter = {});

    // Anchored on all four edges at padding: fills the container less padding.
    static std::shared_ptr<AnchorLayoutData> fill(double padding = 0);
    // Centred on both axes, offset by x and y.
    static std::shared_ptr<AnchorLayoutData> center(double x = 0, double y = 0);

    const std::optional<double>& top() const { return _top; }
    void set_top(std::optional<double> value);
    const std::optional<double>& right() const { return _right; }
    void set_right(std::optional<double> value);
    const std::optional<double>& bottom() const { return _bottom; }
    void set_bottom(std::optional<double> value);
    const std::optional<double>& left() const { return _left; }
    void set_left(std::optional<double> value);
    const std::optional<double>& horizontalCenter() const { return _horizontalCenter; }
    void set_horizontalCenter(std::optional<double> value);
    const std::optional<double>& verticalCenter() const { return _verticalCenter; }
    void set_verticalCenter(std::optional<double> value);

private:
    void assign(std::optional<double>& field, std::optional<double> value);

    std::optional<double> _top;
    std::optional<double> _right;
    std::optional<double> _bottom;
    std::optional<double> _left;
    std::optional<double> _horizontalCenter;
    std::optional<double> _verticalCenter;
};

} // namespace kit
