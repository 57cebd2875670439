#include "platform/HttpClient.h"

#include "platform/HttpReplyParser.h"
#include "platform/HttpRequest.h"
#include "platform/HttpTlsStream.h"
#include "platform/HttpTrustStore.h"
#include "platform/HttpUrl.h"
#include "platform/Storage.h"
#include "platform/TcpSocket.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype kReadBuffer = 256 * 1024;
constexpr qsizetype kDirectRead = 4 * 1024 * 1024;
constexpr qsizetype kJoinBodyBelow = 64 * 1024; // smaller bodies go out in the same write as the head

bool isToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c));
        if (!ok)
            return false;
    }
    return true;
}

bool isSafeValue(const QByteArray& value)
{
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// The request target and the Host value come from an address: HttpUrl escapes or refuses
// every blank and control byte, and this keeps any that slipped through out of the head.
bool isVisible(const QByteArray& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    return true;
}

// Headers the client writes itself: framing and connection handling are not the caller's.
bool isOwnHeader(const QByteArray& name)
{
    for (const char* own : {"Host", "Connection", "Content-Length", "Transfer-Encoding"})
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Plain or TLS, behind one pair of calls.
class Connection {
public:
    explicit Connection(std::unique_ptr<TcpSocket> socket) : _plain(std::move(socket)) {}
    explicit Connection(std::unique_ptr<HttpTlsStream> tls) : _tls(std::move(tls)) {}

    qsizetype readSome(char* buffer, qsizetype size, int timeoutMs)
    {
        return _tls ? _tls->readSome(buffer, size, timeoutMs) : _plain->readSome(buffer, size, timeoutMs);
    }
    void writeAll(const char* data, qsizetype size, int timeoutMs)
    {
        _tls ? _tls->writeAll(data, size, timeoutMs) : _plain->writeAll(data, size, timeoutMs);
    }
    TcpSocket& socket() { return _tls ? _tls->socket() : *_plain; }

private:
    std::unique_ptr<TcpSocket> _plain;
    std::unique_ptr<HttpTlsStream> _tls;
};

enum class Phase { Connecting, Sending, Receiving };

struct Limits {
    int readTimeoutMs;
    qint64 maxBody;
    // The lowest rate of a transfer: at least leastBytes in every window of windowMs.
    qint64 leastBytes;
    int windowMs;
};

Limits limitsFor(const HttpRequest& request)
{
    Limits limits{request.readTimeoutMs, request.maxReplyBytes, 0, 0};
    // A day's wait is far beyond any reply the program expects, and keeps the product
    // within its type.
    if (limits.readTimeoutMs <= 0)
        limits.readTimeoutMs = Settings::intValue(QStringLiteral("http_read_timeout"), 30, 1, 24 * 3600) * 1000;
    if (limits.maxBody <= 0)
        limits.maxBody = HttpRequest::settingMaxReplyBytes();
    // 256 bytes a second over a minute: a poor mobile line moves some KiB a second, a
    // large download on it still arrives, while a peer that trickles a byte at a time is
    // stopped within the minute instead of reading for days.
    const int windowSeconds = Settings::intValue(QStringLiteral("http_rate_window"), 60, 1, 3600);
    limits.windowMs = windowSeconds * 1000;
    limits.leastBytes = qint64(Settings::intValue(QStringLiteral("http_min_rate"), 256, 1, 1 << 20)) * windowSeconds;
    return limits;
}

int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

Connection open(const HttpUrl& url, const HttpRequest& request)
{
    // The roots first: a bundle that cannot be used fails the request as what it is, before
    // anything goes out (throws HttpTrustStore::Unreadable). Reading it is no part of the
    // time to connect, which starts after.
    std::optional<HttpTrustStore::Roots> roots;
    if (url.isHttps())
        roots = HttpTrustStore::roots(HttpTrustStore::bundlePath());
    const auto deadline = Clock::now() + std::chrono::milliseconds(request.connectTimeoutMs);
    auto socket = TcpSocket::connectTo(url.host(), url.port(), request.connectTimeoutMs, request.cancelToken.get());
    if (!roots)
        return Connection(std::move(socket));
    auto tls = std::make_unique<HttpTlsStream>(std::move(socket), url.host(), url.port(), *roots);
    try {
        tls->handshake(msUntil(deadline));
    } catch (const HttpTlsStream::Error& e) {
        // A resumption the peer could not complete: once more, with a full handshake.
        if (e.verification() || !tls->offeredSession())
            throw;
        tls.reset();
        socket = TcpSocket::connectTo(url.host(), url.port(), msUntil(deadline), request.cancelToken.get());
        tls = std::make_unique<HttpTlsStream>(std::move(socket), url.host(), url.port(), *roots);
        tls->handshake(msUntil(deadline));
    }
    return Connection(std::move(tls));
}

HttpResponse failed(HttpErrorKind kind, QString message)
{
    HttpResponse response;
    response.error = kind;
    response.errorMessage = std::move(message);
    return response;
}

HttpResponse receive(Connection& connection, const HttpRequest& request, const HttpUrl& url, const Limits& limits)
{
    const bool head = request.effectiveMethod() == "HEAD";
    HttpReplyParser parser(limits.maxBody, !head);
    if (request.bodySink)
        parser.setBodySink(request.bodySink);
    // Not zeroed: only what a read wrote is looked at, and a short request has no use for
    // 256 KiB of cleared memory.
    const std::unique_ptr<char[]> buffer(new char[kReadBuffer]);
    bool statusReported = false;
    while (!parser.done()) {
        qsizetype space = 0;
        char* into = parser.bodySpace(space);
        qsizetype n;
        if (into && space >= kReadBuffer / 4) {
            // A long body of known length is received straight into its place.
            n = connection.readSome(into, std::min(space, kDirectRead), limits.readTimeoutMs);
            if (n > 0)
                parser.bodyWritten(n);
        } else {
            n = connection.readSome(buffer.get(), kReadBuffer, limits.readTimeoutMs);
            if (n > 0 && !parser.feed(buffer.get(), n))
                break;
        }
        if (n == 0 && !parser.finish())
            break;
        if (!parser.headersComplete())
            continue;
        if (!statusReported) {
            statusReported = true;
            if (request.onStatus)
                request.onStatus(parser.status());
            if (request.onHeaders)
                request.onHeaders(parser.status(), parser.headers());
        }
        if (request.onProgress && !head)
            request.onProgress(parser.bodyBytes(), parser.contentLength());
    }
    if (parser.failure() == HttpReplyParser::Failure::SinkRefused)
        return failed(HttpErrorKind::Cancelled, QStringLiteral("Request cancelled: the body was not taken"));
    if (parser.failure() == HttpReplyParser::Failure::TooLarge)
        return failed(HttpErrorKind::TooLarge,
                      QStringLiteral("The reply from %1 is too large: %2").arg(url.authority(), parser.error()));
    if (!parser.done())
        return failed(HttpErrorKind::Protocol,
                      QStringLiteral("Invalid reply from %1: %2").arg(url.authority(), parser.error()));

    HttpResponse response;
    response.status = parser.status();
    response.headers = parser.headers();
    response.body = parser.takeBody();
    if (response.status < 200 || response.status > 399) {
        response.error = HttpErrorKind::HttpStatus;
        response.errorMessage = QStringLiteral("Http Error #") + QString::number(response.status);
    }
    return response;
}

// The head and the body's pieces: small ones are gathered into one write with what comes
// before them, large ones go out from where they are.
void sendBody(Connection& connection, QByteArray& pending, const HttpRequest& request, int timeoutMs)
{
    const auto add = [&](const QByteArray& piece) {
        if (piece.size() < kJoinBodyBelow) {
            pending.append(piece);
            return;
        }
        connection.writeAll(pending.constData(), pending.size(), timeoutMs);
        pending.clear();
        connection.writeAll(piece.constData(), piece.size(), timeoutMs);
    };
    if (request.body) {
        add(*request.body);
        for (const QByteArray& piece : request.bodyContinued)
            add(piece);
    }
    if (!pending.isEmpty())
        connection.writeAll(pending.constData(), pending.size(), timeoutMs);
}

HttpResponse socketFailure(const TcpSocket::Error& e, Phase phase, const HttpUrl& url)
{
    const QString where = url.authority();
    switch (e.failure()) {
    case TcpSocket::Failure::Cancelled:
        return failed(HttpErrorKind::Cancelled, QStringLiteral("Request cancelled"));
    case TcpSocket::Failure::Timeout:
        return failed(HttpErrorKind::Timeout, phase == Phase::Connecting
                                                  ? QStringLiteral("Timed out connecting to ") + where
                                                  : QStringLiteral("Timed out waiting for ") + where);
    case TcpSocket::Failure::TooSlow:
        return failed(HttpErrorKind::TooSlow, phase == Phase::Sending
                                                  ? QStringLiteral("Sending to %1 went too slowly: %2").arg(where, e.message())
                                                  : QStringLiteral("The reply from %1 came too slowly: %2").arg(where, e.message()));
    default:
        return failed(HttpErrorKind::Network, phase == Phase::Connecting
                                                  ? QStringLiteral("Cannot connect to %1: %2").arg(where, e.message())
                                                  : QStringLiteral("Connection to %1 failed: %2").arg(where, e.message()));
    }
}

} // namespace

std::optional<QByteArray> HttpClient::requestHead(const HttpRequest& request, const HttpUrl& url)
{
    const QByteArray method = request.effectiveMethod();
    if (!isToken(method) || !isVisible(url.target()) || !isVisible(url.hostHeader()))
        return std::nullopt;
    QByteArray head = method + ' ' + url.target() + " HTTP/1.1\r\nHost: " + url.hostHeader() + "\r\n";
    for (const HttpHeader& h : request.headers) {
        if (!isToken(h.name) || !isSafeValue(h.value))
            return std::nullopt;
        if (!isOwnHeader(h.name))
            head += h.name + ": " + h.value + "\r\n";
    }
    const bool mayCarryBody = method == "POST" || method == "PUT" || method == "PATCH";
    if (request.body || mayCarryBody)
        head += "Content-Length: " + QByteArray::number(request.bodySize()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

HttpResponse HttpClient::execute(const HttpRequest& request)
{
    const auto url = HttpUrl::parse(request.url);
    if (!url)
        return failed(HttpErrorKind::InvalidRequest, QStringLiteral("Invalid URL"));
    std::optional<QByteArray> head = requestHead(request, *url);
    if (!head)
        return failed(HttpErrorKind::InvalidRequest, QStringLiteral("Invalid request method or header"));
    const Limits limits = limitsFor(request);

    Phase phase = Phase::Connecting;
    try {
        Connection connection = open(*url, request);
        phase = Phase::Sending;
        connection.socket().requireRate(limits.leastBytes, limits.windowMs);
        sendBody(connection, *head, request, limits.readTimeoutMs);
        phase = Phase::Receiving;
        // The peer may think before it answers: the count starts again with its first byte.
        connection.socket().requireRate(limits.leastBytes, limits.windowMs);
        return receive(connection, request, *url, limits);
    } catch (const TcpSocket::Error& e) {
        return socketFailure(e, phase, *url);
    } catch (const HttpTlsStream::Error& e) {
        return failed(e.verification() ? HttpErrorKind::TlsVerification : HttpErrorKind::Tls,
                      e.message() + QStringLiteral(" (") + url->authority() + QLatin1Char(')'));
    } catch (const HttpTrustStore::Unreadable& e) {
        return failed(HttpErrorKind::TrustStore, e.sentence());
    }
}

} // namespace platform
