#pragma once

#include "kit/core/ButtonState.h"

namespace kit {

// The states of a toggle button: a button state, on its own while unselected and with
// "Selected" appended while selected, so a skin can give "hover while selected" a look
// of its own; a state without one falls back to the skin's selected look.
struct ToggleButtonState {
    inline static const QString UP = ButtonState::UP;
    inline static const QString HOVER = ButtonState::HOVER;
    inline static const QString DOWN = ButtonState::DOWN;
    inline static const QString DISABLED = ButtonState::DISABLED;
    inline static const QString UP_SELECTED = QStringLiteral("upSelected");
    inline static const QString HOVER_SELECTED = QStringLiteral("hoverSelected");
    inline static const QString DOWN_SELECTED = QStringLiteral("downSelected");
    inline static const QString DISABLED_SELECTED = QStringLiteral("disabledSelected");

    // The toggle state of a button state.
    static QString of(const QString& buttonState, bool selected)
    {
        return selected ? buttonState + QStringLiteral("Selected") : buttonState;
    }
};

} // namespace kit
