// The sign-in listener's handling of one connection, on arbitrary bytes from the
// connecting side (any local program can connect), over a socket pair. Checks, besides
// the sanitizers' own:
// - a code comes back exactly when the first line is valid UTF-8, "GET /callback?...",
//   and its query's first "state" parameter is this attempt's state byte for byte; the
//   code is then the query's first "code" parameter (a reading of the query written
//   here, apart from the one under test);
// - the success page goes out with a code and the 404 answer without one;
// - the code holds no "&" or blank, so it cannot carry a parameter into the token
//   request's form; the line as traced holds no control character.
#include "platform/TcpSocket.h"
#include "platform/Trace.h"
#include "scripts/services/GoogleAuthListener.h"
#include "scripts/services/GoogleAuthProtocol.h"

#include <QList>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using tesmora::GoogleAuthListener;
using tesmora::GoogleAuthProtocol;

namespace {

// A state as the sign-in makes them: 43 URL-safe characters.
const QByteArray kState = "4kE0cQf2nT3-_yVb8wL1pR6sJ9mA7dH5gX0uZ2iO3eK";

[[noreturn]] void fail(const char* what, const QByteArray& line = {})
{
    std::fprintf(stderr, "fuzz_signin_callback: %s [%s]\n", what, line.toPercentEncoding(" /?&=").constData());
    std::abort();
}

std::optional<QByteArray> firstParameter(const QByteArray& query, const QByteArray& name)
{
    for (const QByteArray& part : query.split('&'))
        if (part.startsWith(name + '='))
            return part.mid(name.size() + 1);
    return std::nullopt;
}

// The code this line should yield for kState, read independently of the listener.
std::optional<QByteArray> expectedCode(const QByteArray& line)
{
    static const QByteArray start = "GET /callback?";
    if (!line.isValidUtf8() || !line.startsWith(start))
        return std::nullopt;
    QByteArray query = line.mid(start.size());
    if (const qsizetype blank = query.indexOf(' '); blank >= 0)
        query.truncate(blank);
    if (firstParameter(query, "state") != kState)
        return std::nullopt;
    return firstParameter(query, "code");
}

QByteArray readAll(int fd)
{
    QByteArray all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return all;
        all.append(buffer, n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::setTraceSink([](const QString&) {});
    if (size > 32 * 1024) // more than a socket pair buffers before the listener reads
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // What the listener reads: the first line, without "\n" and one "\r" before it.
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    const std::optional<QByteArray> expected = end >= 0 ? expectedCode(line) : std::nullopt;
    // Whether the line is surely within the listener's limit (its edge is the reader's own test).
    const bool fits = line.size() + 1 < GoogleAuthListener::MAX_LINE_BYTES;

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        fail("no socket pair");
    if (::send(pair[0], bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())
        fail("the request did not fit into the socket pair");
    ::shutdown(pair[0], SHUT_WR);

    std::optional<QString> code;
    {
        platform::TcpSocket connection(pair[1]);
        try {
            code = GoogleAuthListener::handleRequest(connection, QString::fromLatin1(kState), 1000);
        } catch (const platform::TcpSocket::Error&) {
            if (expected && fits)
                fail("a callback with this attempt's state was dropped:", line);
            ::close(pair[0]);
            platform::forgetSecrets();
            return 0;
        }
    }
    const QByteArray answer = readAll(pair[0]);
    ::close(pair[0]);

    if (code.has_value() != expected.has_value() || (code && code->toUtf8() != *expected))
        fail(code ? "a code for a line that brings none or another:" : "no code for a callback that brings one:", line);
    if (answer != (code ? GoogleAuthProtocol::SUCCESS_ANSWER : GoogleAuthProtocol::NOT_FOUND_ANSWER))
        fail("the answer does not match the outcome:", line);
    if (code && (code->contains(QLatin1Char('&')) || code->contains(QLatin1Char(' '))))
        fail("a code that carries a separator:", line);

    const QString text = QString::fromUtf8(line);
    if (GoogleAuthProtocol::extractCodeFromRequest(text) != GoogleAuthProtocol::queryParameter(text, QStringLiteral("code")))
        fail("the code is not the code parameter:", line);
    for (const QChar c : GoogleAuthProtocol::withoutQuery(text))
        if (c.category() == QChar::Other_Control)
            fail("a control character in the traced line:", line);
    platform::forgetSecrets();
    return 0;
}
