#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// An http or https address split into what a request needs. The target (path and
// query) is kept as bytes ready for the request line: spaces, control characters,
// non-ASCII bytes and the characters a URL may not carry bare are percent-encoded,
// existing escapes are kept. A fragment is dropped.
class HttpUrl {
public:
    // Nullopt for anything that is not a usable http/https address (other schemes,
    // user information, a bad port, a malformed host).
    static std::optional<HttpUrl> parse(const QString& url);

    bool isHttps() const { return _https; }
    // Without brackets for IPv6 ("::1"), lower-cased.
    const QByteArray& host() const { return _host; }
    quint16 port() const { return _port; }
    // Path and query as sent on the request line ("/a/b?x=1"); never empty.
    const QByteArray& target() const { return _target; }
    // The value of the Host header: the host (bracketed for IPv6) and the port unless it is the default.
    QByteArray hostHeader() const;
    // "host:port", safe for messages: no path, no query.
    QString authority() const;
    bool isIpLiteral() const;

private:
    bool _https = false;
    QByteArray _host;
    quint16 _port = 0;
    QByteArray _target;
};

} // namespace platform
