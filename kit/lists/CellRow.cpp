/*
 * Builds and lays out one row of pooled cells, with cells and states matched by index. A row is
 * filled with add, sized with measure, positioned with place and emptied with release, which
 * returns each cell together with its stored state.
 */
#include "kit/lists/CellRow.h"

#include "kit/core/Control.h"
#include "kit/display/Sprite.h"

#include <algorithm>

namespace kit {

void CellRow::add(CellPool& pool, const RecyclerPtr& recycler, Sprite* layer, CellState state)
{
    bool isNew = false;
    DisplayObject* cell = pool.acquire(recycler, &isNew);
    // A reused cell was hidden on release but not taken off its layer, so it needs showing again,
    // not adding.
    if (isNew)
        layer->addChild(cell);
    cell->set_visible(true);
    cells.push_back(cell);
    states.push_back(std::move(state));
    pool.show(cell, states.back());
}

double CellRow::measure(const std::vector<double>& widths) const
{
    double height = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        if (auto* control = dynamic_cast<Control*>(cells[c])) {
            // Drops the height set by the second loop of an earlier call. Otherwise a row once 32
            // high would measure 32 again after its content shrank to 20.
            control->resetHeight();
            control->set_width(c < widths.size() ? widths[c] : 0);
            control->validateNow();
            height = std::max(height, control->height());
        } else {
            height = std::max(height, cells[c]->height());
        }
    }
    for (DisplayObject* cell : cells) {
        if (auto* control = dynamic_cast<Control*>(cell)) {
            control->set_height(height);
            control->validateNow();
        }
    }
    return height;
}

void CellRow::place(double y, const std::vector<double>& x) const
{
    for (size_t c = 0; c < cells.size(); ++c)
        cells[c]->setPosition(c < x.size() ? x[c] : 0, y);
}

void CellRow::release(CellPool& pool)
{
    for (size_t c = 0; c < cells.size(); ++c) {
        cells[c]->set_visible(false);
        pool.release(cells[c], states[c]);
    }
    cells.clear();
    states.clear();
}

} // namespace kit
