#include "platform/HttpRequest.h"

#include "platform/HttpClient.h"

namespace platform {

HttpRequest::HttpRequest(QString url) : url(std::move(url)) {}

QByteArray HttpRequest::effectiveMethod() const
{
    if (method.isEmpty() || method == "GET")
        return body ? QByteArray("POST") : QByteArray("GET");
    return method;
}

const HttpResponse& HttpRequest::send()
{
    _response = HttpClient::execute(*this);
    if (_response.ok()) {
        if (onBytes)
            onBytes(_response.body);
        if (onData)
            onData(_response.text());
    } else if (onError) {
        onError(_response.errorMessage);
    }
    return _response;
}

} // namespace platform
