#include "kit/lists/LayoutGroupItemRenderer.h"

#include "kit/core/ButtonState.h"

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
    _selected = value;
    setInvalid(InvalidationFlag::SELECTION);
    dispatchEvent(Event::CHANGE);
}

QString LayoutGroupItemRenderer::currentState() const
{
    if (!enabled())
        return ButtonState::DISABLED;
    return _hovered ? ButtonState::HOVER : ButtonState::UP;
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
