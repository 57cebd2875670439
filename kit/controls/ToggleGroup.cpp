/*
 * Couples toggles through their change events. Each item gets a listener that leads to
 * onItemChange(), and select() then writes the selected flag of all items in one pass. While the
 * group writes those flags itself, _changing is set so that the resulting item events are ignored.
 * The group's own change event goes out after that pass.
 */
#include "kit/controls/ToggleGroup.h"

#include "kit/core/IToggle.h"

#include <algorithm>
#include <stdexcept>

namespace kit {

ToggleGroup::ToggleGroup() = default;

ToggleGroup::~ToggleGroup()
{
    // The listeners capture this group, so they must go before it does. An expired token means the
    // item is already destroyed and its dispatcher pointer must not be touched.
    for (const Entry& entry : _items) {
        if (!entry.alive.expired())
            entry.dispatcher->removeEventListener(entry.listener);
    }
}

void ToggleGroup::addItem(IToggle* item)
{
    if (!item || hasItem(item))
        return;
    // A cross-cast between two bases of the item's class; it fails before the group has stored
    // anything.
    auto* dispatcher = dynamic_cast<EventDispatcher*>(item);
    if (!dispatcher)
        throw std::invalid_argument("ToggleGroup: an item must be an event dispatcher");
    const ListenerId listener = dispatcher->addEventListener(Event::CHANGE, [this, item](Event& e) {
        // A change event that started at another object, such as a child inside the item, has a
        // different target and is ignored.
        if (e.target() == e.currentTarget())
            onItemChange(item);
    });
    _items.push_back({item, listener, dispatcher, dispatcher->aliveToken()});
    const int index = numItems() - 1;
    // The entry is stored by now, as select() walks _items and must find the newcomer there.
    if (item->selected() || (_requireSelection && _selectedIndex < 0))
        select(index);
}

void ToggleGroup::removeItem(IToggle* item)
{
    const int index = getItemIndex(item);
    if (index < 0)
        return;
    const Entry entry = _items[static_cast<size_t>(index)];
    if (!entry.alive.expired())
        entry.dispatcher->removeEventListener(entry.listener);
    _items.erase(_items.begin() + index);
    // With index 2 selected, removing item 0 makes it 1: the same item stays selected and no event
    // is sent.
    if (index < _selectedIndex) {
        --_selectedIndex;
    } else if (index == _selectedIndex) {
        // Cleared first so that select(0) counts as a move. When item 0 itself was selected, its
        // successor now has index 0, and without the reset no event would follow.
        _selectedIndex = -1;
        if (_requireSelection && !_items.empty())
            select(0);
        else
            dispatchEvent(Event::CHANGE);
    }
}

void ToggleGroup::removeAllItems()
{
    while (!_items.empty()) {
        const bool require = _requireSelection;
        // With the requirement in force, removing the selected last item would select item 0, only
        // for that one to be removed in turn.
        _requireSelection = false;
        removeItem(_items.back().item);
        _requireSelection = require;
    }
}

bool ToggleGroup::hasItem(const IToggle* item) const
{
    return getItemIndex(item) >= 0;
}

IToggle* ToggleGroup::getItemAt(int index) const
{
    if (index < 0 || index >= numItems())
        return nullptr;
    return _items[static_cast<size_t>(index)].item;
}

int ToggleGroup::getItemIndex(const IToggle* item) const
{
    const auto it = std::find_if(_items.begin(), _items.end(), [item](const Entry& e) { return e.item == item; });
    return it == _items.end() ? -1 : static_cast<int>(it - _items.begin());
}

void ToggleGroup::set_selectedIndex(int index)
{
    if (index < -1 || index >= numItems())
        throw std::out_of_range("ToggleGroup: selectedIndex out of range");
    if (index == -1 && _requireSelection && !_items.empty())
        return;
    select(index);
}

void ToggleGroup::set_selectedItem(IToggle* item)
{
    // An item outside the group, or null, gives -1 and so asks for a deselection.
    set_selectedIndex(getItemIndex(item));
}

void ToggleGroup::set_requireSelection(bool value)
{
    _requireSelection = value;
    if (value && _selectedIndex < 0 && !_items.empty())
        select(0);
}

void ToggleGroup::select(int index)
{
    const bool moved = index != _selectedIndex;
    _selectedIndex = index;
    // Index -1 matches no item, so all are deselected. The flag is cleared before the dispatch, so
    // a listener that toggles an item is heard again.
    _changing = true;
    for (int i = 0; i < numItems(); ++i)
        _items[static_cast<size_t>(i)].item->set_selected(i == index);
    _changing = false;
    if (moved)
        dispatchEvent(Event::CHANGE);
}

void ToggleGroup::onItemChange(IToggle* item)
{
    if (_changing)
        return;
    const int index = getItemIndex(item);
    if (item->selected()) {
        select(index);
    } else if (index == _selectedIndex) {
        // The item was deselected from outside; it is switched back on and the group's selection
        // never moved, so the group sends no event.
        if (_requireSelection) {
            _changing = true;
            item->set_selected(true); // the group keeps its one selection
            _changing = false;
        } else {
            _selectedIndex = -1;
            dispatchEvent(Event::CHANGE);
        }
    }
}

} // namespace kit
