/*
 * Stores a collection change with its own type-erased items; clone() builds a new event from the
 * same type, index and items.
 */
#include "kit/data/FlatCollectionEvent.h"

namespace kit {

FlatCollectionEvent::FlatCollectionEvent(QString type, int index, std::any addedItem, std::any removedItem)
    : Event(std::move(type)), _index(index), _addedItem(std::move(addedItem)), _removedItem(std::move(removedItem))
{
}

std::unique_ptr<Event> FlatCollectionEvent::clone() const
{
    return std::make_unique<FlatCollectionEvent>(type(), _index, _addedItem, _removedItem);
}

} // namespace kit
