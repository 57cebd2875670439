// The loopback listener against real clients: curl and Python sockets.
#include "platform/TcpListener.h"
#include "platform/HttpCancelToken.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// A Python client with fixed arguments: mode "send" writes its text and prints the
// reply; "silent" connects and waits; "stream" writes bytes without a line feed.
const char* kClient = R"(
import socket, sys, time
mode, port, arg = sys.argv[1], int(sys.argv[2]), sys.argv[3]
s = socket.create_connection(("127.0.0.1", port), timeout=5)
if mode == "send":
    s.sendall(arg.encode())
    data = b""
    while True:
        part = s.recv(4096)
        if not part:
            break
        data += part
    sys.stdout.write(data.decode())
elif mode == "silent":
    time.sleep(float(arg))
elif mode == "stream":
    try:
        s.sendall(b"A" * int(arg))
        time.sleep(1)
    except OSError:
        pass
)";

// The caller owns the process. Destroying a QProcess kills a program that is still running, so an
// early return from a failed ASSERT leaves no client behind.
std::unique_ptr<QProcess> startClient(const QString& mode, quint16 port, const QString& arg)
{
    auto process = std::make_unique<QProcess>();
    process->start(testing_support::pythonProgram(), {QStringLiteral("-c"), QString::fromLatin1(kClient), mode,
                                               QString::number(port), arg});
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
}

TEST(TcpListener, ServesOneRequestLineToCurl)
{
    TcpListener listener;
    // Port 0 lets the system choose a free port, which port() then reports, so tests do not
    // compete for a fixed number.
    ASSERT_TRUE(listener.listen(0)) << listener.errorString().toStdString();
    ASSERT_NE(listener.port(), 0);
    QProcess curl;
    // arg() replaces the lowest-numbered marker, which is %1, so the "%2" in "4%2FxY" stays as it
    // is. The time limit ends curl if no answer comes.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("5"),
                QStringLiteral("http://127.0.0.1:%1/callback?code=4%2FxY&scope=a").arg(listener.port())});
    ASSERT_TRUE(curl.waitForStarted(5000));

    auto connection = listener.accept();
    ASSERT_TRUE(connection);
    // The line comes back without its line ending and with the escape still encoded; decoding is
    // left to the caller.
    EXPECT_EQ(connection->readLine(8192, 3000), "GET /callback?code=4%2FxY&scope=a HTTP/1.1");
    connection->writeAll(QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nDone"), 3000);
    // The answer has no Content-Length, so its body ends where the connection ends. Without this
    // close curl would wait for more until its time limit.
    connection.reset();
    ASSERT_TRUE(curl.waitForFinished(5000));
    EXPECT_EQ(curl.readAllStandardOutput(), "Done");
}

TEST(TcpListener, LinesLongerThanTheLimitAndSilentClientsFail)
{
    struct Case {
        const char* mode;
        const char* arg;
        TcpSocket::Failure failure;
    };
    // The reads below allow 8192 bytes and 400 ms. 100000 bytes without a line feed pass the first
    // bound, and a client silent for 2 s passes the second.
    const Case cases[] = {
        {"stream", "100000", TcpSocket::Failure::TooLong},
        {"send", "GET / HTTP/1.1", TcpSocket::Failure::Closed}, // no line feed before the client stops sending
        {"silent", "2", TcpSocket::Failure::Timeout},
    };
    TcpListener listener;
    ASSERT_TRUE(listener.listen(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto client = startClient(QString::fromLatin1(c.mode), listener.port(), QString::fromLatin1(c.arg));
        auto connection = listener.accept();
        ASSERT_TRUE(connection);
        // In "send" mode the client reads until our end of stream. Ending our side lets it exit
        // and close its socket, which is the end that readLine() then meets in the middle of a
        // line.
        if (c.failure == TcpSocket::Failure::Closed)
            connection->finishSending(); // the client waits for our end before it closes
        QElapsedTimer clock;
        clock.start();
        try {
            connection->readLine(8192, 400);
            ADD_FAILURE() << "no line expected";
        } catch (const TcpSocket::Error& e) {
            EXPECT_EQ(e.failure(), c.failure) << e.what();
        }
        // Well above the 400 ms allowed for the read, but low enough to show that the wait has an
        // end.
        EXPECT_LT(clock.elapsed(), 2000);
        connection.reset();
        // The "silent" and "stream" clients may still be asleep; there is no need to wait for
        // them.
        client->kill();
        client->waitForFinished(2000);
    }
}

TEST(TcpListener, KeepsBytesAfterTheLineAndServesTheNextConnection)
{
    TcpListener listener;
    ASSERT_TRUE(listener.listen(0, 4));
    // The second round shows that the same listener keeps serving after a connection has been
    // closed.
    for (int i = 0; i < 2; ++i) {
        auto client = startClient(QStringLiteral("send"), listener.port(),
                                  QStringLiteral("GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n"));
        auto connection = listener.accept();
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->readLine(100, 3000), "GET /favicon.ico HTTP/1.1");
        // The client sends the whole request at once, so the first read may already have taken in
        // these bytes. They must be kept for this call and not thrown away with the buffer.
        EXPECT_EQ(connection->readLine(100, 3000), "Host: x");
        connection->writeAll(QByteArray("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n"), 3000);
        // The client reads until the end of the stream, so it finishes only after this close.
        connection.reset();
        ASSERT_TRUE(client->waitForFinished(5000));
        EXPECT_TRUE(client->readAllStandardOutput().startsWith("HTTP/1.1 404"));
    }
}

TEST(TcpListener, CloseFromAnotherThreadWakesAcceptAndFreesThePort)
{
    auto listener = std::make_unique<TcpListener>();
    ASSERT_TRUE(listener->listen(0));
    const quint16 port = listener->port();
    // A plain bool is enough: the worker writes it, and this thread reads it after join().
    bool returnedNull = false;
    // 0 means that the worker has not started yet.
    std::atomic<int> workerThread{0};
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        workerThread = testing_support::currentThreadId();
        returnedNull = listener->accept() == nullptr;
    });
    // Closed while accept() is blocked, not before it began.
    EXPECT_TRUE(testing_support::waitUntil([&] { return workerThread != 0; }));
    // Knowing the thread's id is not enough, as it may not have reached accept() yet. Waiting
    // until it blocks makes sure that close() has to wake it.
    EXPECT_TRUE(testing_support::waitUntilThreadBlocks(workerThread));
    listener->close();
    worker.join();
    EXPECT_TRUE(returnedNull);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(listener->isListening());
    // The call must return at once; if it blocked, the test would hang here.
    EXPECT_EQ(listener->accept(), nullptr) << "a closed listener accepts nothing";

    // The next sign-in binds the same port while the first object still exists.
    TcpListener second;
    EXPECT_TRUE(second.listen(port)) << second.errorString().toStdString();
    TcpListener third;
    // second is still listening, so this bind has to fail, even though rebinding a port that was
    // closed a moment ago works.
    EXPECT_FALSE(third.listen(port)) << "two live listeners never share a port";
    // Naming the port lets the user see which one is taken.
    EXPECT_TRUE(third.errorString().contains(QString::number(port)));
}

TEST(TcpListener, RebindsRightAfterServingAConnection)
{
    // Declared outside the block, because the port number is needed after the first listener is
    // destroyed.
    quint16 port = 0;
    {
        TcpListener first;
        ASSERT_TRUE(first.listen(0));
        port = first.port();
        auto client = startClient(QStringLiteral("send"), port, QStringLiteral("GET / HTTP/1.1\r\n\r\n"));
        auto connection = first.accept();
        ASSERT_TRUE(connection);
        connection->readLine(100, 3000);
        connection->writeAll(QByteArray("HTTP/1.1 200 OK\r\n\r\n"), 3000);
        connection.reset(); // our side closes first: the port has a connection in TIME_WAIT
        client->waitForFinished(5000);
    }
    TcpListener again;
    // By default a bind to a port with a connection in TIME_WAIT is refused; a sign-in tried again
    // straight away would run into that.
    EXPECT_TRUE(again.listen(port)) << again.errorString().toStdString();
}

// A server that answers after reading only the request line leaves the headers unread;
// closing then would reset the connection and the browser could lose the answer.
TEST(TcpListener, FinishAndDrainDeliversTheAnswerDespiteUnreadHeaders)
{
    TcpListener listener;
    ASSERT_TRUE(listener.listen(0));
    // The 60000 characters of the cookie are far more than the first readLine() needs, so most of
    // the request is still unread when the answer is written.
    const QString request = QStringLiteral("GET /callback?code=x HTTP/1.1\r\nCookie: %1\r\n\r\n")
                                .arg(QString(60000, QLatin1Char('c')));
    auto client = startClient(QStringLiteral("send"), listener.port(), request);
    auto connection = listener.accept();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->readLine(8192, 3000), "GET /callback?code=x HTTP/1.1");
    // Waits until the whole request has reached this end, so there is unread data for certain. The
    // text is ASCII, so size() in characters equals the count in bytes.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        return testing_support::tcpBytesReceived(connection->descriptor()) == request.size();
    })) << "the headers are all in";
    const QByteArray answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(20000, 'p');
    connection->writeAll(answer, 3000);
    QElapsedTimer clock;
    clock.start();
    // Ends our side and then reads what is left until the client closes, for 2000 ms at most. The
    // unread headers are thus consumed before the socket is closed.
    connection->finishAndDrain(2000);
    EXPECT_LT(clock.elapsed(), 1500) << "the client closes as soon as it has the answer";
    connection.reset();
    ASSERT_TRUE(client->waitForFinished(5000));
    // A reset would raise an exception in the client's recv(), which "send" mode does not catch,
    // and Python would exit with 1.
    EXPECT_EQ(client->exitCode(), 0) << client->readAllStandardError().toStdString();
    EXPECT_EQ(client->readAllStandardOutput(), answer);
}

// One thread serves several connections: the wait names what is ready (a connection to
// accept, a socket with its line), and a silent socket is not.
TEST(TcpListener, WaitForActivityNamesTheReadyConnectionsAndSockets)
{
    TcpListener listener;
    ASSERT_TRUE(listener.listen(0, 4));
    // With a timeout of 0 the call just looks. Having nothing ready is still a result, with its
    // flag false, and differs from the empty optional of a failed wait.
    auto idle = listener.waitForActivity({}, 0);
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->connectionWaiting);

    auto silentClient = startClient(QStringLiteral("silent"), listener.port(), QStringLiteral("5"));
    auto waiting = listener.waitForActivity({}, -1);
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->connectionWaiting);
    // Starts as true, so that the check below proves tryAccept() has written to it.
    bool failed = true;
    auto silent = listener.tryAccept(nullptr, &failed);
    ASSERT_TRUE(silent);
    EXPECT_FALSE(failed);

    auto sendingClient =
        startClient(QStringLiteral("send"), listener.port(), QStringLiteral("GET /callback HTTP/1.1\r\n"));
    // The silent socket is in the list too, and it must not hide the new connection.
    ASSERT_TRUE(listener.waitForActivity({silent.get()}, -1)->connectionWaiting);
    auto sending = listener.tryAccept(nullptr, &failed);
    ASSERT_TRUE(sending);
    // Waits for the line, not for the silent one.
    std::optional<TcpListener::Activity> ready;
    // The connection can be accepted before its text has arrived, so the wait is repeated until
    // the second socket is readable.
    do {
        ready = listener.waitForActivity({silent.get(), sending.get()}, -1);
        ASSERT_TRUE(ready);
    } while (!ready->readable[1]);
    // The flags follow the order of the sockets passed in: index 0 is the silent one and index 1
    // the one with a line.
    EXPECT_EQ(ready->readable, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ready->connectionWaiting);
    EXPECT_EQ(sending->readLine(100, 3000), "GET /callback HTTP/1.1");

    // Finishing our side ends the client's read; our side still reads the client's end.
    sending->writeAll(QByteArray("HTTP/1.1 404 Not Found\r\n\r\n"), 3000);
    // Closes just the sending direction: the client sees its end of stream and exits, while this
    // socket can still be read.
    sending->finishSending();
    ASSERT_TRUE(sendingClient->waitForFinished(5000));
    EXPECT_EQ(sendingClient->readAllStandardOutput(), "HTTP/1.1 404 Not Found\r\n\r\n");
    char byte;
    // 0 stands for the end of the stream. The client process has finished, so its side is closed
    // and the 3 s are not used up.
    EXPECT_EQ(sending->readSome(&byte, 1, 3000), 0) << "the client's end, read after ours";
    silentClient->kill();
    silentClient->waitForFinished(2000);
}

// A serving thread blocked in the wait wakes at once when the listener closes or its
// cancel token is cancelled.
TEST(TcpListener, WaitForActivityWakesOnCloseAndOnCancel)
{
    // Both ways of waking go through the same steps, so they must look alike to the waiting
    // thread.
    for (const bool byCancel : {false, true}) {
        SCOPED_TRACE(byCancel ? "cancel" : "close");
        TcpListener listener;
        ASSERT_TRUE(listener.listen(0));
        // Declared before the worker and joined before it is destroyed, because the wait holds a
        // pointer to it.
        HttpCancelToken cancel;
        std::atomic<int> workerThread{0};
        std::optional<TcpListener::Activity> woken;
        std::thread worker([&] {
            workerThread = testing_support::currentThreadId();
            woken = listener.waitForActivity({}, -1, &cancel);
        });
        EXPECT_TRUE(testing_support::spinUntil([&] { return workerThread != 0; }));
        // Waking a thread that is not yet waiting would prove nothing, so the signal is held back
        // until the thread blocks.
        EXPECT_TRUE(testing_support::waitUntilThreadBlocks(workerThread));
        if (byCancel)
            cancel.cancel();
        else
            listener.close();
        worker.join();
        // An empty result is kept for a wait that failed; being woken on purpose still gives one.
        ASSERT_TRUE(woken) << "woken, not failed";
        // Cancelling ends the wait but leaves the listener open, while close() ends both, so the
        // expected state equals byCancel.
        EXPECT_EQ(listener.isListening(), byCancel);
    }
}

} // namespace
