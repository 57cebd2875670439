/*
 * Keeps the descriptions in a collection that the list view displays. A new list replaces the
 * collection and marks the data invalid, and the next update hands it to the view; adding and
 * removing then work on that collection directly. The add row exists only while it is open: it is
 * built on request, swapped with the "+" and "-" buttons, and torn down by closeRow. The pointer
 * to the row tells whether it is open, and the pointers to its three controls may be used only
 * then.
 */
#include "views/components/AdditionalDescriptions.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/TextInput.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/lists/ListView.h"
#include "kit/text/TextFormat.h"
#include "scripts/data/UIDUtil.h"
#include "themes/AppTheme.h"

namespace tesmora {

namespace {

// Tab to carriage return (9 to 13) and the space. A no-break space (160) counts as text here,
// whereas QString::trimmed would strip it.
bool isBlank(QChar c)
{
    return (c.unicode() >= 9 && c.unicode() <= 13) || c.unicode() == 32;
}

QString trimmed(const QString& text)
{
    // The kept part runs from "from" up to but not including "to". For "  a b " they end at 2 and
    // 5, giving the three characters "a b"; for blanks alone they meet and the result is empty.
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace

AdditionalDescriptions::AdditionalDescriptions() = default;

AdditionalDescriptions::~AdditionalDescriptions() = default;

QList<DescriptionEntry> AdditionalDescriptions::descriptions() const
{
    // The entries are copied out, so changing the returned list does not alter the collection.
    const auto& items = _collectionItems->array();
    return QList<DescriptionEntry>(items.begin(), items.end());
}

void AdditionalDescriptions::set_descriptions(const std::optional<QList<DescriptionEntry>>& value)
{
    std::vector<DescriptionEntry> items;
    if (value)
        items.assign(value->begin(), value->end());
    // A fresh collection is made and the view is not touched, so this may be called before
    // initialize has created the list. Until the next update the view still has the former
    // collection.
    _collectionItems = std::make_shared<Items>(std::move(items));
    setInvalid(kit::InvalidationFlag::DATA);
}

void AdditionalDescriptions::initialize()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(6);
    set_layout(layout);

    _lstItems = new kit::ListView;
    _lstItems->set_itemToText([](const std::any& item) {
        // The pointer form of any_cast yields null for an item of another type, which then shows
        // as empty text instead of throwing.
        const auto* entry = std::any_cast<DescriptionEntry>(&item);
        return entry ? entry->label : QString();
    });
    _lstItems->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    _lstItems->addEventListener(kit::Event::CHANGE, this, &AdditionalDescriptions::onListItemSelects);
    addChild(_lstItems);

    auto* hint = new kit::Label(HINT);
    hint->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 13, 0x999999, {}, true));
    addChild(hint);

    _containerButtons = new kit::LayoutGroup;
    auto buttonsLayout = std::make_shared<kit::HorizontalLayout>();
    buttonsLayout->set_gap(10);
    _containerButtons->set_layout(buttonsLayout);
    _containerButtons->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    _btnAdd = new kit::Button(QStringLiteral("+"));
    _btnAdd->addEventListener(kit::Button::TRIGGER, this, &AdditionalDescriptions::onAddRequest);
    _containerButtons->addChild(_btnAdd);
    _btnRemove = new kit::Button(QStringLiteral("-"));
    // Nothing is selected at the start, so there is nothing to remove yet.
    _btnRemove->set_enabled(false);
    _btnRemove->addEventListener(kit::Button::TRIGGER, this, &AdditionalDescriptions::onDeleteRequest);
    // "-" disables itself once its description is gone: the keys go on in the list.
    _btnRemove->set_focusSuccessor(_lstItems);
    _containerButtons->addChild(_btnRemove);
    addChild(_containerButtons);

    LayoutGroup::initialize();
}

void AdditionalDescriptions::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA)) {
        // The collection goes in before the selection is read, so that the button reflects the
        // selection as it stands with the new data.
        _lstItems->set_dataProvider(_collectionItems);
        _btnRemove->set_enabled(_lstItems->selectedItem().has_value());
    }
    LayoutGroup::update();
}

// Builds the add row and stores its three controls in the members that the handlers use. The row
// is returned without a parent; onAddRequest adds it.
kit::LayoutGroup* AdditionalDescriptions::getEditField()
{
    auto* row = new kit::LayoutGroup;
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_gap(6);
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    row->set_layout(layout);
    row->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));

    _txtDescription = new kit::TextInput;
    _txtDescription->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100));
    _txtDescription->addEventListener(kit::KeyboardEvent::KEY_DOWN, this, &AdditionalDescriptions::onDescriptionInputKeys);
    _btnSubmit = new kit::Button(QStringLiteral("Add"));
    _btnSubmit->addEventListener(kit::Button::TRIGGER, this, &AdditionalDescriptions::onAddNote);
    _btnCancel = new kit::Button(QStringLiteral("Cancel"));
    _btnCancel->addEventListener(kit::Button::TRIGGER, this, &AdditionalDescriptions::onInputCancel);
    row->addChild(_txtDescription);
    row->addChild(_btnSubmit);
    row->addChild(_btnCancel);
    return row;
}

void AdditionalDescriptions::onAddRequest(kit::Event&)
{
    // A second row would overwrite the pointers to the first, which closeRow could then no longer
    // remove.
    if (_containerInputs)
        return;
    _containerInputs = getEditField();
    // The row goes with the focus in it (Enter, "Cancel"): "+" takes it back.
    _containerInputs->set_focusSuccessor(_btnAdd);
    addChild(_containerInputs);
    // Into the row before "+" hides, so that no other control of the form takes the focus
    // on the way (the scroll pane brings the row into view once it is laid out).
    if (stage())
        _txtDescription->setFocus();
    // Hiding alone would leave a gap, so the buttons also give up their place in the layout.
    _containerButtons->set_includeInLayout(false);
    _containerButtons->set_visible(false);
}

// Blank input adds nothing and stays in the field. Equal texts are accepted, each under its own
// identifier. After an addition the field is emptied but the row stays open for the next one.
void AdditionalDescriptions::addNote()
{
    const QString text = trimmed(_txtDescription->text());
    if (text.isEmpty())
        return;
    _collectionItems->add(DescriptionEntry{text, UIDUtil::createUID()});
    _txtDescription->set_text(QString());
}

void AdditionalDescriptions::onAddNote(kit::Event&)
{
    if (_containerInputs)
        addNote();
}

void AdditionalDescriptions::onDescriptionInputKeys(kit::KeyboardEvent& event)
{
    // Enter adds the text and closes the row, unlike the "Add" button, which leaves it open. With
    // blank text it just closes. The text must be read first, since closeRow clears the pointer to
    // the field.
    if (event.keyCode() != 13 || !_containerInputs)
        return;
    addNote();
    closeRow();
}

void AdditionalDescriptions::onInputCancel(kit::Event&)
{
    closeRow();
}

void AdditionalDescriptions::closeRow()
{
    if (!_containerInputs)
        return;
    // Called from the row's own key and click handlers: the row leaves the display list
    // now and is deleted once that dispatch has returned.
    kit::LayoutGroup* row = _containerInputs;
    // Cleared first, so that a handler reached during the steps below finds the row closed and
    // returns.
    _containerInputs = nullptr;
    // "+" shows again before the row goes, so that it can take the focus the row holds.
    _containerButtons->set_includeInLayout(true);
    _containerButtons->set_visible(true);
    // The row outlives this call until its deferred deletion; without its listeners, a late event
    // cannot reach handlers whose control pointers are already null.
    _txtDescription->removeEventListenersOf(this);
    _btnSubmit->removeEventListenersOf(this);
    _btnCancel->removeEventListenersOf(this);
    _txtDescription = nullptr;
    _btnSubmit = nullptr;
    _btnCancel = nullptr;
    removeChild(row);
    row->deleteLater();
}

void AdditionalDescriptions::onDeleteRequest(kit::Event&)
{
    // Removal goes by position, so of two descriptions with the same text the selected one goes. A
    // negative index, as with no selection, or one past the end removes nothing.
    const int index = _lstItems->selectedIndex();
    if (index >= 0 && index < _collectionItems->length())
        _collectionItems->removeAt(index);
}

void AdditionalDescriptions::onListItemSelects(kit::Event&)
{
    // Also turns the button off when a change leaves nothing selected.
    _btnRemove->set_enabled(_lstItems->selectedItem().has_value());
}

} // namespace tesmora
