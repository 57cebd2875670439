/*
 * Shows the selected item's text on a button and offers the collection's items in a list that is
 * created at the first opening. Choices from the list, the keys, code and the collection's own
 * events end in selectionChanged, which brings the list in line, asks for a new layout and
 * dispatches the change. _syncingList is set while this class writes to the list, so that the
 * list's answering events are not taken for a choice by the user. update sizes the button, by
 * default to the widest text, and then places the list.
 */
#include "kit/controls/PopUpListView.h"

#include "kit/controls/Button.h"
#include "kit/controls/DropDown.h"
#include "kit/controls/ItemMatch.h"
#include "kit/controls/TextItemRecycler.h"
#include "kit/data/FlatCollectionEvent.h"
#include "kit/data/ICollection.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/ListView.h"

#include <QFontMetricsF>
#include <algorithm>

namespace kit {
namespace {

// The events after which rows may have moved, gone or got another text, so that both the selection
// and the measured width must be looked at again.
const QStringList& collectionEvents()
{
    static const QStringList types{FlatCollectionEvent::ADD_ITEM,     FlatCollectionEvent::REMOVE_ITEM,
                                   FlatCollectionEvent::REPLACE_ITEM, FlatCollectionEvent::REMOVE_ALL,
                                   FlatCollectionEvent::RESET,        FlatCollectionEvent::SORT_CHANGE,
                                   FlatCollectionEvent::FILTER_CHANGE};
    return types;
}

// Items whose texts are measured for the width; longer lists are searched, not read.
constexpr int MEASURED_TEXTS = 500;

} // namespace

PopUpListView::PopUpListView(std::shared_ptr<ICollection> dataProvider, Listener onChange)
    : ListChooser([this](int row) {
          // Selects before closing, as the other ways of choosing do.
          set_selectedIndex(row);
          closeListView();
      })
{
    set_focusEnabled(false); // the button takes the focus
    createButton();
    set_dataProvider(std::move(dataProvider));
    // Added after the collection is set, so the selection of the first item during construction is
    // not reported to onChange.
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
}

PopUpListView::~PopUpListView()
{
    // The list's listeners read _selection and _syncingList, which are destroyed before the base
    // class's _dropDown.
    dropDownGoes();
}

void PopUpListView::set_dataProvider(std::shared_ptr<ICollection> collection)
{
    if (!takeDataProvider(std::move(collection), collectionEvents(), [this](Event& e) { followCollection(e); }))
        return;
    // The list gets the new collection before selectionChanged gives it an index, which would
    // otherwise refer to the old rows.
    if (ListView* list = listView(); list && list->dataProvider() != _dataProvider) {
        _syncingList = true;
        list->set_dataProvider(_dataProvider);
        _syncingList = false;
    }
    // A list with items starts on its first one.
    const bool changed = _dataProvider && _dataProvider->length() > 0 ? _selection.select(_dataProvider.get(), 0)
                                                                       : _selection.clear();
    // Dispatches only when the selection really changed; the layout below is asked for in either
    // case, as the texts are new.
    selectionChanged(changed);
    setInvalid(InvalidationFlag::DATA);
}

void PopUpListView::set_itemToText(ItemToTextFunction fn)
{
    takeItemToText(std::move(fn));
    if (ListView* list = listView())
        list->set_itemToText(_itemToText);
    setInvalid(InvalidationFlag::DATA);
}

// With five items, 0 to 4 select a row, while -1 or 5 clears the selection; without a collection
// every index clears it.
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
    // DATA rather than SELECTION, because the prompt counts towards the widest text.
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
    // Dropping a closed list makes the next openListView build one with the new factory; an open
    // list is left in place.
    if (!isOpen())
        _dropDown->set_list(nullptr);
}

void PopUpListView::createButton()
{
    if (_button) {
        removeRawChild(_button);
        // Deleted later, since the factory may be replaced from a listener of this very button.
        _button->deleteLater();
    }
    _button = _buttonFactory ? _buttonFactory() : nullptr;
    if (!_button) {
        _button = new Button;
        _button->set_variant(CHILD_VARIANT_BUTTON);
    }
    // The new button takes over the present state; later changes reach it through set_enabled.
    _button->set_enabled(enabled());
    _button->addEventListener(Button::TRIGGER, [this](Event&) { isOpen() ? closeListView() : openListView(); });
    // Before the button's own keys: Enter on the open list chooses rather than closes.
    _button->addEventListener(KeyboardEvent::KEY_DOWN, this, &PopUpListView::onKeyDown, 1);
    _button->addEventListener(Event::RESIZE, [this](Event&) { setInvalid(InvalidationFlag::SIZE); });
    addRawChild(_button, RawLayer::Above);
    // Another button may have another font or padding, so the widest width is measured again.
    setInvalid(InvalidationFlag::DATA);
}

// Builds the list and fills it before any listener is added, so that the filling cannot look like
// a choice.
void PopUpListView::createList()
{
    ListView* list = _listViewFactory ? _listViewFactory() : nullptr;
    if (!list) {
        list = new ListView;
        list->set_variant(CHILD_VARIANT_LIST_VIEW);
    }
    _dropDown->set_list(list);
    list->set_itemToText(_itemToText);
    list->set_dataProvider(_dataProvider);
    // A recycler set by the factory is kept.
    if (!list->itemRendererRecycler())
        list->set_itemRendererRecycler(textItemRecycler());
    // Three kinds of change are no choice: one from a control inside a row, one caused by this
    // class, and one from the keys moving the highlight.
    list->addEventListener(Event::CHANGE, [this, list](Event& e) {
        if (e.target() == list && !_syncingList && !_dropDown->highlighting())
            onListChange();
    });
    // A click on the row already selected causes no change in the list, so the listener above
    // would leave it open.
    list->addEventListener(MouseEvent::CLICK, [this](Event& e) {
        // The row clicked is selected by now: the choice already, or the keys' highlight.
        if (const int row = _dropDown->clickedSelectedRow(e); row >= 0) {
            set_selectedIndex(row);
            closeListView();
        }
    });
}

void PopUpListView::onKeyDown(KeyboardEvent& key)
{
    if (enabled())
        _dropDown->takeKey(key, true,
                           {selectedIndex(), itemCount(), [this](int index) { set_selectedIndex(index); },
                            [this] { openListView(); }});
}

void PopUpListView::followCollection(Event& event)
{
    // The collection can be dereferenced here because the event comes from the one being followed.
    if (const auto* change = event.as<FlatCollectionEvent>())
        selectionChanged(_selection.follow(*_dataProvider, *change));
    setInvalid(InvalidationFlag::DATA); // the widest text may have come or gone
}

// The one place that reports a selection. The list is updated before the dispatch, so listeners
// find both in agreement, and an unchanged selection ends here.
void PopUpListView::selectionChanged(bool changed)
{
    if (!changed)
        return;
    if (ListView* list = listView(); list && list->selectedIndex() != _selection.index()) {
        _syncingList = true;
        list->set_selectedIndex(_selection.index());
        _syncingList = false;
    }
    // SELECTION alone leaves the measured width as it is: choosing an item changes no text in the
    // collection.
    setInvalid(InvalidationFlag::SELECTION);
    dispatchEvent(Event::CHANGE);
}

// A negative index means that the list lost its selection, which is no choice, so the chooser
// keeps its own and the list stays open.
void PopUpListView::onListChange()
{
    const int index = listView()->selectedIndex();
    if (index >= 0) {
        set_selectedIndex(index);
        closeListView();
    }
}

void PopUpListView::openListView()
{
    if (isOpen() || !enabled() || !stage())
        return;
    if (!listView())
        createList();
    ListView* list = listView();
    _syncingList = true;
    if (list->dataProvider() != _dataProvider)
        list->set_dataProvider(_dataProvider);
    // Set at each opening, because the keys may have left the highlight on another row when the
    // list was closed without a choice.
    list->set_selectedIndex(_selection.index());
    _syncingList = false;
    _dropDown->open(itemCount());
    if (_selection.index() >= 0)
        list->scrollToIndex(_selection.index());
}

void PopUpListView::closeListView()
{
    _dropDown->close();
}

int PopUpListView::itemCount() const
{
    return _dataProvider ? _dataProvider->length() : 0;
}

void PopUpListView::set_enabled(bool value)
{
    Control::set_enabled(value);
    if (_button)
        _button->set_enabled(value);
    // The list's listeners do not check enabled(), so an open list could still change the
    // selection.
    if (!value)
        closeListView();
}

// Compares the texts by font metrics and lays the button out just once, for the widest. It leaves
// that text and its natural width on the button, so update must set both afterwards. The result is
// kept in _widest until data or styles change.
double PopUpListView::widestButtonWidth()
{
    // The button measured once with the longest of the prompt and the items' texts.
    const QFontMetricsF metrics(_button->currentTextFormat().toQFont());
    QString widest = _prompt;
    double widestAdvance = metrics.horizontalAdvance(_prompt);
    // Of 2000 items the first 500 are measured; a wider text further down does not widen the
    // button.
    for (int i = 0; i < std::min(itemCount(), MEASURED_TEXTS); ++i) {
        const QString text = textOf(_dataProvider->itemAt(i));
        if (const double advance = metrics.horizontalAdvance(text); advance > widestAdvance) {
            widest = text;
            widestAdvance = advance;
        }
    }
    // A width set by an earlier update would otherwise hide what the text needs.
    _button->resetWidth();
    _button->set_text(widest);
    _button->validateNow();
    return _button->width();
}

void PopUpListView::update()
{
    const QString text = _selection.empty() ? _prompt : textOf(_selection.item());
    // Without a width of its own the drop-down is as wide as its widest choice, so that
    // choosing another one neither cuts it nor moves what stands beside the drop-down.
    if (!explicitWidth() && (isInvalid(InvalidationFlag::DATA) || isInvalid(InvalidationFlag::STYLES) || _widest < 0))
        _widest = widestButtonWidth();
    // Only now, as the measuring above puts its own text on the button.
    _button->set_text(text);
    if (explicitWidth()) {
        if (_button->width() != width())
            _button->set_width(width());
    } else if (_button->width() != _widest) {
        // If the widest text needs 140 and the selected one 80, the button still gets 140.
        _button->set_width(_widest);
    }
    if (explicitHeight() && _button->height() != height())
        _button->set_height(height());
    _button->validateNow();
    saveMeasurements(_button->width(), _button->height(), _button->minWidth(), _button->minHeight());
    _button->setPosition(0, 0);
    // After the button has its final size, which the list's place depends on.
    _dropDown->place(itemCount());
    Control::update();
}

} // namespace kit
