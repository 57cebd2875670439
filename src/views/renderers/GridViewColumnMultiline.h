#pragma once

#include "kit/lists/LayoutGroupItemRenderer.h"

namespace kit {
class Label;
}

namespace tesmora {

// A text cell of the grids: one word-wrapped label, whose text the grid's recycler writes
// (line breaks give several lines), of at most MAX_LINES lines, the last one cut short
// with an ellipsis: as many as the small rows hold. Keeps the kit's data as it is.
class GridViewColumnMultiline : public kit::LayoutGroupItemRenderer {
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 6;

    GridViewColumnMultiline();

    // Exists from initialize on.
    kit::Label* label() const { return _label; }

protected:
    void initialize() override;

private:
    kit::Label* _label = nullptr;
};

} // namespace tesmora
