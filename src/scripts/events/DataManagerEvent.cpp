/*
 * Builds the store's announcements and their copies; a clone repeats type, index and flags but
 * shares the entry instead of copying it.
 */
#include "scripts/events/DataManagerEvent.h"

namespace tesmora {

DataManagerEvent::DataManagerEvent(QString type, std::shared_ptr<TesmoraItem> value, int index, bool bubbles,
                                   bool cancelable)
    : kit::Event(std::move(type), bubbles, cancelable), _value(std::move(value)), _index(index)
{
}

std::unique_ptr<kit::Event> DataManagerEvent::clone() const
{
    return std::make_unique<DataManagerEvent>(type(), _value, _index, bubbles(), cancelable());
}

} // namespace tesmora
