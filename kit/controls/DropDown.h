#pragma once

#include "kit/events/EventDispatcher.h"

#include <functional>

namespace kit {

class Control;
class Event;
class KeyboardEvent;
class ListView;

// The drop-down list of a chooser (PopUpListView, ComboBox). Open, it stands in the
// pop-up layer below its owner (above it when there is no room below), at least as wide
// as the owner and as high as up to eight rows, kept inside the stage; a press outside
// the owner and the list, or Escape, closes it. The owner dispatches Event.OPEN and
// Event.CLOSE. The drop-down owns the list it is given.
//
// Keys, as desktop drop-downs take them: open, Up, Down, Page Up, Page Down, Home and End
// move the highlight (the list's selection, which the owner does not take as a choice
// while highlighting() is true), Enter chooses the highlighted row, Escape closes without
// choosing (so does Tab, and the focus moves on), and a typed letter moves to the next
// row whose text starts with it. Closed, Up and Down step the owner's choice and Alt+Down
// opens the list.
//
// It deletes the list when it is destroyed: destroy it before the members that the
// list's listeners use.
class DropDown {
public:
    // Makes the list's row the owner's choice (the owner closes the list).
    using ChooseRow = std::function<void(int row)>;

    DropDown(Control& owner, ChooseRow choose) : _owner(owner), _choose(std::move(choose)) {}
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

    // What the owner does for keys while the list is closed.
    struct ClosedActions {
        int index = -1;                // the owner's choice now
        int count = 0;                 // the choices
        std::function<void(int)> step; // make this index the choice
        std::function<void()> open;
    };
    // Takes a key the owner heard on its focused part (typeAhead: letters move the
    // highlight; off where typing goes into a text field). A key it took is kept from the
    // focused widget and from the other listeners.
    void takeKey(KeyboardEvent& key, bool typeAhead, const ClosedActions& closed);
    bool highlighting() const { return _highlighting; }

    // The selected row when a click on the list landed on that row's cell (a click on the
    // row that is already selected chooses it again), else -1.
    int clickedSelectedRow(Event& click) const;

private:
    enum class ClosedKey { None, Previous, Next, Open };
    static ClosedKey closedKey(const KeyboardEvent& key);
    bool takeOpenKey(KeyboardEvent& key, bool typeAhead);
    static bool takeClosedKey(const KeyboardEvent& key, const ClosedActions& closed);
    void highlight(int row);
    int rowStartingWith(QChar letter) const;

    Control& _owner;
    ChooseRow _choose;
    ListView* _list = nullptr;
    bool _open = false;
    bool _highlighting = false;
    ScopedListeners _openListeners;
};

} // namespace kit
