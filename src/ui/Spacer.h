#pragma once

#include "kit/layout/LayoutGroup.h"

namespace tesmora {

// An empty, invisible box that keeps a gap in a layout or, given percent layout data by
// its owner, takes up the room left over in a row.
class Spacer : public kit::LayoutGroup {
    Q_OBJECT
public:
    explicit Spacer(int width = 1, int height = 1);
};

} // namespace tesmora
