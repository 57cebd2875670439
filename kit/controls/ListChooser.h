#pragma once

#include "kit/controls/DropDown.h"
#include "kit/core/Control.h"
#include "kit/lists/ItemToText.h"

#include <QStringList>
#include <any>
#include <memory>

namespace kit {

class ICollection;
class ListView;

// What the two choosers of an item from a list (PopUpListView, ComboBox) share: the
// collection they offer (shared, not copied, and followed as it changes), how an item reads
// as text, and their drop-down list (DropDown).
class ListChooser : public Control {
public:
    const std::shared_ptr<ICollection>& dataProvider() const { return _dataProvider; }
    const ItemToTextFunction& itemToText() const { return _itemToText; }
    // The text shown for an item; empty for none.
    QString textOf(const std::any& item) const;

    bool isOpen() const { return _dropDown->isOpen(); }
    virtual void closeListView() = 0;
    // The list while it is (or was last) open; null before the first opening.
    ListView* listView() const { return _dropDown->list(); }

    // Closes the list and stops following the collection.
    void dispose() override;

protected:
    // choose makes the list's row the chooser's choice.
    explicit ListChooser(DropDown::ChooseRow choose);
    // Takes collection in place of the one held and follows its events of types; false,
    // and nothing done, when it is the one held.
    bool takeDataProvider(std::shared_ptr<ICollection> collection, const QStringList& types, Listener follow);
    // Null restores the default (texts as they are, numbers in decimal).
    void takeItemToText(ItemToTextFunction fn);
    // The drop-down deletes its list, whose listeners use the chooser's own members: a
    // chooser's destructor calls this first.
    void dropDownGoes() { _dropDown.reset(); }

    std::shared_ptr<ICollection> _dataProvider;
    ItemToTextFunction _itemToText;
    std::unique_ptr<DropDown> _dropDown;

private:
    ScopedListeners _providerListeners;
};

} // namespace kit
