/*
 * Shared base for choosers that holds the data collection, the function turning items into text,
 * and the drop-down.
 */
#include "kit/controls/ListChooser.h"

#include "kit/data/ICollection.h"

namespace kit {

ListChooser::ListChooser(DropDown::ChooseRow choose)
    : _itemToText(defaultItemToText), _dropDown(std::make_unique<DropDown>(*this, std::move(choose)))
{
}

QString ListChooser::textOf(const std::any& item) const
{
    return item.has_value() ? _itemToText(item) : QString();
}

bool ListChooser::takeDataProvider(std::shared_ptr<ICollection> collection, const QStringList& types, Listener follow)
{
    // False tells the caller that nothing changed.
    if (collection == _dataProvider)
        return false;
    // The old listeners go before the collection they were added to may be released.
    _providerListeners.clear();
    _dataProvider = std::move(collection);
    if (_dataProvider) {
        for (const QString& type : types)
            _providerListeners.add(_dataProvider.get(), type, follow);
    }
    return true;
}

void ListChooser::dispose()
{
    closeListView();
    _providerListeners.clear();
    Control::dispose();
}

void ListChooser::takeItemToText(ItemToTextFunction fn)
{
    // An empty function falls back to the default, so textOf() can call it untested.
    _itemToText = fn ? std::move(fn) : ItemToTextFunction(defaultItemToText);
}

} // namespace kit
