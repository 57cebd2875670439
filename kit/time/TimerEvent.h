#pragma once

#include "kit/events/Event.h"

namespace kit {

// Sent by a Timer at each tick ("timer") and once after its last tick ("timerComplete").
class TimerEvent : public Event {
public:
    inline static const QString TIMER = QStringLiteral("timer");
    inline static const QString TIMER_COMPLETE = QStringLiteral("timerComplete");

    explicit TimerEvent(QString type, bool bubbles = false, bool cancelable = false);
    std::unique_ptr<Event> clone() const override;
};

} // namespace kit
