#pragma once

#include "kit/net/URLRequestHeader.h"
#include "kit/net/URLRequestMethod.h"
#include "kit/net/URLVariables.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace platform {
class HttpRequest;
}

namespace kit {

// What a URLLoader fetches.
class URLRequest {
public:
    explicit URLRequest(QString url = {}) : url(std::move(url)) {}

    QString url;
    QString method = URLRequestMethod::GET;
    // For GET and HEAD: appended to url as its query string ("?" or "&"). For other
    // methods: the body, sent as contentType.
    URLVariables data;
    std::vector<URLRequestHeader> requestHeaders;
    QString contentType = QStringLiteral("application/x-www-form-urlencoded");
    // Largest accepted reply in bytes; 0: the platform's cap (the "http_max_reply_mb" setting).
    qint64 maxBytes = 0;
    // Longest wait for the next bytes of the reply in milliseconds; 0: the platform's
    // read time-out (the "http_read_timeout" setting).
    int idleTimeout = 0;

    // The address with the variables of a GET or HEAD as its query.
    QString effectiveUrl() const;
    // The body the variables make for other methods; empty for GET and HEAD.
    QByteArray body() const;
    bool sendsVariablesInUrl() const;
    // The request as the platform HTTP client sends it: what a URLLoader sends, for work
    // that fetches synchronously on a worker of its own. The body of a method other than
    // GET or HEAD gets contentType unless a header names one.
    platform::HttpRequest toHttpRequest() const;
};

} // namespace kit
