/*
 * Keeps an index and a copy of its item in step. Selecting goes through assign() and dropping
 * through clear(), and both report whether something changed. follow() reads the collection as it
 * is after the change, so it has to get the notifications one by one and in order.
 */
#include "kit/lists/ListSelection.h"

#include "kit/data/FlatCollectionEvent.h"
#include "kit/data/ICollection.h"

namespace kit {

bool ListSelection::select(const ICollection* collection, int index)
{
    if (!collection || index < 0 || index >= collection->length())
        return clear();
    if (index == _index)
        return false;
    return assign(index, collection->itemAt(index));
}

bool ListSelection::selectItem(const ICollection* collection, const std::any& item)
{
    // An empty item stands for no selection and is not looked up.
    const int index = collection && item.has_value() ? collection->indexOfItem(item) : -1;
    if (index < 0)
        return clear();
    return select(collection, index);
}

bool ListSelection::clear()
{
    if (_index < 0 && !_item.has_value())
        return false;
    _index = -1;
    _item.reset();
    return true;
}

bool ListSelection::follow(const ICollection& collection, const FlatCollectionEvent& event)
{
    if (_index < 0)
        return false;
    const QString& type = event.type();
    const int at = event.index();
    if (type == FlatCollectionEvent::ADD_ITEM) {
        // With index 3 selected, an item added at 3 moves it to 4; one added at 4 leaves it.
        if (at <= _index) {
            ++_index;
            return true;
        }
        return false;
    }
    if (type == FlatCollectionEvent::REMOVE_ITEM) {
        if (at == _index)
            return clear();
        if (at < _index) {
            --_index;
            return true;
        }
        return false;
    }
    if (type == FlatCollectionEvent::REPLACE_ITEM) {
        if (at == _index) {
            _item = collection.itemAt(at);
            return true;
        }
        return false;
    }
    if (type == FlatCollectionEvent::REMOVE_ALL)
        return clear();
    if (type == FlatCollectionEvent::RESET || type == FlatCollectionEvent::SORT_CHANGE ||
        type == FlatCollectionEvent::FILTER_CHANGE) {
        const int index = collection.indexOfItem(_item);
        if (index < 0)
            return clear();
        // An item found at its old index counts as unchanged and gives false.
        return assign(index, _item);
    }
    return false;
}

bool ListSelection::assign(int index, std::any item)
{
    if (index == _index)
        return false;
    _index = index;
    _item = std::move(item);
    return true;
}

} // namespace kit
