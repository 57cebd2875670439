/*
 * Keeps the selection in the cell and passes it on in steps: set_isSelected stores the value and
 * invalidates, update moves the box, and the box's CHANGE event leads to onSelectionChanged, which
 * writes the record and notifies listeners. Clicks join the same path at the CHANGE event.
 * resetFields moves the box too, but raises _resetting to keep the handler from acting.
 */
#include "views/renderers/SelectColumnRenderer.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/layout/VerticalLayout.h"
#include "scripts/events/AddEditItemEvent.h"
#include "scripts/interfaces/ISelectable.h"
#include "scripts/vos/KestoItem.h"
#include "themes/AppTheme.h"
#include "views/renderers/CheckboxItemRenderer.h"

namespace tesmora {

SelectColumnRenderer::SelectColumnRenderer() = default;

// Once the box exists it gives the answer, so a value just written by set_isSelected appears here
// only after the next update. Before initialize the stored value is returned.
bool SelectColumnRenderer::isSelected() const
{
    return _cbSelect ? _cbSelect->selected() : _isSelected;
}

void SelectColumnRenderer::set_isSelected(bool value)
{
    if (value == _isSelected)
        return;
    _isSelected = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void SelectColumnRenderer::set_isEditable(bool value)
{
    if (value == _isEditable)
        return;
    _isEditable = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void SelectColumnRenderer::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_horizontalAlign(kit::HorizontalAlign::LEFT);
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    set_layout(layout);

    _cbSelect = new kit::Check();
    _cbSelect->addEventListener(kit::Event::CHANGE, this, &SelectColumnRenderer::onSelectionChanged);
    addChild(_cbSelect);

    if (isEditable()) {
        _btnEdit = new kit::Button();
        _btnEdit->set_icon(new kit::AssetLoader(CheckboxItemRenderer::EDIT_ICON));
        _btnEdit->addEventListener(kit::Button::TRIGGER, this, &SelectColumnRenderer::onEditRequest);
        addChild(_btnEdit);
    }
    LayoutGroupItemRenderer::initialize();
}

void SelectColumnRenderer::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _cbSelect)
        _cbSelect->set_selected(_isSelected);
    LayoutGroupItemRenderer::update();
}

void SelectColumnRenderer::onSelectionChanged(kit::Event&)
{
    if (_resetting)
        return;
    // Taking the box's state back keeps the next update from undoing a click, and lets
    // set_isSelected compare with the current state. The record is written before the event, so
    // listeners find it up to date.
    _isSelected = _cbSelect->selected();
    if (ISelectable* record = CheckboxItemRenderer::selectableOf(data()))
        record->set_isSelected(_isSelected);
    dispatchEvent(EVENT_ITEM_SELECT);
}

void SelectColumnRenderer::onEditRequest(kit::Event&)
{
    AddEditItemEvent request(AddEditItemEvent::EDIT, CheckboxItemRenderer::entryOf(data()));
    dispatchEvent(request);
}

void SelectColumnRenderer::resetFields()
{
    // The box goes back to unticked for the next row; the row it showed keeps its record.
    _resetting = true;
    // This only stores the value and invalidates, so the box is also cleared directly while
    // _resetting is up. Left to update, the box would change after the flag had dropped, and the
    // handler would untick the record the cell holds by then.
    set_isSelected(false);
    if (_cbSelect)
        _cbSelect->set_selected(false);
    _resetting = false;
}

} // namespace tesmora
