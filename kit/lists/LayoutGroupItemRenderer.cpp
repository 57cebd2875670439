#include "kit/lists/LayoutGroupItemRenderer.h"

#include "kit/core/ToggleButtonState.h"

namespace kit {

LayoutGroupItemRenderer::LayoutGroupItemRenderer() = default;

void LayoutGroupItemRenderer::set_data(const std::any& value)
{
    _data = value;
    setInvalid(InvalidationFlag::DATA);
}

void LayoutGroupItemRenderer::set_selected(bool value)
{
    if (value == _selected)
        return;
    const QString before = currentState();
    _selected = value;
    setInvalid(InvalidationFlag::SELECTION);
    dispatchEvent(Event::CHANGE);
    stateMayHaveChanged(before);
}

QString LayoutGroupItemRenderer::currentState() const
{
    const QString& state = !enabled() ? ButtonState::DISABLED : _hovered ? ButtonState::HOVER : ButtonState::UP;
    // A selected row keeps its selected look under the pointer unless the skin has a look
    // for "hoverSelected".
    return ToggleButtonState::of(state, _selected);
}

void LayoutGroupItemRenderer::set_cellState(const CellState& state)
{
    _rowIndex = state.rowIndex;
    _columnIndex = state.columnIndex;
    set_data(state.data);
    set_selected(state.selected);
    set_enabled(state.enabled);
    if (!state.data.has_value())
        set_hovered(false);
}

void LayoutGroupItemRenderer::set_hovered(bool value)
{
    if (value == _hovered)
        return;
    const QString before = currentState();
    _hovered = value;
    stateMayHaveChanged(before);
}

void LayoutGroupItemRenderer::set_enabled(bool value)
{
    const QString before = currentState();
    LayoutGroup::set_enabled(value);
    stateMayHaveChanged(before);
}

void LayoutGroupItemRenderer::stateMayHaveChanged(const QString& before)
{
    if (currentState() == before)
        return;
    setInvalid(InvalidationFlag::STATE);
    dispatchEvent(STATE_CHANGE);
}

} // namespace kit
