#pragma once

#include "kit/controls/ListChooser.h"
#include "kit/lists/ListSelection.h"

#include <any>
#include <functional>
#include <memory>

namespace kit {

class Button;
class KeyboardEvent;

// A drop-down list: a button that shows the selected item's text and opens a list of the
// items below it (above when there is no room below), in the window's pop-up layer.
// Choosing an item selects it and closes the list; a click elsewhere or Escape closes it.
// The keys of a desktop drop-down work on the focused button (see DropDown): with the list
// open they move the highlight and Enter chooses; closed, Up and Down step the choice.
//
// Data: dataProvider is shared, not copied: items added to the collection later are
// there at once, and the selection follows the collection's changes. A non-empty
// collection given to the control selects its first item. Every change of the selection
// (by the user, by code, by the collection) dispatches "change". Items match by value for
// texts and numbers (an int year matches the same year as a double) and by identity for
// records (shared pointers); an item that is not in the list selects nothing (index -1).
//
// Size: as wide as the widest of the prompt and the items' texts (unless given a width),
// whichever is selected; the open list is at least as wide, and wider where its cells need
// it.
//
// The button comes from buttonFactory (default: a Button with CHILD_VARIANT_BUTTON), the
// list from listViewFactory (default: a ListView with CHILD_VARIANT_LIST_VIEW).
class PopUpListView : public ListChooser {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("PopUpListView");
    inline static const QString CHILD_VARIANT_BUTTON = QStringLiteral("popUpListView_button");
    inline static const QString CHILD_VARIANT_LIST_VIEW = QStringLiteral("popUpListView_listView");

    using ButtonFactory = std::function<Button*()>;
    using ListViewFactory = std::function<ListView*()>;

    explicit PopUpListView(std::shared_ptr<ICollection> dataProvider = nullptr, Listener onChange = {});
    ~PopUpListView() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    void set_dataProvider(std::shared_ptr<ICollection> collection);
    // Null restores the default (texts as they are, numbers in decimal).
    void set_itemToText(ItemToTextFunction fn);

    int selectedIndex() const { return _selection.index(); }
    // -1 or an index out of range selects nothing.
    void set_selectedIndex(int index);
    // Empty when nothing is selected.
    const std::any& selectedItem() const { return _selection.item(); }
    void set_selectedItem(const std::any& item);
    // Shown on the button while nothing is selected.
    const QString& prompt() const { return _prompt; }
    void set_prompt(const QString& value);

    const ButtonFactory& buttonFactory() const { return _buttonFactory; }
    void set_buttonFactory(ButtonFactory factory);
    const ListViewFactory& listViewFactory() const { return _listViewFactory; }
    void set_listViewFactory(ListViewFactory factory);

    void openListView();
    void closeListView() override;

    Button* button() const { return _button; }

    void set_enabled(bool value) override;

protected:
    void update() override;

private:
    void createButton();
    void createList();
    void followCollection(Event& event);
    void selectionChanged(bool changed);
    int itemCount() const;
    void onListChange();
    void onKeyDown(KeyboardEvent& key);
    double widestButtonWidth();

    ListSelection _selection;
    QString _prompt;
    ButtonFactory _buttonFactory;
    ListViewFactory _listViewFactory;
    Button* _button = nullptr;
    bool _syncingList = false;
    double _widest = -1; // the button's width for the widest text, measured on data changes
};

} // namespace kit
