#pragma once

#include <QFlags>

namespace kit {

// What a control has to refresh in its next update().
enum class InvalidationFlag : unsigned {
    DATA = 1u << 0,      // content (data, text, items)
    STYLES = 1u << 1,    // style properties
    SIZE = 1u << 2,      // its size, or positions that follow it
    STATE = 1u << 3,     // enabled, selected, hovered...
    LAYOUT = 1u << 4,    // the placement of its children
    SCROLL = 1u << 5,    // scroll position
    SELECTION = 1u << 6, // selected items
    FOCUS = 1u << 7,     // focus look
    SKIN = 1u << 8,      // skins
    SORT = 1u << 9,      // sort or filter of the items shown
};
Q_DECLARE_FLAGS(InvalidationFlags, InvalidationFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(InvalidationFlags)

// Every flag at once.
inline constexpr InvalidationFlags ALL_INVALIDATION_FLAGS = InvalidationFlags::fromInt(0x3FF);

} // namespace kit
