#pragma once

#include "kit/events/Event.h"
#include "kit/net/URLRequestHeader.h"

#include <vector>

namespace kit {

// The status line and headers of a reply, dispatched by URLLoader before its body.
class HTTPStatusEvent : public Event {
public:
    inline static const QString HTTP_STATUS = QStringLiteral("httpStatus");

    HTTPStatusEvent(QString type, int status, std::vector<URLRequestHeader> responseHeaders = {});
    int status() const { return _status; }
    const std::vector<URLRequestHeader>& responseHeaders() const { return _responseHeaders; }
    std::unique_ptr<Event> clone() const override;

private:
    int _status;
    std::vector<URLRequestHeader> _responseHeaders;
};

} // namespace kit
