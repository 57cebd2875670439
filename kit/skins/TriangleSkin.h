#pragma once

#include "kit/skins/BaseSkin.h"

namespace kit {

// A triangle filling the skin's size, pointing to one side (sort arrows, drop-down
// arrows). Filled and bordered per state like every BaseSkin (disabledFill greys it
// out with its control).
class TriangleSkin : public BaseSkin {
    Q_OBJECT
public:
    // The side the point is on.
    enum class PointPosition { TOP, BOTTOM, LEFT, RIGHT };

    explicit TriangleSkin(const FillStyle& fill = FillStyle::None(), const LineStyle& border = LineStyle::None());

    PointPosition pointPosition() const { return _pointPosition; }
    void set_pointPosition(PointPosition value);

protected:
    void drawShape(const FillStyle& fill, const LineStyle& border) override;

private:
    PointPosition _pointPosition = PointPosition::TOP;
};

} // namespace kit
