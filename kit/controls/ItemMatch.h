#pragma once

#include <any>

namespace kit {

class ICollection;

// Where an item is in a collection's view: by the collection's own comparison (values of
// its item type, shared pointers by identity), else by value for texts and numbers of
// another type (a double 1975.0 finds the int 1975, a const char* finds a QString).
// -1 when it is not there or the item is empty.
int indexOfMatchingItem(const ICollection& collection, const std::any& item);

} // namespace kit
