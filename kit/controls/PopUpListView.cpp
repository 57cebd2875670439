#include "kit/controls/PopUpListView.h"

#include "kit/controls/Button.h"
#include "kit/controls/DropDownPlacement.h"
#include "kit/controls/ItemMatch.h"
#include "kit/controls/TextItemRecycler.h"
#include "kit/core/Stage.h"
#include "kit/data/FlatCollectionEvent.h"
#include "kit/data/ICollection.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/ListView.h"
#include "kit/popups/PopUpManager.h"

#include <algorithm>

namespace kit {
namespace {

const QStringList& collectionEvents()
{
    static const QStringList types{FlatCollectionEvent::ADD_ITEM,     FlatCollectionEvent::REMOVE_ITEM,
                                   FlatCollectionEvent::REPLACE_ITEM, FlatCollectionEvent::REMOVE_ALL,
                                   FlatCollectionEvent::RESET,        FlatCollectionEvent::SORT_CHANGE,
                                   FlatCollectionEvent::FILTER_CHANGE};
    return types;
}

} // namespace

PopUpListView::PopUpListView(std::shared_ptr<ICollection> dataProvider, Listener onChange)
    : _itemToText(defaultItemToText)
{
    set_focusEnabled(false); // the button takes the focus
    createButton();
    set_dataProvider(std::move(dataProvider));
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
}

PopUpListView::~PopUpListView()
{
    _openListeners.clear();
    if (_list) {
        if (PopUpManager::isPopUp(_list))
            PopUpManager::removePopUp(_list);
        delete _list;
    }
}

void PopUpListView::set_dataProvider(std::shared_ptr<ICollection> collection)
{
    if (collection == _dataProvider)
        return;
    _providerListeners.clear();
    _dataProvider = std::move(collection);
    if (_dataProvider) {
        for (const QString& type : collectionEvents())
            _providerListeners.add(_dataProvider.get(), type, [this](Event& e) { followCollection(e); });
    }
    if (_list && _list->dataProvider() != _dataProvider) {
        _syncingList = true;
        _list->set_dataProvider(_dataProvider);
        _syncingList = false;
    }
    // A list with items starts on its first one.
    const bool changed = _dataProvider && _dataProvider->length() > 0 ? _selection.select(_dataProvider.get(), 0)
                                                                       : _selection.clear();
    selectionChanged(changed);
    setInvalid(InvalidationFlag::DATA);
}

void PopUpListView::set_itemToText(ItemToTextFunction fn)
{
    _itemToText = fn ? std::move(fn) : ItemToTextFunction(defaultItemToText);
    if (_list)
        _list->set_itemToText(_itemToText);
    setInvalid(InvalidationFlag::DATA);
}

QString PopUpListView::textOf(const std::any& item) const
{
    return item.has_value() ? _itemToText(item) : QString();
}

void PopUpListView::set_selectedIndex(int index)
{
    if (!_dataProvider || index < 0 || index >= _dataProvider->length()) {
        selectionChanged(_selection.clear());
        return;
    }
    selectionChanged(_selection.select(_dataProvider.get(), index));
}

void PopUpListView::set_selectedItem(const std::any& item)
{
    set_selectedIndex(_dataProvider ? indexOfMatchingItem(*_dataProvider, item) : -1);
}

void PopUpListView::set_prompt(const QString& value)
{
    if (value == _prompt)
        return;
    _prompt = value;
    setInvalid(InvalidationFlag::DATA);
}

void PopUpListView::set_buttonFactory(ButtonFactory factory)
{
    _buttonFactory = std::move(factory);
    createButton();
}

void PopUpListView::set_listViewFactory(ListViewFactory factory)
{
    _listViewFactory = std::move(factory);
    if (_list && !_open) {
        delete _list;
        _list = nullptr;
    }
}

void PopUpListView::createButton()
{
    if (_button) {
        removeRawChild(_button);
        _button->deleteLater();
    }
    _button = _buttonFactory ? _buttonFactory() : nullptr;
    if (!_button) {
        _button = new Button;
        _button->set_variant(CHILD_VARIANT_BUTTON);
    }
    _button->set_enabled(enabled());
    _button->addEventListener(Button::TRIGGER, [this](Event&) { _open ? closeListView() : openListView(); });
    _button->addEventListener(Event::RESIZE, [this](Event&) { setInvalid(InvalidationFlag::SIZE); });
    addRawChild(_button, RawLayer::Above);
    setInvalid(InvalidationFlag::DATA);
}

void PopUpListView::createList()
{
    _list = _listViewFactory ? _listViewFactory() : nullptr;
    if (!_list) {
        _list = new ListView;
        _list->set_variant(CHILD_VARIANT_LIST_VIEW);
    }
    _list->set_itemToText(_itemToText);
    _list->set_dataProvider(_dataProvider);
    if (!_list->itemRendererRecycler())
        _list->set_itemRendererRecycler(textItemRecycler());
    _list->addEventListener(Event::CHANGE, [this](Event& e) {
        if (e.target() == _list && !_syncingList)
            onListChange();
    });
    // A click on the row that is already selected also chooses it.
    _list->addEventListener(MouseEvent::CLICK, [this](Event& e) {
        const int row = _list->selectedIndex();
        auto* target = dynamic_cast<DisplayObject*>(e.target());
        auto* cell = qobject_cast<DisplayObjectContainer*>(_list->cellAt(row));
        if (row >= 0 && target && (target == _list->cellAt(row) || (cell && cell->contains(target))))
            closeListView();
    });
}

void PopUpListView::followCollection(Event& event)
{
    if (const auto* change = event.as<FlatCollectionEvent>())
        selectionChanged(_selection.follow(*_dataProvider, *change));
}

void PopUpListView::selectionChanged(bool changed)
{
    if (!changed)
        return;
    if (_list && _list->selectedIndex() != _selection.index()) {
        _syncingList = true;
        _list->set_selectedIndex(_selection.index());
        _syncingList = false;
    }
    setInvalid(InvalidationFlag::SELECTION);
    dispatchEvent(Event::CHANGE);
}

void PopUpListView::onListChange()
{
    const int index = _list->selectedIndex();
    if (index >= 0) {
        set_selectedIndex(index);
        closeListView();
    }
}

void PopUpListView::openListView()
{
    if (_open || !enabled() || !stage())
        return;
    if (!_list)
        createList();
    _syncingList = true;
    if (_list->dataProvider() != _dataProvider)
        _list->set_dataProvider(_dataProvider);
    _list->set_selectedIndex(_selection.index());
    _syncingList = false;
    PopUpManager::addPopUp(_list, this, false, false);
    _open = true;
    placeList();
    if (_selection.index() >= 0)
        _list->scrollToIndex(_selection.index());
    _openListeners.add(stage(), MouseEvent::MOUSE_DOWN, [this](Event& e) { onStageMouseDown(e); });
    _openListeners.add(stage(), KeyboardEvent::KEY_DOWN, [this](Event& e) {
        if (const auto* key = e.as<KeyboardEvent>(); key && key->keyCode() == Keyboard::ESCAPE)
            closeListView();
    });
    dispatchEvent(Event::OPEN);
}

void PopUpListView::closeListView()
{
    if (!_open)
        return;
    _open = false;
    _openListeners.clear();
    if (_list && PopUpManager::isPopUp(_list))
        PopUpManager::removePopUp(_list);
    dispatchEvent(Event::CLOSE);
}

void PopUpListView::placeList()
{
    if (_list)
        placeDropDown(*_list, *this, _dataProvider ? _dataProvider->length() : 0);
}

void PopUpListView::onStageMouseDown(Event& event)
{
    auto* target = dynamic_cast<DisplayObject*>(event.target());
    const auto inside = [target](DisplayObjectContainer* c) { return c && target && c->contains(target); };
    if (inside(_list) || inside(_button))
        return;
    closeListView();
}

void PopUpListView::set_enabled(bool value)
{
    Control::set_enabled(value);
    if (_button)
        _button->set_enabled(value);
    if (!value)
        closeListView();
}

void PopUpListView::dispose()
{
    closeListView();
    _providerListeners.clear();
    Control::dispose();
}

void PopUpListView::update()
{
    const QString text = _selection.empty() ? _prompt : textOf(_selection.item());
    _button->set_text(text);
    if (explicitWidth()) {
        if (_button->width() != width())
            _button->set_width(width());
        _buttonWidthGiven = true;
    } else if (_buttonWidthGiven) {
        _button->resetWidth();
        _buttonWidthGiven = false;
    }
    if (explicitHeight() && _button->height() != height())
        _button->set_height(height());
    _button->validateNow();
    saveMeasurements(_button->width(), _button->height(), _button->minWidth(), _button->minHeight());
    _button->setPosition(0, 0);
    if (_open)
        placeList();
    Control::update();
}

} // namespace kit
