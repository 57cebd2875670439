/*
 * Ties a check box to the record behind a grid row without keeping a copy of the choice. Going in,
 * update reads the record into the box; going out, the trigger handler writes the box into the
 * record and announces the change. Both reach the record through selectableOf, which unpacks the
 * std::any the row holds. rowKeyDown calls the same handlers as the mouse does, so the two inputs
 * cannot drift apart.
 */
#include "views/renderers/CheckboxItemRenderer.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/layout/VerticalLayout.h"
#include "scripts/events/AddEditItemEvent.h"
#include "scripts/vos/AlertItem.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"
#include "views/renderers/ItemSelectionEvent.h"
#include "views/renderers/RowKeys.h"

namespace tesmora {

CheckboxItemRenderer::CheckboxItemRenderer(bool isEditable) : _isEditable(isEditable) {}

// std::any_cast matches the exact stored type only: a shared_ptr<TesmoraItem> is not found by
// asking for its base, so each row type needs its own branch. The pointer form yields null on a
// mismatch instead of throwing. The result is not an owner; it is valid only while a shared
// pointer keeps the record alive.
ISelectable* CheckboxItemRenderer::selectableOf(const std::any& data)
{
    if (const auto* entry = std::any_cast<std::shared_ptr<TesmoraItem>>(&data))
        return entry->get();
    if (const auto* entry = std::any_cast<std::shared_ptr<KestoItem>>(&data))
        return entry->get();
    if (const auto* result = std::any_cast<std::shared_ptr<DiscogsResultsItem>>(&data))
        return result->get();
    if (const auto* alert = std::any_cast<std::shared_ptr<AlertItem>>(&data))
        return alert->get();
    if (const auto* other = std::any_cast<std::shared_ptr<ISelectable>>(&data))
        return other->get();
    return nullptr;
}

// Hands out a shared owner, since the entry travels on inside an edit event. A Discogs result or a
// reminder gives null, which also makes rowKeyDown leave Enter alone on such rows.
std::shared_ptr<KestoItem> CheckboxItemRenderer::entryOf(const std::any& data)
{
    if (const auto* entry = std::any_cast<std::shared_ptr<TesmoraItem>>(&data))
        return *entry;
    if (const auto* entry = std::any_cast<std::shared_ptr<KestoItem>>(&data))
        return *entry;
    return nullptr;
}

void CheckboxItemRenderer::initialize()
{
    LayoutGroupItemRenderer::initialize();
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_horizontalAlign(kit::HorizontalAlign::LEFT);
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    set_layout(layout);

    _checkBox = new kit::Check();
    _checkBox->addEventListener(kit::Button::TRIGGER, this, &CheckboxItemRenderer::checkBox_triggerHandler);
    _checkBox->set_toolTip(QStringLiteral("Tick or untick"));
    addChild(_checkBox);

    if (_isEditable) {
        _btnEdit = new kit::Button();
        _btnEdit->set_icon(new kit::AssetLoader(EDIT_ICON));
        _btnEdit->addEventListener(kit::Button::TRIGGER, this, &CheckboxItemRenderer::onEditRequest);
        _btnEdit->set_toolTip(QStringLiteral("Edit"));
        addChild(_btnEdit);
    }
}

// Rereads the record on every pass, without asking what was invalidated, because the record can
// change outside the cell. A row without a record shows an unticked box.
void CheckboxItemRenderer::update()
{
    LayoutGroupItemRenderer::update();
    if (!_checkBox)
        return;
    // Setting the box from code raises no "trigger": nothing is written or announced.
    const ISelectable* record = selectableOf(data());
    _checkBox->set_selected(record && record->isSelected());
}

void CheckboxItemRenderer::checkBox_triggerHandler(kit::Event&)
{
    // The copy holds its own share of the record, so the raw pointer below stays valid and the
    // event names the right row even if a listener gives this cell other data.
    const std::any row = data();
    ISelectable* record = selectableOf(row);
    if (!record)
        return;
    const bool selected = _checkBox->selected();
    // The record first, so that a listener counting selected rows sees the new state.
    record->set_isSelected(selected);
    ItemSelectionEvent changed(ItemSelectionEvent::SELECTION_CHANGED, row, selected);
    dispatchEvent(changed);
}

// True means the key was used up. Space on a row without a record returns false and leaves the box
// as it was.
bool CheckboxItemRenderer::rowKeyDown(const kit::KeyboardEvent& event)
{
    if (!_checkBox)
        return false;
    if (RowKeys::pressed(event, kit::Keyboard::SPACE) && selectableOf(data())) {
        // The same road as a click: the box toggles, then the record and the listeners hear.
        _checkBox->set_selected(!_checkBox->selected());
        // Setting the box from code raised no trigger, so the handler has to be called by hand.
        kit::Event trigger(kit::Button::TRIGGER);
        checkBox_triggerHandler(trigger);
        return true;
    }
    if (RowKeys::pressed(event, kit::Keyboard::ENTER) && _btnEdit && entryOf(data())) {
        kit::Event trigger(kit::Button::TRIGGER);
        onEditRequest(trigger);
        return true;
    }
    return false;
}

void CheckboxItemRenderer::onEditRequest(kit::Event&)
{
    AddEditItemEvent request(AddEditItemEvent::EDIT, entryOf(data()));
    dispatchEvent(request);
}

void CheckboxItemRenderer::dispose()
{
    if (_checkBox)
        _checkBox->removeEventListener(kit::Button::TRIGGER, this, &CheckboxItemRenderer::checkBox_triggerHandler);
    LayoutGroupItemRenderer::dispose();
}

} // namespace tesmora
