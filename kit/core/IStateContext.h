#pragma once

#include <QString>

namespace kit {

// A control whose look depends on a state (a button's UP, HOVER, DOWN, DISABLED; a text
// input's ENABLED, FOCUSED, ERROR...). The states are texts (see ButtonState,
// ToggleButtonState, TextInputState), so skins serve any control's states.
//
// The implementing class is an EventDispatcher (every control is) and dispatches
// STATE_CHANGE after currentState() changes; skins redraw then.
class IStateContext {
public:
    inline static const QString STATE_CHANGE = QStringLiteral("stateChange");

    virtual ~IStateContext() = default;
    virtual QString currentState() const = 0;
};

} // namespace kit
