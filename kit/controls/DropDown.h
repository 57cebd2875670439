#pragma once

#include "kit/events/EventDispatcher.h"

namespace kit {

class Control;
class Event;
class ListView;

// The drop-down list of a chooser (PopUpListView, ComboBox). Open, it stands in the
// pop-up layer below its owner (above it when there is no room below), at least as wide
// as the owner and as high as up to eight rows, kept inside the stage; a press outside
// the owner and the list, or Escape, closes it. The owner dispatches Event.OPEN and
// Event.CLOSE. The drop-down owns the list it is given.
//
// It deletes the list when it is destroyed: destroy it before the members that the
// list's listeners use.
class DropDown {
public:
    explicit DropDown(Control& owner) : _owner(owner) {}
    ~DropDown();
    DropDown(const DropDown&) = delete;
    DropDown& operator=(const DropDown&) = delete;

    // Null until the owner makes one.
    ListView* list() const { return _list; }
    // Takes a list in place of the current one, which is deleted. Only while closed.
    void set_list(ListView* list);

    bool isOpen() const { return _open; }
    // Shows the list, sized for itemCount items. Needs a list and the owner on the stage.
    void open(int itemCount);
    void close();
    // Sizes and places the open list again, for itemCount items.
    void place(int itemCount);

    // The selected row when a click on the list landed on that row's cell (a click on the
    // row that is already selected chooses it again), else -1.
    int clickedSelectedRow(Event& click) const;

private:
    Control& _owner;
    ListView* _list = nullptr;
    bool _open = false;
    ScopedListeners _openListeners;
};

} // namespace kit
