#pragma once

#include <any>
#include <memory>

namespace kit {

class FlatCollectionEvent;
class ICollection;

// One selected item of a collection, kept on the same item while the collection changes:
// an item added or removed before it moves the index, a sort, filter or reset finds the
// item again (or drops the selection when it is gone), removing or replacing the selected
// item clears it or takes the new one. Every method returns whether the index or item
// changed, for the owner to dispatch "change".
class ListSelection {
public:
    int index() const { return _index; }
    const std::any& item() const { return _item; }
    bool empty() const { return _index < 0; }

    // Selects the item at index (-1 or out of range: nothing).
    bool select(const ICollection* collection, int index);
    // Selects an item of the collection; an item not in its view selects nothing.
    bool selectItem(const ICollection* collection, const std::any& item);
    bool clear();
    // Follows one notification of the collection.
    bool follow(const ICollection& collection, const FlatCollectionEvent& event);

private:
    bool assign(int index, std::any item);

    int _index = -1;
    std::any _item;
};

} // namespace kit
