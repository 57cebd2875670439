#pragma once

#include <QString>
#include <any>

namespace kit {

// The order a grid column's rows are sorted in, as its header shows it.
enum class SortOrder { None, Ascending, Descending };

// What a list, grid or tab bar shows in one cell: handed to the cell recycler's update and
// reset functions and to cells that implement IItemRenderer.
struct CellState {
    // The row's item as the collection holds it (empty for none).
    std::any data;
    // The item's text: the column's (or list's) itemToText, or a header's text.
    QString text;
    // The item's position in the collection's view; -1 for a header cell.
    int rowIndex = -1;
    // 0 in a list or tab bar.
    int columnIndex = 0;
    bool selected = false;
    bool enabled = true;
    // Header cells: the order the column's rows are sorted in.
    SortOrder sortOrder = SortOrder::None;
};

} // namespace kit
