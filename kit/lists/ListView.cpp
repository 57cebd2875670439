/*
 * Supplies what the row view asks of a one-column list: the recycler its cells come from and the
 * text they show.
 */
#include "kit/lists/ListView.h"

#include "kit/lists/ItemRenderer.h"

namespace kit {

ListView::ListView() : _itemRendererRecycler(DisplayObjectRecycler::withClass<ItemRenderer>()) {}

void ListView::set_itemToText(ItemToTextFunction fn)
{
    _itemToText = std::move(fn);
    refreshRows();
}

void ListView::set_itemRendererRecycler(RecyclerPtr recycler)
{
    if (!recycler)
        recycler = DisplayObjectRecycler::withClass<ItemRenderer>();
    if (recycler == _itemRendererRecycler)
        return;
    _itemRendererRecycler = std::move(recycler);
    // The shown rows still hold cells of the old recycler, so they are given up; a new text
    // function just restates them.
    resetRows();
}

RecyclerPtr ListView::cellRecycler(int) const
{
    return _itemRendererRecycler;
}

QString ListView::cellText(const std::any& item, int) const
{
    return _itemToText ? _itemToText(item) : defaultItemToText(item);
}

} // namespace kit
