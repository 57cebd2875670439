#pragma once

#include "kit/layout/LinearLayout.h"

namespace kit {

// Items in a row from left to right (see LinearLayout); reads HorizontalLayoutData.
class HorizontalLayout : public LinearLayout {
public:
    HorizontalLayout() : LinearLayout(Axis::Horizontal) {}
};

} // namespace kit
