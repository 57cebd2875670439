#include "platform/HttpUrl.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace platform {
namespace {

bool isHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What an IPv6 address between brackets is written with (an IPv4 tail included). The
// address check below reads only up to a NUL; everything kept must have passed it.
bool isAddressChar(char c)
{
    return isHexDigit(c) || c == ':' || c == '.';
}

// Characters that may stand bare in a path or query (RFC 3986 pchar, "/" and "?").
bool mayStandBare(unsigned char c)
{
    if (c >= 0x80 || c <= 0x20 || c == 0x7f)
        return false;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '#':
        return false;
    default:
        return true;
    }
}

QByteArray encodeTarget(const QByteArray& raw)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(raw.size() + 1);
    if (!raw.startsWith('/'))
        out.append('/');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        const bool escape = c == '%' && i + 2 < raw.size() && isHexDigit(raw[i + 1]) && isHexDigit(raw[i + 2]);
        if (mayStandBare(c) && (c != '%' || escape)) {
            out.append(static_cast<char>(c));
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    return out;
}

std::optional<quint16> parsePort(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

} // namespace

std::optional<HttpUrl> HttpUrl::parse(const QString& url)
{
    QByteArray bytes = url.trimmed().toUtf8();
    HttpUrl result;
    const qsizetype schemeEnd = bytes.indexOf("://");
    if (schemeEnd <= 0)
        return std::nullopt;
    const QByteArray scheme = bytes.left(schemeEnd).toLower();
    if (scheme == "https")
        result._https = true;
    else if (scheme != "http")
        return std::nullopt;
    bytes = bytes.mid(schemeEnd + 3);
    if (const qsizetype hash = bytes.indexOf('#'); hash >= 0)
        bytes.truncate(hash);

    qsizetype authorityEnd = bytes.size();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '/' || bytes[i] == '?') {
            authorityEnd = i;
            break;
        }
    }
    const QByteArray authority = bytes.left(authorityEnd);
    if (authority.contains('@')) // user information is never sent; refuse rather than guess
        return std::nullopt;

    QByteArray portText;
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        if (close < 0)
            return std::nullopt;
        result._host = authority.mid(1, close - 1).toLower();
        if (!std::all_of(result._host.cbegin(), result._host.cend(), isAddressChar))
            return std::nullopt;
        in6_addr probe{};
        if (::inet_pton(AF_INET6, result._host.constData(), &probe) != 1)
            return std::nullopt;
        const QByteArray rest = authority.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return std::nullopt;
            portText = rest.mid(1);
            if (portText.isEmpty())
                portText = "x";
        }
    } else {
        const qsizetype colon = authority.lastIndexOf(':');
        result._host = (colon >= 0 ? authority.left(colon) : authority).toLower();
        if (colon >= 0)
            portText = authority.mid(colon + 1);
        if (result._host.isEmpty() || result._host.startsWith('.') || result._host.startsWith('-'))
            return std::nullopt;
        for (char c : result._host)
            if (!isHostChar(c))
                return std::nullopt;
    }
    if (result._host.isEmpty())
        return std::nullopt;
    if (portText.isEmpty()) {
        result._port = result._https ? 443 : 80;
    } else {
        const auto port = parsePort(portText);
        if (!port)
            return std::nullopt;
        result._port = *port;
    }
    result._target = encodeTarget(bytes.mid(authorityEnd));
    return result;
}

bool HttpUrl::isIpLiteral() const
{
    in6_addr v6{};
    in_addr v4{};
    return ::inet_pton(AF_INET6, _host.constData(), &v6) == 1 || ::inet_pton(AF_INET, _host.constData(), &v4) == 1;
}

QByteArray HttpUrl::hostHeader() const
{
    QByteArray header = _host.contains(':') ? '[' + _host + ']' : _host;
    if (_port != (_https ? 443 : 80))
        header += ':' + QByteArray::number(_port);
    return header;
}

QString HttpUrl::authority() const
{
    const QByteArray host = _host.contains(':') ? '[' + _host + ']' : _host;
    return QString::fromLatin1(host) + QLatin1Char(':') + QString::number(_port);
}

} // namespace platform
