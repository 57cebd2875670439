#pragma once

#include "kit/layout/LinearLayout.h"

namespace kit {

// Items in a column from top to bottom (see LinearLayout); reads VerticalLayoutData.
class VerticalLayout : public LinearLayout {
public:
    VerticalLayout() : LinearLayout(Axis::Vertical) {}
};

} // namespace kit
