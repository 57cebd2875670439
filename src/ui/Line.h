#pragma once

#include "kit/layout/LayoutGroup.h"

namespace tesmora {

// A horizontal rule: one colour filling the control, as high as the line is thick. The
// width is left to the owner or its layout.
class Line : public kit::LayoutGroup {
    Q_OBJECT
public:
    explicit Line(quint32 color = 0xCCCCCC, int thickness = 1);

    // 0xRRGGBB; a new colour shows at the next validation.
    quint32 lineColor() const { return _lineColor; }
    void set_lineColor(quint32 value);

protected:
    void initialize() override;
    void update() override;

private:
    void applySkin();

    quint32 _lineColor;
};

} // namespace tesmora
