/*
 * Takes over a cell's state in a fixed order: row and column come first, so an overridden
 * set_data() already sees them.
 */
#include "kit/lists/LayoutGroupItemRenderer.h"

namespace kit {

LayoutGroupItemRenderer::LayoutGroupItemRenderer() = default;

void LayoutGroupItemRenderer::set_data(const std::any& value)
{
    _data = value;
    setInvalid(InvalidationFlag::DATA);
}

void LayoutGroupItemRenderer::set_cellState(const CellState& state)
{
    _rowIndex = state.rowIndex;
    _columnIndex = state.columnIndex;
    set_data(state.data);
    applyCellState(state);
}

} // namespace kit
