/*
 * Holds the request's body and method rules and runs it through HttpClient, then reports the
 * outcome to the handlers.
 */
#include "platform/HttpRequest.h"

#include "platform/HttpClient.h"
#include "platform/Storage.h"

namespace platform {

HttpRequest::HttpRequest(QString url) : url(std::move(url)) {}

// An empty list still sets a body, of zero bytes, so the request counts as having one.
void HttpRequest::setBody(std::vector<QByteArray> pieces)
{
    body = pieces.empty() ? QByteArray() : std::move(pieces.front());
    if (!pieces.empty())
        pieces.erase(pieces.begin());
    bodyContinued = std::move(pieces);
}

qint64 HttpRequest::bodySize() const
{
    // Continued pieces count only behind a first one, as when sending.
    if (!body)
        return 0;
    qint64 size = body->size();
    for (const QByteArray& piece : bodyContinued)
        size += piece.size();
    return size;
}

QByteArray HttpRequest::effectiveMethod() const
{
    // Even an explicit "GET" becomes POST once a body is set.
    if (method.isEmpty() || method == "GET")
        return body ? QByteArray("POST") : QByteArray("GET");
    return method;
}

qint64 HttpRequest::settingMaxReplyBytes()
{
    // 64 GiB is far beyond any reply the program expects, and keeps the product within its type.
    return qint64(Settings::intValue(QStringLiteral("http_max_reply_mb"), 512, 1, 64 << 10)) << 20;
}

// The returned reference is to _response, which the next send() overwrites.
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
