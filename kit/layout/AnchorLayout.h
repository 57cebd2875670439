#pragma once

#include "kit/layout/ILayout.h"
#include "kit/layout/LayoutItem.h"

namespace kit {

// Places each item by its AnchorLayoutData relative to the container's edges or centre;
// an item without one keeps its position. Measured, the container is as large as the
// items need: an item anchored left and right needs left + its own width + right, a
// centred one its width plus twice the offset, an unanchored one its x plus its width.
// Items may overlap; later children lie on top.
class AnchorLayout : public ILayout {
public:
    AnchorLayout() = default;

    Result layout(const std::vector<DisplayObject*>& items, const Measurements& measurements) override;

private:
    AppliedSizes _applied;
};

} // namespace kit
