#pragma once

#include <QString>

namespace kit {

// The states of a push button (IStateContext::currentState()).
struct ButtonState {
    inline static const QString UP = QStringLiteral("up");
    inline static const QString HOVER = QStringLiteral("hover"); // the pointer is over it
    inline static const QString DOWN = QStringLiteral("down");   // pressed
    inline static const QString DISABLED = QStringLiteral("disabled");
};

} // namespace kit
