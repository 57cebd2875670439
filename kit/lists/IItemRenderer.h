#pragma once

#include "kit/lists/CellState.h"

#include <QtGlobal>

namespace kit {

class KeyboardEvent;

// A cell that takes what it shows from its list, grid or tab bar: the view hands it the
// row's state before the recycler's update runs, and an empty state (no data, not
// selected) after the recycler's reset, when the cell stops showing that row.
class IItemRenderer {
public:
    virtual ~IItemRenderer() = default;
    virtual void set_cellState(const CellState& state) = 0;
    // Whether the pointer is over the cell's row (a grid row lights up as a whole).
    virtual void set_hovered(bool value) { Q_UNUSED(value); }
    // A key pressed while the view has the focus and the cell's row is the current one,
    // offered to the row's cells from left to right; true when the cell acted on it
    // (a tick box on Space, an edit button on Enter). The view moves and scrolls with the
    // keys no cell takes.
    virtual bool rowKeyDown(const KeyboardEvent& event)
    {
        Q_UNUSED(event);
        return false;
    }
};

} // namespace kit
