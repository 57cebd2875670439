/*
 * Builds timer events and clones them with the same type and both flags.
 */
#include "kit/time/TimerEvent.h"

namespace kit {

TimerEvent::TimerEvent(QString type, bool bubbles, bool cancelable) : Event(std::move(type), bubbles, cancelable) {}

std::unique_ptr<Event> TimerEvent::clone() const
{
    return std::make_unique<TimerEvent>(type(), bubbles(), cancelable());
}

} // namespace kit
