#pragma once

#include <QString>

namespace kit {

// The states of a text input (IStateContext::currentState()).
struct TextInputState {
    inline static const QString ENABLED = QStringLiteral("enabled");
    inline static const QString DISABLED = QStringLiteral("disabled");
    inline static const QString FOCUSED = QStringLiteral("focused");
    inline static const QString ERROR = QStringLiteral("error"); // its content failed a check
};

} // namespace kit
