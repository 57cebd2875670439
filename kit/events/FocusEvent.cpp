/*
 * Builds and copies focus events; the constructor fixes bubbles to true and leaves cancelable
 * false.
 */
#include "kit/events/FocusEvent.h"

namespace kit {

FocusEvent::FocusEvent(QString type, DisplayObject* relatedObject)
    : Event(std::move(type), true), _relatedObject(relatedObject)
{
}

std::unique_ptr<Event> FocusEvent::clone() const
{
    return std::make_unique<FocusEvent>(type(), _relatedObject);
}

} // namespace kit
