#pragma once

#include "kit/lists/DisplayObjectRecycler.h"

#include <QPointer>
#include <functional>
#include <unordered_map>
#include <vector>

namespace kit {

class DisplayObject;

// The cells of one view, by the recycler that made them: cells in use and cells released
// for reuse. A released cell is reset at once and reused by the next acquire of its
// recycler; flush() destroys the released cells nobody took back. Deleting a cell is the
// view's business (the discard function), since the view placed it on the display list.
class CellPool {
public:
    using DiscardFunction = std::function<void(DisplayObject*)>;

    explicit CellPool(DiscardFunction discard);
    ~CellPool();
    CellPool(const CellPool&) = delete;
    CellPool& operator=(const CellPool&) = delete;

    // A released cell of this recycler, else a new one (isNew tells which).
    DisplayObject* acquire(const RecyclerPtr& recycler, bool* isNew = nullptr);
    // Shows a state: the cell's own state (IItemRenderer), then the recycler's update.
    void show(DisplayObject* cell, const CellState& state);
    // The recycler's reset with the state the cell showed, then an empty state.
    void release(DisplayObject* cell, const CellState& lastState);
    // Destroys every released cell.
    void flush();
    // Resets, when in use, and destroys every cell.
    void clear(const std::function<CellState(DisplayObject*)>& lastStateOf = {});

    // Cells that exist: in use and released.
    int liveCount() const { return static_cast<int>(_owner.size()); }
    int releasedCount() const;
    const DisplayObjectRecycler* recyclerOf(DisplayObject* cell) const;

private:
    void destroy(DisplayObject* cell);

    DiscardFunction _discard;
    std::unordered_map<DisplayObject*, RecyclerPtr> _owner;
    std::unordered_map<const DisplayObjectRecycler*, std::vector<QPointer<DisplayObject>>> _released;
};

} // namespace kit
