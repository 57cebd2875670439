#pragma once

#include "kit/skins/RectangleSkin.h"

namespace kit {

// A tab: a rectangle whose top corners only are rounded (cornerRadius, 4 unless set),
// so it sits flat on what lies below it. Filled and bordered per state like
// RectangleSkin; selectedFill and selectedBorder give the selected tab its look.
class TabSkin : public RectangleSkin {
    Q_OBJECT
public:
    explicit TabSkin(const FillStyle& fill = FillStyle::None(), const LineStyle& border = LineStyle::None());

protected:
    void drawOutline(const QRectF& rect) override;
};

} // namespace kit
