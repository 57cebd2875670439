#pragma once

#include "kit/lists/LayoutGroupItemRenderer.h"

namespace kit {
class Label;
}

namespace tesmora {

// A text cell of the grids: one word-wrapped label, whose text the grid's recycler writes
// (line breaks give several lines). Keeps the kit's data as it is.
class GridViewColumnMultiline : public kit::LayoutGroupItemRenderer {
    Q_OBJECT
public:
    GridViewColumnMultiline();

    // Exists from initialize on.
    kit::Label* label() const { return _label; }

protected:
    void initialize() override;

private:
    kit::Label* _label = nullptr;
};

} // namespace tesmora
