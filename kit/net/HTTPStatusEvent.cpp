/*
 * Holds a reply's status and headers; clone builds a new event from the type, status and headers
 * alone.
 */
#include "kit/net/HTTPStatusEvent.h"

namespace kit {

HTTPStatusEvent::HTTPStatusEvent(QString type, int status, std::vector<URLRequestHeader> responseHeaders)
    : Event(std::move(type)), _status(status), _responseHeaders(std::move(responseHeaders))
{
}

std::unique_ptr<Event> HTTPStatusEvent::clone() const
{
    return std::make_unique<HTTPStatusEvent>(type(), _status, _responseHeaders);
}

} // namespace kit
