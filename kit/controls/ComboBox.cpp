/*
 * Joins a text input to a drop-down list, so that a choice can be typed, filtered or picked. The
 * list does not hold the items themselves but _offered, the data provider's indexes that pass the
 * filter; a row is turned back into a provider index before choose() gets it. Picks and typing
 * both end in setSelection(), which stores index and item and reports a change. _settingText is
 * raised while code writes the text or the offered rows, so that the listeners do not take this
 * for the user's doing.
 */
#include "kit/controls/ComboBox.h"

#include "kit/controls/Button.h"
#include "kit/controls/DropDown.h"
#include "kit/controls/ItemMatch.h"
#include "kit/controls/TextItemRecycler.h"
#include "kit/controls/TextInput.h"
#include "kit/core/Guarded.h"
#include "kit/data/ArrayCollection.h"
#include "kit/data/FlatCollectionEvent.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/ListView.h"

#include <QLineEdit>
#include <algorithm>

namespace kit {

ComboBox::ComboBox(std::shared_ptr<ICollection> dataProvider, Listener onChange)
    : ListChooser([this](int row) { choose(_offered->get(row)); }), _input(new TextInput), _button(new Button),
      _offered(std::make_shared<ArrayCollection<int>>())
{
    _input->set_variant(CHILD_VARIANT_TEXT_INPUT);
    _button->set_variant(CHILD_VARIANT_BUTTON);
    // The keyboard focus stays in the text input when the button is clicked.
    _button->set_focusEnabled(false);
    _input->set_rightView(_button);
    addRawChild(_input, RawLayer::Above);
    _input->addEventListener(Event::CHANGE, [this](Event&) { onTextChanged(); });
    _input->addEventListener(Event::RESIZE, [this](Event&) { setInvalid(InvalidationFlag::SIZE); });
    _input->addEventListener(KeyboardEvent::KEY_DOWN, this, &ComboBox::onKeyDown, 1);
    // QLineEdit sends textEdited for the user's edits only, not for text set by code, so filling
    // in a choice does not open the list.
    connect(_input->lineEdit(), &QLineEdit::textEdited, this, [this] { guarded([&] { onUserEdit(); }); });
    _button->addEventListener(Button::TRIGGER, [this](Event&) {
        if (isOpen()) {
            closeListView();
            return;
        }
        // The button offers the whole list, whatever text is in the input.
        filterList(QString());
        openListView();
    });
    // Runs before onChange is added, so the first item chosen here is not reported to that
    // listener.
    set_dataProvider(std::move(dataProvider));
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
}

ComboBox::~ComboBox()
{
    dropDownGoes();
}

void ComboBox::set_dataProvider(std::shared_ptr<ICollection> collection)
{
    if (!takeDataProvider(std::move(collection), {Event::CHANGE}, [this](Event&) { followCollection(); }))
        return;
    // The offered indexes have to be rebuilt for the new collection before anything is chosen from
    // it. A collection with items then starts with its first one; an empty or null one clears text
    // and selection.
    filterList(QString());
    if (_dataProvider && _dataProvider->length() > 0) {
        choose(0);
    } else {
        _settingText = true;
        _input->set_text(QString());
        _settingText = false;
        setSelection(-1, {});
    }
}

void ComboBox::set_itemToText(ItemToTextFunction fn)
{
    takeItemToText(std::move(fn));
    showSelectionText();
}

void ComboBox::set_selectedIndex(int index)
{
    // An index outside the collection, such as -1, clears both text and selection.
    if (_dataProvider && index >= 0 && index < _dataProvider->length()) {
        choose(index);
        return;
    }
    _settingText = true;
    _input->set_text(QString());
    _settingText = false;
    setSelection(-1, {});
}

void ComboBox::set_selectedItem(const std::any& item)
{
    const int index = _dataProvider ? indexOfMatchingItem(*_dataProvider, item) : -1;
    if (index >= 0) {
        choose(index);
        return;
    }
    // An item not in the collection can still be shown if it is a QString and custom values are
    // allowed: its text goes into the input and it is stored with index -1. Otherwise, and for an
    // empty string, there is no selection.
    const QString* text = std::any_cast<QString>(&item);
    _settingText = true;
    _input->set_text(_allowCustomUserValue && text ? *text : QString());
    _settingText = false;
    setSelection(-1, _allowCustomUserValue && text && !text->isEmpty() ? std::any(*text) : std::any());
}

void ComboBox::set_allowCustomUserValue(bool value)
{
    if (value == _allowCustomUserValue)
        return;
    _allowCustomUserValue = value;
    // Judges the present text again under the new rule: a text that matches no item becomes the
    // selected custom value or stops being one, while the input keeps showing it.
    onTextChanged();
}

QString ComboBox::text() const
{
    return _input->text();
}

void ComboBox::set_prompt(const QString& value)
{
    _prompt = value;
    _input->set_prompt(value);
}

const std::optional<QString>& ComboBox::errorString() const
{
    return _input->errorString();
}

void ComboBox::set_errorString(const std::optional<QString>& value)
{
    _input->set_errorString(value);
}

void ComboBox::onTextChanged()
{
    if (_settingText)
        return;
    const QString typed = _input->text();
    const int n = _dataProvider ? _dataProvider->length() : 0;
    for (int i = 0; i < n; ++i) {
        std::any item = _dataProvider->itemAt(i);
        // The match is exact and case-sensitive, and the first one wins. With "Red" and "Green",
        // typing "Red" selects 0; "red" selects nothing, or is a custom value where those are
        // allowed. An empty text matches no item, not even one with an empty text.
        if (textOf(item) == typed && !typed.isEmpty()) {
            setSelection(i, std::move(item));
            return;
        }
    }
    if (_allowCustomUserValue && !typed.isEmpty())
        setSelection(-1, typed);
    else
        setSelection(-1, {});
}

void ComboBox::onUserEdit()
{
    filterList(_input->text());
    // With no match there is nothing to show, so the list closes; the typed text stays.
    if (_offered->length() == 0) {
        closeListView();
        return;
    }
    openListView();
}

void ComboBox::onKeyDown(KeyboardEvent& key)
{
    if (!enabled())
        return;
    // Letters go into the text, which filters the list.
    _dropDown->takeKey(key, false,
                       {_selectedIndex, _dataProvider ? _dataProvider->length() : 0,
                        [this](int index) { choose(index); },
                        [this] {
                            filterList(QString());
                            openListView();
                        }});
}

void ComboBox::followCollection()
{
    // The list is offered anew and the selection found again by its text.
    if (isOpen())
        filterList(QString());
    if (_selectedIndex >= 0 && _dataProvider) {
        // The selected item may have moved: an insertion before index 2 makes it 3, which is
        // reported as a change. If the item is gone, the text decides, and may find another item
        // with the same text, keep a custom value or clear the selection.
        const int index = _dataProvider->indexOfItem(_selectedItem);
        if (index >= 0) {
            setSelection(index, _dataProvider->itemAt(index));
            return;
        }
    }
    onTextChanged();
}

void ComboBox::filterList(const QString& typed)
{
    std::vector<int> offered;
    const int n = _dataProvider ? _dataProvider->length() : 0;
    for (int i = 0; i < n; ++i) {
        // Example: "ap" with Apple, Banana and Grape offers 0 and 2, so row 1 of the list stands
        // for provider index 2.
        if (typed.isEmpty() || textOf(_dataProvider->itemAt(i)).contains(typed, Qt::CaseInsensitive))
            offered.push_back(i);
    }
    _settingText = true; // the list's selection follows; it chooses nothing
    _offered->set_array(std::move(offered));
    _settingText = false;
    // The number of rows may have changed, so the drop-down is placed again for the new count.
    _dropDown->place(_offered->length());
}

void ComboBox::createList()
{
    auto* list = new ListView;
    _dropDown->set_list(list);
    list->set_variant(CHILD_VARIANT_LIST_VIEW);
    list->set_itemToText([this](const std::any& position) {
        const int* index = std::any_cast<int>(&position);
        // The provider may have become shorter while the list was closed and _offered still holds
        // old indexes; those give an empty text instead of a read past the end.
        return index && _dataProvider && *index < _dataProvider->length() ? textOf(_dataProvider->itemAt(*index))
                                                                          : QString();
    });
    list->set_dataProvider(_offered);
    // A recycler the list already has is kept.
    if (!list->itemRendererRecycler())
        list->set_itemRendererRecycler(textItemRecycler());
    list->addEventListener(Event::CHANGE, [this, list](Event& e) {
        const int row = list->selectedIndex();
        // Only a real pick passes: not a "change" coming from inside the list, not one caused by
        // refilling _offered, not a mere highlight, and not an empty or outdated row.
        if (e.target() != list || _settingText || _dropDown->highlighting() || row < 0 || row >= _offered->length())
            return;
        choose(_offered->get(row));
    });
    list->addEventListener(MouseEvent::CLICK, [this](Event& e) {
        // Picking the row that is already selected causes no "change" in the list, so the click is
        // handled here to fill in the text and close.
        const int row = _dropDown->clickedSelectedRow(e);
        if (row >= 0 && row < _offered->length())
            choose(_offered->get(row));
    });
}

void ComboBox::openListView()
{
    if (isOpen() || !enabled() || !stage())
        return;
    // The list is made at the first opening and kept for later ones.
    if (!_dropDown->list())
        createList();
    _dropDown->open(_offered->length());
}

void ComboBox::closeListView()
{
    _dropDown->close();
}

void ComboBox::choose(int providerIndex)
{
    // Needs a data provider and an index within it; callers check this. The text is set under
    // _settingText because a search by text would take the first match: with two items "A",
    // choosing index 1 would end up at 0.
    std::any item = _dataProvider->itemAt(providerIndex);
    _settingText = true;
    _input->set_text(textOf(item));
    _settingText = false;
    setSelection(providerIndex, std::move(item));
    closeListView();
}

void ComboBox::setSelection(int index, std::any item)
{
    // Custom values all have index -1, so they are compared by text. At an unchanged index of 0 or
    // more a replaced item is stored without a "change". Both fields are set before the event, so
    // listeners read the new selection.
    const bool changed = index != _selectedIndex || item.has_value() != _selectedItem.has_value() ||
                         (index < 0 && textOf(item) != textOf(_selectedItem));
    _selectedIndex = index;
    _selectedItem = std::move(item);
    if (changed)
        dispatchEvent(Event::CHANGE);
}

void ComboBox::showSelectionText()
{
    // Without a selected index the input may hold text the user typed, which is left alone.
    if (_selectedIndex < 0)
        return;
    _settingText = true;
    _input->set_text(textOf(_selectedItem));
    _settingText = false;
}

void ComboBox::set_enabled(bool value)
{
    Control::set_enabled(value);
    _input->set_enabled(value);
    _button->set_enabled(value);
    // A disabled box must not keep an open list to choose from.
    if (!value)
        closeListView();
}

void ComboBox::update()
{
    // An explicit width is passed on to the input. _inputWidthGiven remembers this, so that once
    // the explicit width is gone the input is reset one time and measures itself again.
    if (explicitWidth()) {
        if (_input->width() != width())
            _input->set_width(width());
        _inputWidthGiven = true;
    } else if (_inputWidthGiven) {
        _input->resetWidth();
        _inputWidthGiven = false;
    }
    if (explicitHeight() && _input->height() != height())
        _input->set_height(height());
    else if (!explicitHeight() && minHeight() > _input->height())
        _input->set_height(minHeight());
    // The box takes its size from the input, which therefore has to be validated first; the
    // drop-down is placed after that, next to the final size.
    _input->validateNow();
    saveMeasurements(_input->width(), _input->height());
    _input->setPosition(0, 0);
    _dropDown->place(_offered->length());
    Control::update();
}

} // namespace kit
