#pragma once

#include "kit/skins/BaseSkin.h"

namespace kit {

// A filled rectangle with its border drawn only along the bottom edge (flat text fields,
// underlined tabs). Fill and line per state like every BaseSkin.
class UnderlineSkin : public BaseSkin {
    Q_OBJECT
public:
    explicit UnderlineSkin(const FillStyle& fill = FillStyle::None(), const LineStyle& border = LineStyle::None());

protected:
    void drawShape(const FillStyle& fill, const LineStyle& border) override;
};

} // namespace kit
