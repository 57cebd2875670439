#pragma once

#include "kit/layout/HorizontalAlign.h"
#include "kit/layout/ILayout.h"
#include "kit/layout/LayoutItem.h"
#include "kit/layout/VerticalAlign.h"

namespace kit {

// The common part of HorizontalLayout and VerticalLayout: items one after another along
// the layout's axis, gap pixels apart, within four paddings, aligned along and across.
//
// Sizes: items with a percent size along the axis share the room left by the fixed-size
// items and the gaps (only when the container's size on that axis is fixed; when it is
// measured they keep their own size); across the axis a percent size is of the inner
// size, and JUSTIFY stretches controls to it. Controls are kept within their limits.
// Alignment along the axis applies when the container is larger than the content.
class LinearLayout : public ILayout {
public:
    double gap() const { return _gap; }
    void set_gap(double value);
    double paddingTop() const { return _paddingTop; }
    void set_paddingTop(double value);
    double paddingRight() const { return _paddingRight; }
    void set_paddingRight(double value);
    double paddingBottom() const { return _paddingBottom; }
    void set_paddingBottom(double value);
    double paddingLeft() const { return _paddingLeft; }
    void set_paddingLeft(double value);
    // All four paddings at once.
    void setPadding(double value);
    HorizontalAlign horizontalAlign() const { return _horizontalAlign; }
    void set_horizontalAlign(HorizontalAlign value);
    VerticalAlign verticalAlign() const { return _verticalAlign; }
    void set_verticalAlign(VerticalAlign value);

    Result layout(const std::vector<DisplayObject*>& items, const Measurements& measurements) override;

protected:
    enum class Axis { Horizontal, Vertical };
    explicit LinearLayout(Axis axis) : _axis(axis) {}

private:
    struct Pass;
    void assign(double& field, double value);

    Axis _axis;
    double _gap = 0;
    double _paddingTop = 0;
    double _paddingRight = 0;
    double _paddingBottom = 0;
    double _paddingLeft = 0;
    HorizontalAlign _horizontalAlign = HorizontalAlign::LEFT;
    VerticalAlign _verticalAlign = VerticalAlign::TOP;
    AppliedSizes _applied;
};

} // namespace kit
