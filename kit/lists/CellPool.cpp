/*
 * Lends out cells by recycler: acquire and show put a cell to use, release resets and queues it,
 * and flush destroys what is still queued. A cell stays in _owner from acquire until destroy,
 * queued or not, and the shared pointer there keeps its recycler alive while _released refers to
 * that recycler by raw pointer.
 */
#include "kit/lists/CellPool.h"

#include "kit/display/DisplayObject.h"
#include "kit/lists/IItemRenderer.h"

#include <algorithm>

namespace kit {

CellPool::CellPool(DiscardFunction discard) : _discard(std::move(discard)) {}

CellPool::~CellPool() = default;

DisplayObject* CellPool::acquire(const RecyclerPtr& recycler, bool* isNew)
{
    auto it = _released.find(recycler.get());
    if (it != _released.end()) {
        auto& cells = it->second;
        while (!cells.empty()) {
            // The cell released last is reused first. A QPointer turns null once its cell is
            // deleted elsewhere, so such entries are dropped and the search goes on to the next.
            QPointer<DisplayObject> cell = cells.back();
            cells.pop_back();
            if (cell) {
                if (isNew)
                    *isNew = false;
                return cell;
            }
        }
    }
    DisplayObject* cell = recycler->create();
    _owner[cell] = recycler;
    if (isNew)
        *isNew = true;
    return cell;
}

void CellPool::show(DisplayObject* cell, const CellState& state)
{
    if (auto* renderer = dynamic_cast<IItemRenderer*>(cell))
        renderer->set_cellState(state);
    if (const auto it = _owner.find(cell); it != _owner.end())
        it->second->update(*cell, state);
}

void CellPool::release(DisplayObject* cell, const CellState& lastState)
{
    const auto it = _owner.find(cell);
    if (it == _owner.end())
        return;
    const RecyclerPtr recycler = it->second;
    // The reset function runs first, while a renderer still holds the state it showed; emptying
    // that state comes after.
    recycler->reset(*cell, lastState);
    if (auto* renderer = dynamic_cast<IItemRenderer*>(cell))
        renderer->set_cellState(CellState{});
    _released[recycler.get()].push_back(cell);
}

void CellPool::flush()
{
    // Moved out before the walk, so that a destroy or discard callback that releases another cell
    // adds to a fresh map and not to the one being iterated.
    auto released = std::move(_released);
    _released.clear();
    for (auto& [recycler, cells] : released) {
        for (const QPointer<DisplayObject>& cell : cells) {
            if (cell)
                destroy(cell);
        }
    }
}

void CellPool::clear(const std::function<CellState(DisplayObject*)>& lastStateOf)
{
    // Gathered before the first release, since the reset functions and lastStateOf are outside
    // code that could change _owner during the walk.
    std::vector<DisplayObject*> inUse;
    for (const auto& [cell, recycler] : _owner) {
        bool released = false;
        if (const auto it = _released.find(recycler.get()); it != _released.end())
            released = std::find(it->second.begin(), it->second.end(), cell) != it->second.end();
        if (!released)
            inUse.push_back(cell);
    }
    for (DisplayObject* cell : inUse)
        release(cell, lastStateOf ? lastStateOf(cell) : CellState{});
    flush();
}

int CellPool::releasedCount() const
{
    int n = 0;
    for (const auto& [recycler, cells] : _released)
        n += static_cast<int>(cells.size());
    return n;
}

const DisplayObjectRecycler* CellPool::recyclerOf(DisplayObject* cell) const
{
    const auto it = _owner.find(cell);
    return it == _owner.end() ? nullptr : it->second.get();
}

void CellPool::destroy(DisplayObject* cell)
{
    const auto it = _owner.find(cell);
    if (it == _owner.end())
        return;
    // This copy keeps the recycler alive when the erase drops its last other reference. Discard
    // comes last because it may delete the cell.
    const RecyclerPtr recycler = it->second;
    _owner.erase(it);
    recycler->destroy(*cell);
    if (_discard)
        _discard(cell);
}

} // namespace kit
