#pragma once

#include "kit/skins/BaseSkin.h"

namespace kit {

// A rectangle, optionally with rounded corners, filled and bordered per state (see
// BaseSkin). The border lies inside the skin's size.
class RectangleSkin : public BaseSkin {
    Q_OBJECT
public:
    explicit RectangleSkin(const FillStyle& fill = FillStyle::None(), const LineStyle& border = LineStyle::None());

    // Radius of the corners in pixels; 0 for square corners.
    double cornerRadius() const { return _cornerRadius; }
    void set_cornerRadius(double value);

protected:
    void drawShape(const FillStyle& fill, const LineStyle& border) override;
    // Draws the outline of the shape into rect (the border's middle line).
    virtual void drawOutline(const QRectF& rect);

private:
    double _cornerRadius = 0;
};

} // namespace kit
