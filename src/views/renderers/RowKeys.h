#pragma once

#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"

#include <QString>

// The keys the cells of a grid row take while the row is the current one of the focused
// grid. The README lists them for each grid; the controls' tooltips keep their own texts.
namespace tesmora::RowKeys {

inline const QString COPY = QStringLiteral("C");
inline const QString ZOOM = QStringLiteral("Z");
inline const QString OPEN = QStringLiteral("O");

// The key pressed alone (Ctrl+C and the like stay the window's).
inline bool pressed(const kit::KeyboardEvent& event, int keyCode)
{
    return event.keyCode() == keyCode && !event.ctrlKey() && !event.altKey();
}

// The kit's code of the letter a key name stands for ("C" -> 67).
inline int codeOf(const QString& letter)
{
    return letter.size() == 1 ? letter.at(0).toUpper().unicode() : 0;
}

} // namespace tesmora::RowKeys
