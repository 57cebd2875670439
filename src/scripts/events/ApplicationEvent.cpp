/*
 * Builds a shell event around a QVariant payload; a clone repeats the type, the payload and both
 * flags.
 */
#include "scripts/events/ApplicationEvent.h"

namespace tesmora {

ApplicationEvent::ApplicationEvent(QString type, QVariant value, bool bubbles, bool cancelable)
    : kit::Event(std::move(type), bubbles, cancelable), _value(std::move(value))
{
}

std::unique_ptr<kit::Event> ApplicationEvent::clone() const
{
    return std::make_unique<ApplicationEvent>(type(), _value, bubbles(), cancelable());
}

} // namespace tesmora
