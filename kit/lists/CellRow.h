#pragma once

#include "kit/lists/CellPool.h"

#include <vector>

namespace kit {

class DisplayObject;
class Sprite;

// One row of cells taken from a CellPool, one per column, with the states they show: a
// row of a list or grid, or a grid's header. Measured together, so that every cell is as
// tall as the tallest and their backgrounds meet.
struct CellRow {
    std::vector<DisplayObject*> cells;
    std::vector<CellState> states;

    // Appends a cell of the recycler (a new one goes onto layer) showing state.
    void add(CellPool& pool, const RecyclerPtr& recycler, Sprite* layer, CellState state);
    // Each cell at its column's width measures its height; then all take the tallest,
    // which is returned.
    double measure(const std::vector<double>& widths) const;
    // Puts each cell at its column's left edge, at y.
    void place(double y, const std::vector<double>& x) const;
    // Hides the cells and gives them back to the pool; the row is empty afterwards.
    void release(CellPool& pool);
};

} // namespace kit
