#pragma once

#include "kit/events/EventDispatcher.h"

#include <any>

namespace kit {

// What list and grid views bind to, whatever the item type: a view of items by
// position, and FlatCollectionEvents (plus "change" after each) when the view changes.
class ICollection : public EventDispatcher {
public:
    // Items in the view (after filtering).
    virtual int length() const = 0;
    // The item at a view position, as std::any of the item type; throws std::out_of_range.
    virtual std::any itemAt(int index) const = 0;
    // The view position of an item given as std::any of the item type; -1 when it is not
    // in the view or of another type.
    virtual int indexOfItem(const std::any& item) const = 0;
};

} // namespace kit
