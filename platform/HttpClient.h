#pragma once

#include "platform/HttpResponse.h"

#include <QByteArray>
#include <optional>

namespace platform {

class HttpRequest;
class HttpUrl;

// The synchronous HTTP/1.1 client over POSIX sockets and Mbed TLS. One connection per
// request ("Connection: close"). Callers normally use HttpRequest::send().
class HttpClient {
public:
    // Performs the request and returns what came back. Runs the request's onStatus,
    // onHeaders and onProgress handlers on the way; the outcome handlers are HttpRequest::send()'s.
    static HttpResponse execute(const HttpRequest& request);

    // The request line and headers the client writes for request to url, ending in the
    // blank line; nullopt when the method, the address's target or host, or a header could
    // not be sent safely (a line break or NUL in a value would let it forge headers).
    static std::optional<QByteArray> requestHead(const HttpRequest& request, const HttpUrl& url);
};

} // namespace platform
