#pragma once

#include "kit/core/IStateContext.h"
#include "kit/core/InvalidationFlag.h"
#include "kit/core/IToggle.h"
#include "kit/core/ToggleButtonState.h"
#include "kit/events/Event.h"
#include "kit/lists/IItemRenderer.h"

namespace kit {

// What the kit's cell renderers share over their own base (a control, a layout group):
// selection through IToggle, whether the pointer is over the cell's row, and the look
// state that follows from those and enabled: ButtonState's UP, HOVER and DISABLED, with
// "Selected" appended while selected. STATE_CHANGE goes out whenever that state changes.
template <class Base>
class ItemRendererBase : public Base, public IItemRenderer, public IToggle, public IStateContext {
public:
    bool selected() const override { return _selected; }

    void set_selected(bool value) override
    {
        if (value == _selected)
            return;
        const QString before = currentState();
        _selected = value;
        this->setInvalid(InvalidationFlag::SELECTION);
        this->dispatchEvent(Event::CHANGE);
        stateMayHaveChanged(before);
    }

    QString currentState() const override
    {
        const QString& state = !this->enabled() ? ButtonState::DISABLED
                             : _hovered         ? ButtonState::HOVER
                                                : ButtonState::UP;
        // A selected row keeps its selected look under the pointer unless the skin has a
        // look for "hoverSelected".
        return ToggleButtonState::of(state, _selected);
    }

    void set_hovered(bool value) override
    {
        if (value == _hovered)
            return;
        const QString before = currentState();
        _hovered = value;
        stateMayHaveChanged(before);
    }

    void set_enabled(bool value) override
    {
        const QString before = currentState();
        Base::set_enabled(value);
        stateMayHaveChanged(before);
    }

protected:
    // The selection and enabled flag of a cell state; a cell that no longer shows a row
    // is no longer under the pointer.
    void applyCellState(const CellState& state)
    {
        set_selected(state.selected);
        set_enabled(state.enabled);
        if (!state.data.has_value())
            set_hovered(false);
    }

private:
    void stateMayHaveChanged(const QString& before)
    {
        if (currentState() == before)
            return;
        this->setInvalid(InvalidationFlag::STATE);
        this->dispatchEvent(STATE_CHANGE);
    }

    bool _selected = false;
    bool _hovered = false;
};

} // namespace kit
