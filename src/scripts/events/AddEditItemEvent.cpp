/*
 * Carries an entry to the add/edit form; a clone is a new event pointing to the same KestoItem, so
 * both see its edits.
 */
#include "scripts/events/AddEditItemEvent.h"

#include "scripts/vos/KestoItem.h"

namespace tesmora {

AddEditItemEvent::AddEditItemEvent(QString type, std::shared_ptr<KestoItem> value, bool bubbles, bool cancelable)
    : kit::Event(std::move(type), bubbles, cancelable), _value(std::move(value))
{
}

std::unique_ptr<kit::Event> AddEditItemEvent::clone() const
{
    return std::make_unique<AddEditItemEvent>(type(), _value, bubbles(), cancelable());
}

} // namespace tesmora
