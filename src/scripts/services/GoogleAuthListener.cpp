#include "scripts/services/GoogleAuthListener.h"

#include "platform/HttpCancelToken.h"
#include "platform/TcpLineReader.h"
#include "platform/TcpListener.h"
#include "platform/TcpSocket.h"
#include "platform/Trace.h"
#include "scripts/services/GoogleAuthProtocol.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace tesmora {
namespace {

using ListenerClock = std::chrono::steady_clock;

constexpr int kWriteTimeoutMs = 10000;
// How long the browser may take to read the answer and close its side.
constexpr int kDrainTimeoutMs = 1000;
constexpr qsizetype kDrainBytes = 64 * 1024;

// One connection being served without blocking the others: first its request line, then,
// once the 404 answer went out, what the peer still sends until it closes.
struct ListenerConnection {
    std::unique_ptr<platform::TcpSocket> socket;
    platform::TcpLineReader lines{GoogleAuthListener::MAX_LINE_BYTES};
    ListenerClock::time_point deadline;
    bool draining = false;
    qsizetype drained = 0;
};

void dropConnection(const QString& why)
{
    platform::trace(QStringLiteral("Sign-in listener dropped a connection: ") + why);
}

int millisecondsUntil(ListenerClock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ListenerClock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
}

} // namespace

std::optional<QString> GoogleAuthListener::codeOf(const QByteArray& bytes, const QString& state)
{
    const QString line = QString::fromUtf8(bytes);
    std::optional<QString> code = GoogleAuthProtocol::extractCodeFromRequest(line);
    if (code)
        platform::registerSecret(*code);
    platform::trace(QStringLiteral("Received: ") + GoogleAuthProtocol::withoutQuery(line));

    // Only the browser that was sent to Google by this attempt knows its state; any
    // other program or page that reaches the port gets nowhere.
    if (!bytes.isValidUtf8() || GoogleAuthProtocol::queryParameter(line, QStringLiteral("state")) != state)
        code.reset();
    return code;
}

std::optional<QString> GoogleAuthListener::handleRequest(platform::TcpSocket& connection, const QString& state,
                                                         int readTimeoutMs)
{
    const std::optional<QString> code = codeOf(connection.readLine(MAX_LINE_BYTES, readTimeoutMs), state);
    connection.writeAll(code ? GoogleAuthProtocol::SUCCESS_ANSWER : GoogleAuthProtocol::NOT_FOUND_ANSWER,
                        kWriteTimeoutMs);
    connection.finishAndDrain(kDrainTimeoutMs);
    return code;
}

GoogleAuthListener::Outcome GoogleAuthListener::serve(platform::TcpListener& listener, const QString& state,
                                                      int readTimeoutMs, const platform::HttpCancelToken* cancel)
{
    std::vector<ListenerConnection> open;
    bool failed = false;

    // Reads what a connection has; true when it is done with (closed, refused, answered
    // and drained). A callback of this attempt ends serving with its code.
    std::optional<QString> found;
    const auto service = [&](ListenerConnection& c) -> bool {
        char buffer[4096];
        for (;;) {
            qsizetype n = 0;
            try {
                n = c.socket->tryRead(buffer, sizeof buffer);
            } catch (const platform::TcpSocket::Error& e) {
                if (!c.draining)
                    dropConnection(e.message());
                return true;
            }
            if (n < 0)
                return false; // nothing more for now
            if (n == 0) {
                if (!c.draining)
                    dropConnection(QStringLiteral("closed before a whole line"));
                return true;
            }
            if (c.draining) {
                c.drained += n;
                if (c.drained > kDrainBytes)
                    return true;
                continue;
            }
            const platform::TcpLineReader::State read = c.lines.feed(buffer, n);
            if (read == platform::TcpLineReader::State::TooLong) {
                dropConnection(QStringLiteral("the line is too long"));
                return true;
            }
            if (read != platform::TcpLineReader::State::Line)
                continue;
            found = codeOf(*c.lines.takeLine(), state);
            try {
                if (found) {
                    // The browser's page: it may wait for the answer's end, as before.
                    c.socket->writeAll(GoogleAuthProtocol::SUCCESS_ANSWER, kWriteTimeoutMs);
                    c.socket->finishAndDrain(kDrainTimeoutMs);
                    return true;
                }
                // The answer fits in the socket's buffer: a peer that does not read it
                // cannot stall the others.
                const QByteArray answer = GoogleAuthProtocol::NOT_FOUND_ANSWER;
                if (c.socket->tryWrite(answer.constData(), answer.size()) != answer.size()) {
                    dropConnection(QStringLiteral("the answer could not be sent"));
                    return true;
                }
            } catch (const platform::TcpSocket::Error& e) {
                dropConnection(e.message());
                return true;
            }
            c.socket->finishSending();
            c.draining = true;
            c.deadline = ListenerClock::now() + std::chrono::milliseconds(kDrainTimeoutMs);
        }
    };

    while (!found && listener.isListening()) {
        std::vector<const platform::TcpSocket*> sockets;
        ListenerClock::time_point next = ListenerClock::time_point::max();
        for (const ListenerConnection& c : open) {
            sockets.push_back(c.socket.get());
            next = std::min(next, c.deadline);
        }
        const int timeout = open.empty() ? -1 : millisecondsUntil(next);
        const std::optional<platform::TcpListener::Activity> activity =
            listener.waitForActivity(sockets, timeout, cancel);
        if (!activity) {
            failed = true;
            break;
        }
        if (!listener.isListening() || (cancel && cancel->cancelled()))
            break;

        // Waiting requests first, so that a flood of new connections cannot push out one
        // whose line is already there.
        std::vector<bool> done(open.size(), false);
        for (size_t i = 0; i < open.size() && !found; ++i)
            done[i] = (activity->readable[i] && service(open[i]));
        for (size_t i = 0; i < open.size() && !found; ++i) {
            if (!done[i] && ListenerClock::now() >= open[i].deadline) {
                if (!open[i].draining)
                    dropConnection(QStringLiteral("no whole line in time"));
                done[i] = true;
            }
        }
        size_t kept = 0;
        for (size_t i = 0; i < open.size(); ++i) {
            if (done[i])
                continue;
            if (kept != i)
                open[kept] = std::move(open[i]);
            ++kept;
        }
        open.resize(kept);

        while (!found && activity->connectionWaiting) {
            std::unique_ptr<platform::TcpSocket> socket = listener.tryAccept(cancel, &failed);
            if (!socket)
                break;
            ListenerConnection c;
            c.socket = std::move(socket);
            c.deadline = ListenerClock::now() + std::chrono::milliseconds(readTimeoutMs);
            // A browser sends its line at once: take it before accepting more.
            if (service(c))
                continue;
            if (int(open.size()) >= MAX_CONNECTIONS) {
                // One that was answered already gives way first; else the one that has held
                // its slot longest without a whole line, whether it sent bytes or not (open
                // is in the order of acceptance). Sparing a peer for a partial line would let
                // a local program that sends "GET /x" on every slot push out the browser,
                // which may connect before it has its line ready.
                auto victim = std::find_if(open.begin(), open.end(),
                                           [](const ListenerConnection& o) { return o.draining; });
                if (victim == open.end()) {
                    victim = open.begin();
                    dropConnection(QStringLiteral("too many connections at once"));
                }
                open.erase(victim);
            }
            open.push_back(std::move(c));
        }
        if (failed)
            break;
    }
    if (found) {
        listener.close();
        return {std::move(found), {}};
    }
    // Nothing more comes once the listener is closed; anything else is a failure.
    const bool closed = !listener.isListening() || (cancel && cancel->cancelled());
    const QString why = listener.errorString();
    listener.close();
    return {std::nullopt, closed ? QString() : QStringLiteral("The sign-in listener failed: ") + why};
}

} // namespace tesmora
