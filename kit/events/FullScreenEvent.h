/*
 * Carries the two full-screen flags from the dispatching code to listeners. They are set at
 * construction and have no setters.
 */
#pragma once

#include "kit/events/Event.h"

namespace kit {

// The stage's window entered or left full-screen mode; interactive: whether keyboard
// input works there.
class FullScreenEvent : public Event {
public:
    inline static const QString FULL_SCREEN = QStringLiteral("fullScreen");

    FullScreenEvent(QString type, bool bubbles = false, bool cancelable = false, bool fullScreen = false,
                    bool interactive = false)
        : Event(std::move(type), bubbles, cancelable), _fullScreen(fullScreen), _interactive(interactive)
    {
    }
    bool fullScreen() const { return _fullScreen; }
    bool interactive() const { return _interactive; }
    std::unique_ptr<Event> clone() const override
    {
        // Unlike events whose constructor fixes the flags, this one takes bubbles and cancelable
        // from the caller, so both must be passed on or the copy would fall back to false.
        return std::make_unique<FullScreenEvent>(type(), bubbles(), cancelable(), _fullScreen, _interactive);
    }

private:
    bool _fullScreen;
    bool _interactive;
};

} // namespace kit
