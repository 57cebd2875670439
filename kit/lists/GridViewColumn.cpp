/*
 * Holds one column's settings and tells the grid about changes through events. Setters that alter
 * content send CHANGE, those that alter widths send RESIZE, and equal values send nothing where
 * they can be compared.
 */
#include "kit/lists/GridViewColumn.h"

#include <algorithm>

namespace kit {

GridViewColumn::GridViewColumn(QString headerText, ItemToTextFunction itemToText, std::optional<double> width)
    : _headerText(std::move(headerText)), _itemToText(std::move(itemToText)), _width(width)
{
}

void GridViewColumn::set_headerText(const QString& value)
{
    if (value == _headerText)
        return;
    _headerText = value;
    dispatchEvent(Event::CHANGE);
}

void GridViewColumn::set_itemToText(ItemToTextFunction value)
{
    // Functions cannot be compared, so each call sends CHANGE.
    _itemToText = std::move(value);
    dispatchEvent(Event::CHANGE);
}

void GridViewColumn::set_width(std::optional<double> value)
{
    // Negative widths become 0; no value stays distinct from 0 and means unsized.
    if (value)
        value = std::max(*value, 0.0);
    if (value == _width)
        return;
    _width = value;
    dispatchEvent(Event::RESIZE);
}

void GridViewColumn::set_minWidth(double value)
{
    value = std::max(value, 0.0);
    if (value == _minWidth)
        return;
    _minWidth = value;
    dispatchEvent(Event::RESIZE);
}

void GridViewColumn::set_cellRendererRecycler(RecyclerPtr value)
{
    if (value == _cellRendererRecycler)
        return;
    _cellRendererRecycler = std::move(value);
    dispatchEvent(Event::CHANGE);
}

bool GridViewColumn::sortIn(ICollection& collection, SortOrder order) const
{
    // None is refused here because the sorter treats everything but Descending as ascending.
    return _sorter && order != SortOrder::None && _sorter(collection, order);
}

} // namespace kit
