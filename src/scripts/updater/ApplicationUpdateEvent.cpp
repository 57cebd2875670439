/*
 * Carries the updater's payload through dispatch; clone() copies type, value and flags, so a
 * listener handed the copy reads the same payload.
 */
#include "scripts/updater/ApplicationUpdateEvent.h"

namespace tesmora {

ApplicationUpdateEvent::ApplicationUpdateEvent(QString type, QVariant value, bool bubbles, bool cancelable)
    : kit::Event(std::move(type), bubbles, cancelable), _value(std::move(value))
{
}

std::unique_ptr<kit::Event> ApplicationUpdateEvent::clone() const
{
    return std::make_unique<ApplicationUpdateEvent>(type(), _value, bubbles(), cancelable());
}

} // namespace tesmora
