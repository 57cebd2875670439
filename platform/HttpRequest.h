#pragma once

#include "platform/HttpCancelToken.h"
#include "platform/HttpHeader.h"
#include "platform/HttpResponse.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// One synchronous HTTP/1.1 request: fill it in, set the handlers you need, call send().
// send() blocks the calling thread until the whole reply is in (or the request failed)
// and runs the handlers on that thread before it returns:
//
//     HttpRequest request(tokenUrl);
//     request.addHeader("Content-Type", "application/x-www-form-urlencoded");
//     request.setBody(form);
//     request.onData = [&](const QString& text) { ... };
//     request.onError = [&](const QString& message) { ... request.response().body ... };
//     request.send();
//
// The client always sends "Host", "Connection: close" and, for a body, exactly one
// "Content-Length" of its own; those headers given by the caller are not sent. Redirects
// are not followed (3xx is success). Status outside 200–399 fails with "Http Error #"
// and the status, the body still readable in response().
class HttpRequest {
public:
    explicit HttpRequest(QString url = {});

    QString url;
    // "GET", "POST", "HEAD", "PUT", "PATCH", "DELETE", ... Empty, or "GET" with a body: POST
    // when a body is set, GET otherwise.
    QByteArray method;
    // Sent in this order; a header never replaces an earlier one of the same name.
    HttpHeaders headers;
    std::optional<QByteArray> body;
    // The rest of the body, sent after body piece by piece as it is: a large upload goes out
    // without being copied into one array with what surrounds it. Not sent without a body.
    std::vector<QByteArray> bodyContinued;

    // Time to resolve, connect and (for https) finish the TLS handshake.
    int connectTimeoutMs = 10000;
    // Longest wait for the next bytes of the reply; 0: the "http_read_timeout" setting, in
    // seconds (default 30). Besides, the request and its reply each keep the lowest rate of
    // the "http_min_rate" setting (bytes a second, default 256) over every window of
    // "http_rate_window" seconds (default 60) from their first byte, or fail as TooSlow.
    int readTimeoutMs = 0;
    // Largest accepted reply body; 0: the "http_max_reply_mb" setting (settingMaxReplyBytes).
    qint64 maxReplyBytes = 0;
    // Cancel from another thread: send() then returns promptly with HttpErrorKind::Cancelled.
    std::shared_ptr<HttpCancelToken> cancelToken;

    // As soon as the status line is in; onHeaders right after it, with the reply's headers.
    std::function<void(int status)> onStatus;
    std::function<void(int status, const HttpHeaders& headers)> onHeaders;
    // While the body arrives: bytes so far and the announced total (-1 when unknown).
    std::function<void(qint64 received, qint64 total)> onProgress;
    // On success (status 200–399), with the body as UTF-8 text and as bytes.
    std::function<void(const QString& text)> onData;
    std::function<void(const QByteArray& bytes)> onBytes;
    // On failure, with the message of response().errorMessage.
    std::function<void(const QString& message)> onError;
    // When set, the body of a reply with status 200–399 is handed over piece by piece as
    // it arrives (on the calling thread) and never held: response().body, onData and
    // onBytes get nothing of it. Returning false stops the reply, which then fails as
    // HttpErrorKind::Cancelled. The reply cap still applies. Error pages keep their body.
    std::function<bool(const char* data, qsizetype size)> bodySink;

    void addHeader(const QByteArray& name, const QByteArray& value) { headers.push_back({name, value}); }
    void setBody(const QByteArray& bytes) { body = bytes; }
    void setBody(const QString& text) { body = text.toUtf8(); }
    // The body as consecutive pieces (body and bodyContinued).
    void setBody(std::vector<QByteArray> pieces);
    // The length of the whole body; 0 without one.
    qint64 bodySize() const;
    // The method that goes out (see method).
    QByteArray effectiveMethod() const;

    // The "http_max_reply_mb" setting in bytes (default 512 MiB): the largest reply of a
    // request that sets no bound of its own.
    static qint64 settingMaxReplyBytes();

    // Sends the request, runs the handlers and returns the response (also kept in response()).
    const HttpResponse& send();
    const HttpResponse& response() const { return _response; }

private:
    HttpResponse _response;
};

} // namespace platform
