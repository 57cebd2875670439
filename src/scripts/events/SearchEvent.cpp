/*
 * Carries a search text and its scope exactly as given, with no trimming or checking here; a clone
 * repeats both.
 */
#include "scripts/events/SearchEvent.h"

namespace tesmora {

SearchEvent::SearchEvent(QString type, QString value, QString searchType, bool bubbles, bool cancelable)
    : kit::Event(std::move(type), bubbles, cancelable), _value(std::move(value)), _searchType(std::move(searchType))
{
}

std::unique_ptr<kit::Event> SearchEvent::clone() const
{
    return std::make_unique<SearchEvent>(type(), _value, _searchType, bubbles(), cancelable());
}

} // namespace tesmora
