// The loopback listener against real connections: what each request gets, and that only
// a callback with the attempt's state ends listening.
#include "scripts/services/GoogleAuthListener.h"

#include "platform/HttpCancelToken.h"
#include "platform/TcpListener.h"
#include "platform/TcpSocket.h"
#include "platform/Trace.h"
#include "scripts/services/GoogleAuthProtocol.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

using tesmora::GoogleAuthListener;
using tesmora::GoogleAuthProtocol;

namespace {

const QByteArray kState = "Zq3xT0k6Jd9mS2rWv8yB1nC4hF7gL5pA0eU3iO6tR9w";
const QByteArray kCode = "4%2F0AfJohXsecretCode";

QStringList listenerTraces;
void collectListenerTrace(const QString& line)
{
    listenerTraces << line;
}

struct Reply {
    QByteArray bytes;
    bool reset = false; // the connection failed rather than closed
    qint64 ms = 0;
};

// Sends request on a connection made already and reads until the server closes.
Reply askOn(platform::TcpSocket& socket, const QByteArray& request)
{
    Reply reply;
    QElapsedTimer clock;
    clock.start();
    try {
        if (!request.isEmpty())
            socket.writeAll(request, 3000);
        char buffer[4096];
        for (qsizetype n; (n = socket.readSome(buffer, sizeof buffer, 5000)) > 0;)
            reply.bytes.append(buffer, n);
    } catch (const platform::TcpSocket::Error&) {
        reply.reset = true;
    }
    reply.ms = clock.elapsed();
    return reply;
}

// One connection as a browser makes it: sends request, reads until the server closes.
Reply ask(quint16 port, const QByteArray& request)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<platform::TcpSocket> socket;
    try {
        socket = platform::TcpSocket::connectTo("127.0.0.1", port, 3000, nullptr);
    } catch (const platform::TcpSocket::Error&) {
        return {{}, true, clock.elapsed()};
    }
    Reply reply = askOn(*socket, request);
    reply.ms = clock.elapsed();
    return reply;
}

// The connections the listener let go because too many were open, counted from its
// traces (written on the serving thread).
std::atomic<int> slotDrops{0};
void countSlotDrops(const QString& line)
{
    if (line.contains(QStringLiteral("too many connections at once")))
        ++slotDrops;
}

QByteArray callback(const QByteArray& query)
{
    return "GET /callback?" + query + " HTTP/1.1\r\nHost: localhost\r\nUser-Agent: test\r\n\r\n";
}

} // namespace

TEST(GoogleAuthListener, OnlyTheAttemptsCallbackEndsListening)
{
    const QByteArray notFound = GoogleAuthProtocol::NOT_FOUND_ANSWER;
    const struct {
        const char* why;
        QByteArray request;
        QByteArray answer; // empty: closed without an answer
    } bad[] = {
        {"wrong state", callback("state=another&code=" + kCode), notFound},
        {"state only as a longer name", callback("xstate=" + kState + "&code=" + kCode), notFound},
        {"missing state", callback("code=" + kCode), notFound},
        {"the right state second", callback("state=other&state=" + kState + "&code=" + kCode), notFound},
        {"right state, no code", callback("state=" + kState + "&codex=1"), notFound},
        {"the user refused", callback("error=access_denied&state=" + kState), notFound},
        {"the site icon", "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n", notFound},
        {"a POST", "POST /callback?state=" + kState + "&code=" + kCode + " HTTP/1.1\r\n\r\n", notFound},
        {"bytes that are not UTF-8", callback("state=" + kState + "&code=\xff\xfe"), notFound},
        {"a line over 8 KiB", "GET /callback?state=" + kState + "&code=" + QByteArray(9000, 'a'), {}},
        {"a silent connection", {}, {}},
    };
    platform::TcpListener listener;
    ASSERT_TRUE(listener.listen(0));
    const quint16 port = listener.port();
    listenerTraces.clear();
    platform::setTraceSink(collectListenerTrace);

    std::vector<Reply> replies;
    Reply good;
    std::thread browser([&] {
        for (const auto& c : bad)
            replies.push_back(ask(port, c.request));
        good = ask(port, callback("state=" + kState + "&code=" + kCode + "&scope=email"));
    });
    const GoogleAuthListener::Outcome outcome = GoogleAuthListener::serve(listener, QString::fromLatin1(kState), 300);
    browser.join();
    platform::setTraceSink(nullptr);

    ASSERT_EQ(replies.size(), std::size(bad));
    for (size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(bad[i].why);
        EXPECT_EQ(replies[i].bytes, bad[i].answer);
        if (bad[i].request.isEmpty()) {
            EXPECT_GE(replies[i].ms, 250) << "closed at the read time-out, not at once";
        }
    }
    EXPECT_EQ(good.bytes, GoogleAuthProtocol::SUCCESS_ANSWER);
    EXPECT_FALSE(good.reset);
    ASSERT_TRUE(outcome.code);
    EXPECT_EQ(*outcome.code, QString::fromLatin1(kCode)) << "as received, not decoded";
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_FALSE(listener.isListening());
    EXPECT_TRUE(ask(port, callback("state=" + kState + "&code=again")).reset) << "nobody listens after success";

    for (const QString& line : std::as_const(listenerTraces)) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(kState))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("secretCode"))) << line.toStdString();
    }
    EXPECT_TRUE(std::any_of(listenerTraces.begin(), listenerTraces.end(), [](const QString& line) {
        return line.endsWith(QStringLiteral("Received: GET /callback HTTP/1.1"));
    }));
}

TEST(GoogleAuthListener, ClosingFromAnotherThreadEndsServingQuietly)
{
    platform::TcpListener listener;
    ASSERT_TRUE(listener.listen(0));
    // Closed while serving waits, not before it began.
    const int servingThread = testing_support::currentThreadId();
    std::thread closer([&] {
        EXPECT_TRUE(testing_support::waitUntilThreadBlocks(servingThread));
        listener.close();
    });
    const GoogleAuthListener::Outcome outcome = GoogleAuthListener::serve(listener, QString::fromLatin1(kState));
    closer.join();
    EXPECT_FALSE(outcome.code);
    EXPECT_TRUE(outcome.error.isEmpty()) << "a cancel is no failure";
}

// Any local program can connect to the port. Connections that stay silent, more of them
// than are served at once, and one that stops halfway through its line must not hold the
// browser's callback off until their read limit has passed.
TEST(GoogleAuthListener, SilentAndSlowConnectionsDoNotHoldTheCallbackOff)
{
    platform::TcpListener listener;
    ASSERT_TRUE(listener.listen(0, GoogleAuthListener::BACKLOG));
    const quint16 port = listener.port();
    platform::HttpCancelToken cancel;
    GoogleAuthListener::Outcome outcome;
    std::thread server([&] {
        // A read limit far beyond the wait below: only serving at once can pass.
        outcome = GoogleAuthListener::serve(listener, QString::fromLatin1(kState), 120000, &cancel);
    });

    std::vector<std::unique_ptr<platform::TcpSocket>> idle;
    for (int i = 0; i < GoogleAuthListener::MAX_CONNECTIONS + 8; ++i) {
        try {
            idle.push_back(platform::TcpSocket::connectTo("127.0.0.1", port, 5000, nullptr));
        } catch (const platform::TcpSocket::Error& e) {
            ADD_FAILURE() << "connection " << i << ": " << e.message().toStdString();
        }
    }
    std::unique_ptr<platform::TcpSocket> halfway;
    try {
        halfway = platform::TcpSocket::connectTo("127.0.0.1", port, 5000, nullptr);
        halfway->writeAll(QByteArray("GET /callback?state="), 3000);
    } catch (const platform::TcpSocket::Error& e) {
        ADD_FAILURE() << "the connection that stops halfway: " << e.message().toStdString();
    }

    const Reply good = ask(port, callback("state=" + kState + "&code=" + kCode));
    // Ends the serving of a listener that is still stuck on one connection.
    cancel.cancel();
    listener.close();
    server.join();

    EXPECT_EQ(good.bytes, GoogleAuthProtocol::SUCCESS_ANSWER);
    ASSERT_TRUE(outcome.code);
    EXPECT_EQ(*outcome.code, QString::fromLatin1(kCode));
}

// A browser may connect before its line is ready (a speculative connection). Another local
// program that holds every slot with a partial line ("GET /x") and opens one more right
// after must not push the browser's connection out: the callback still gets through.
TEST(GoogleAuthListener, PartialLinesOnEverySlotDoNotPushTheBrowserOut)
{
    for (const int delayMs : {5, 50}) {
        SCOPED_TRACE(std::to_string(delayMs) + " ms between the browser's connection and the next one");
        platform::TcpListener listener;
        ASSERT_TRUE(listener.listen(0, GoogleAuthListener::BACKLOG));
        const quint16 port = listener.port();
        platform::HttpCancelToken cancel;
        GoogleAuthListener::Outcome outcome;
        std::atomic<int> servingThread{0};
        std::thread server([&] {
            servingThread = testing_support::currentThreadId();
            outcome = GoogleAuthListener::serve(listener, QString::fromLatin1(kState), 120000, &cancel);
        });
        // However the row ends, the serving thread is gone before what it writes to.
        const std::shared_ptr<void> joined(nullptr, [&](void*) {
            cancel.cancel();
            listener.close();
            if (server.joinable())
                server.join();
            platform::setTraceSink(nullptr);
        });
        slotDrops = 0;
        platform::setTraceSink(countSlotDrops);

        std::vector<std::unique_ptr<platform::TcpSocket>> partial;
        std::unique_ptr<platform::TcpSocket> browser;
        std::unique_ptr<platform::TcpSocket> another;
        try {
            for (int i = 0; i < GoogleAuthListener::MAX_CONNECTIONS; ++i) {
                partial.push_back(platform::TcpSocket::connectTo("127.0.0.1", port, 5000, nullptr));
                partial.back()->writeAll(QByteArray("GET /x"), 3000);
            }
            // Every partial line accepted and read: serving sleeps until something new comes.
            ASSERT_TRUE(testing_support::spinUntil([&] { return servingThread != 0; }));
            ASSERT_TRUE(testing_support::waitUntilThreadBlocks(servingThread));
            ASSERT_EQ(slotDrops, 0);

            browser = platform::TcpSocket::connectTo("127.0.0.1", port, 5000, nullptr);
            ASSERT_TRUE(testing_support::spinUntil([] { return slotDrops == 1; })) << "the browser got a slot";
            // The other program's timing, which this case is about; no event to wait for.
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            another = platform::TcpSocket::connectTo("127.0.0.1", port, 5000, nullptr);
            ASSERT_TRUE(testing_support::spinUntil([] { return slotDrops == 2; })) << "the next one got a slot";
        } catch (const platform::TcpSocket::Error& e) {
            FAIL() << e.message().toStdString();
        }

        const Reply good = askOn(*browser, callback("state=" + kState + "&code=" + kCode));
        EXPECT_EQ(good.bytes, GoogleAuthProtocol::SUCCESS_ANSWER);
        EXPECT_FALSE(good.reset);
        server.join();
        ASSERT_TRUE(outcome.code);
        EXPECT_EQ(*outcome.code, QString::fromLatin1(kCode));
    }
}
