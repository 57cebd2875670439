// The address parser on arbitrary text (addresses come from Discogs answers, feeds and
// settings), and the request head written for what it accepts. Checks, besides the
// sanitizers' own:
// - an accepted address's host is a name of [a-z0-9._-] or an IPv6 address of hexadecimal
//   digits, ":" and "."; its target starts with "/" and holds no blank, control, "#" or
//   non-ASCII byte; its port is not 0;
// - the request head has exactly the lines the client means to write, so nothing in an
//   address can add a header or end the head early;
// - the address written back from its parts parses to the same parts.
#include "platform/HttpClient.h"
#include "platform/HttpRequest.h"
#include "platform/HttpUrl.h"

#include <QList>
#include <cstdio>
#include <cstdlib>

using platform::HttpUrl;

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& detail = {})
{
    std::fprintf(stderr, "fuzz_http_url: %s %s\n", what, detail.toPercentEncoding(" :/[]").constData());
    std::abort();
}

bool isPrintable(char c)
{
    return c > 0x20 && c < 0x7f;
}

void checkHost(const QByteArray& host)
{
    if (host.isEmpty())
        fail("an empty host");
    const bool ipv6 = host.contains(':');
    for (const char c : host) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = digit || (c >= 'a' && c <= 'f');
        const bool ok = ipv6 ? hex || c == ':' || c == '.' : (c >= 'a' && c <= 'z') || digit || c == '-' || c == '.' || c == '_';
        if (!ok)
            fail("a byte in the host that has no place there:", host);
    }
}

void checkHead(const HttpUrl& url)
{
    platform::HttpRequest request;
    request.addHeader("Accept", "*/*");
    const auto head = platform::HttpClient::requestHead(request, url);
    if (!head)
        fail("no request head for an accepted address:", url.target());
    const QList<QByteArray> lines = head->split('\n');
    // Request line, Host, Accept, Connection, the blank line, and nothing after it.
    if (lines.size() != 6 || !lines.last().isEmpty())
        fail("the head has other lines than the client's own:", *head);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (!line.endsWith('\r'))
            fail("a line that does not end in CR LF:", *head);
        for (qsizetype j = 0; j + 1 < line.size(); ++j)
            if (line[j] != ' ' && !isPrintable(line[j]))
                fail("a control byte in the head:", *head);
    }
    if (lines[0] != "GET " + url.target() + " HTTP/1.1\r" || lines[1] != "Host: " + url.hostHeader() + '\r')
        fail("the request line or Host header is not the address's:", *head);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto url = HttpUrl::parse(text);
    if (!url)
        return 0;
    checkHost(url->host());
    if (url->port() == 0)
        fail("port 0");
    const QByteArray& target = url->target();
    if (!target.startsWith('/'))
        fail("a target that does not start with /:", target);
    for (const char c : target)
        if (!isPrintable(c) || c == '#')
            fail("a byte in the target that may not stand bare:", target);
    for (const char c : url->hostHeader())
        if (!isPrintable(c))
            fail("a control byte in the Host header:", url->hostHeader());
    checkHead(*url);

    const QString again = (url->isHttps() ? QStringLiteral("https://") : QStringLiteral("http://")) +
                          QString::fromLatin1(url->hostHeader() + url->target());
    const auto reparsed = HttpUrl::parse(again);
    if (!reparsed || reparsed->isHttps() != url->isHttps() || reparsed->host() != url->host() ||
        reparsed->port() != url->port() || reparsed->target() != url->target())
        fail("the address written back from its parts reads differently:", again.toUtf8());
    return 0;
}
