#pragma once

#include "kit/events/EventDispatcher.h"

#include <vector>

namespace kit {

class IToggle;

// Keeps at most one of its items selected (exactly one while requireSelection holds and
// it has items): selecting an item deselects the others. "change" after the selection
// moved. Items are not owned; a Radio leaves its group when destroyed, other items must
// be removed by their owner before they go.
class ToggleGroup : public EventDispatcher {
public:
    ToggleGroup();
    ~ToggleGroup() override;

    // Adds an item (a toggle that is also an EventDispatcher, as every kit toggle is). A
    // selected newcomer takes the selection; the first item is selected when the group
    // requires a selection and has none.
    void addItem(IToggle* item);
    void removeItem(IToggle* item);
    void removeAllItems();
    bool hasItem(const IToggle* item) const;
    int numItems() const { return static_cast<int>(_items.size()); }
    IToggle* getItemAt(int index) const;
    int getItemIndex(const IToggle* item) const;

    int selectedIndex() const { return _selectedIndex; }
    // -1 deselects (refused while a selection is required and there are items).
    void set_selectedIndex(int index);
    IToggle* selectedItem() const { return getItemAt(_selectedIndex); }
    void set_selectedItem(IToggle* item);
    bool requireSelection() const { return _requireSelection; }
    void set_requireSelection(bool value);

private:
    void onItemChange(IToggle* item);
    void select(int index);

    struct Entry {
        IToggle* item;
        ListenerId listener;
        EventDispatcher* dispatcher;
        std::weak_ptr<void> alive;
    };
    std::vector<Entry> _items;
    int _selectedIndex = -1;
    bool _requireSelection = true;
    bool _changing = false;
};

} // namespace kit
