#include "kit/lists/ListView.h"

#include <stdexcept>

namespace kit {

ListView::ListView() = default;

void ListView::set_itemToText(ItemToTextFunction fn)
{
    _itemToText = std::move(fn);
    refreshRows();
}

void ListView::set_itemRendererRecycler(RecyclerPtr recycler)
{
    if (recycler == _itemRendererRecycler)
        return;
    _itemRendererRecycler = std::move(recycler);
    resetRows();
}

RecyclerPtr ListView::cellRecycler(int) const
{
    if (!_itemRendererRecycler)
        throw std::logic_error("ListView: no item renderer recycler");
    return _itemRendererRecycler;
}

QString ListView::cellText(const std::any& item, int) const
{
    return _itemToText ? _itemToText(item) : defaultItemToText(item);
}

} // namespace kit
