/*
 * Exercises the quick check, the TCP and HTTP probes, the asynchronous check and the monitor
 * against loopback listeners and a fake HTTP server, so the expected probe results are set by the
 * test itself. Where an answer depends on the machine, tests compare it with what isConnectedFast
 * returns instead of a fixed value. Two kinds of state outlive a single test: the environment
 * variables holding the probe settings, which the tests unset again, and the process-wide
 * background jobs. Tests that need to tell when their own job has ended therefore first wait until
 * earlier ones are gone.
 */
#include "scripts/utils/InternetConnectionChecker.h"
#include "kit/core/Background.h"
#include "platform/Background.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using tesmora::InternetConnectionChecker;
using testing_support::waitUntil;

namespace {

// A TCP listener on 127.0.0.1 with a port the system picks; closed at the end of the scope.
class LocalListener {
public:
    // Nothing here calls accept. The kernel completes handshakes for connections waiting in the
    // backlog, so a probe can succeed without a thread serving the listener.
    explicit LocalListener(int backlog = 4)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The order matters: bind with port 0 makes the system choose, and getsockname then
        // overwrites address with the chosen port. A failure is only recorded, since a constructor
        // cannot return a result, and construction carries on.
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(_fd, backlog) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        _port = ntohs(address.sin_port);
    }
    ~LocalListener() { close(); }
    // Tests call this early to turn the listener into a port that refuses connections; port()
    // still returns the number afterwards. Setting the descriptor to -1 makes the destructor's
    // later call do nothing, so a descriptor number reused in between is not closed by mistake.
    void close()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }
    int port() const { return _port; }
    int descriptor() const { return _fd; }

private:
    int _fd = -1;
    int _port = 0;
};

} // namespace

TEST(InternetConnectionChecker, FastCheckDoesNotWait)
{
    const auto start = std::chrono::steady_clock::now();
    const bool first = InternetConnectionChecker::isConnectedFast();
    EXPECT_EQ(InternetConnectionChecker::isConnectedFast(), first) << "the same machine, the same answer";
    // Zero, a long wait and a negative value must all give the first answer. The one-second limit
    // below covers all five calls together.
    for (const double timeout : {0.0, 60.0, -1.0})
        EXPECT_EQ(InternetConnectionChecker::isConnectedFast(timeout), first) << "the time-out has no effect: " << timeout;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(InternetConnectionChecker, SocketProbeAgainstLocalListeners)
{
    LocalListener open;
    // Binding and then closing yields a port with no listener behind it, so a connection attempt
    // is refused instead of running into the time-out.
    LocalListener closed;
    const int closedPort = closed.port();
    closed.close();

    EXPECT_TRUE(InternetConnectionChecker::isConnectedSocket(QStringLiteral("127.0.0.1"), open.port(), 1.0));
    EXPECT_TRUE(InternetConnectionChecker::isConnectedSocket(QStringLiteral("localhost"), open.port(), 1.0))
        << "a name goes through the host lookup";
    EXPECT_FALSE(InternetConnectionChecker::isConnectedSocket(QStringLiteral("127.0.0.1"), closedPort, 1.0))
        << "nothing listens: refused";
    EXPECT_FALSE(InternetConnectionChecker::isConnectedSocket(QStringLiteral("127.0.0.1"), 0, 1.0));
    // Ports end at 65535. Cut down to 16 bits, 70000 would become 4464 and the probe would try an
    // unrelated port, so the full value has to be rejected.
    EXPECT_FALSE(InternetConnectionChecker::isConnectedSocket(QStringLiteral("127.0.0.1"), 70000, 1.0));
}

TEST(InternetConnectionChecker, SocketProbeGivesUpAtItsTimeOut)
{
    // A listener that never accepts, its queue filled: further connections get no answer.
    LocalListener busy(0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking sockets keep the test from hanging in connect once the queue is full. The
        // result of connect is ignored because an attempt still in progress is as useful here as a
        // finished one.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(busy.port()));
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The descriptors stay open until the probe has returned, so the pending attempts keep up
        // the pressure on the queue while it is measured.
        fillers.push_back(fd);
    }
    // With a backlog of 0 one waiting connection fills the queue.
    EXPECT_TRUE(waitUntil([&] { return testing_support::tcpAcceptQueueLength(busy.descriptor()) >= 1; }));
    const auto start = std::chrono::steady_clock::now();
    const bool connected = InternetConnectionChecker::isConnectedSocket(QStringLiteral("127.0.0.1"), busy.port(), 0.3);
    const auto waited = std::chrono::steady_clock::now() - start;
    for (int fd : fillers)
        ::close(fd);
    EXPECT_FALSE(connected);
    // The lower bound shows the probe really waited and was not refused at once; 250 ms leaves 50
    // ms of slack below the 0.3 s time-out. The upper bound shows it did not fall back on the
    // system's much longer connect time-out.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::seconds(2));
}

TEST(InternetConnectionChecker, HttpProbeJudgesTheStatus)
{
    testing_support::FakeServer server({QStringLiteral("http")});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    struct Case {
        int status;
        bool connected;
    };
    // The pairs 399 and 400 pin the boundary: redirects count as connected, while client and
    // server errors do not, even though a server did answer.
    const Case cases[] = {{200, true}, {204, true}, {301, true}, {399, true}, {400, false}, {404, false}, {503, false}};
    for (const Case& c : cases)
        EXPECT_EQ(InternetConnectionChecker::isConnectedHTTP(server.url(QStringLiteral("/status/%1").arg(c.status)), 2.0),
                  c.connected)
            << "status " << c.status;
    // The fake server keeps requests by path, so the last case of the loop is enough to check the
    // method. The assertion guards the dereference below.
    const auto request = server.lastRequest(QStringLiteral("/status/503"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, QStringLiteral("HEAD"));
}

TEST(InternetConnectionChecker, HttpProbeFailures)
{
    testing_support::FakeServer server({QStringLiteral("http")});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    LocalListener closed;
    const int closedPort = closed.port();
    closed.close();

    EXPECT_FALSE(InternetConnectionChecker::isConnectedHTTP(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), 1.0))
        << "connection refused";
    EXPECT_FALSE(InternetConnectionChecker::isConnectedHTTP(QStringLiteral("not an address"), 1.0));

    // Timed separately so that the refused and malformed cases above do not count. The limit is
    // ten times the 0.3 s time-out, which tolerates a slow machine but not an unbounded wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(InternetConnectionChecker::isConnectedHTTP(server.url(QStringLiteral("/hang")), 0.3))
        << "a server that never answers";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "the time-out bounds the wait";
}

TEST(InternetConnectionChecker, HttpProbeDefaultsToTheWebHostSetting)
{
    testing_support::FakeServer server({QStringLiteral("http")});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    // The setting holds host and port without a scheme, and the empty address passed below makes
    // the probe build its URL from it. A HEAD for "/" arriving at this server proves the setting
    // was used.
    qputenv("TESMORA_PROBE_WEB_HOST", QStringLiteral("127.0.0.1:%1").arg(server.port()).toUtf8());
    // Whatever the stand-in answers for "/", the request must have gone there and nowhere else.
    (void)InternetConnectionChecker::isConnectedHTTP({}, 2.0);
    // Unset before the first assertion that can leave the test early, or later tests would inherit
    // the address of a server that is gone.
    qunsetenv("TESMORA_PROBE_WEB_HOST");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().method, QStringLiteral("HEAD"));
    EXPECT_EQ(requests.front().path, QStringLiteral("/"));
}

TEST(InternetConnectionChecker, ResolversAndHostAreSettings)
{
    LocalListener listener;
    qputenv("TESMORA_PROBE_RESOLVER_PRIMARY", "127.0.0.1");
    qputenv("TESMORA_PROBE_RESOLVER_SECONDARY", "127.0.0.2");
    // This value is only read back, so nothing needs to listen on port 1.
    qputenv("TESMORA_PROBE_WEB_HOST", "127.0.0.1:1");
    EXPECT_EQ(InternetConnectionChecker::primaryResolver(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(InternetConnectionChecker::secondaryResolver(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(InternetConnectionChecker::webHost(), QStringLiteral("127.0.0.1:1"));
    EXPECT_TRUE(InternetConnectionChecker::isConnectedSocket({}, listener.port(), 1.0))
        << "an empty host means the primary resolver";
    qunsetenv("TESMORA_PROBE_RESOLVER_PRIMARY");
    qunsetenv("TESMORA_PROBE_RESOLVER_SECONDARY");
    qunsetenv("TESMORA_PROBE_WEB_HOST");
    // The settings are read again at each call: once the variables are gone, the built-in defaults
    // return within the same process.
    EXPECT_EQ(InternetConnectionChecker::primaryResolver(), InternetConnectionChecker::GOOGLE_DNS);
    EXPECT_EQ(InternetConnectionChecker::webHost(), InternetConnectionChecker::GOOGLE_HOST);
}

TEST(InternetConnectionChecker, CheckAsyncAnswersOnTheMainThread)
{
    // These are plain variables without a lock because the callback is expected on this same
    // thread, which the last expectation checks.
    std::optional<bool> answer;
    std::thread::id deliveredOn;
    // The host and the long time-out must not influence the result, which is compared with the
    // quick check below.
    InternetConnectionChecker::checkAsync(
        [&](bool connected) {
            answer = connected;
            deliveredOn = std::this_thread::get_id();
        },
        QStringLiteral("ignored"), 60.0);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, InternetConnectionChecker::isConnectedFast());
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(InternetConnectionChecker, MonitorDeliversTheFirstAnswerOnceAndStops)
{
    // The callback runs on the monitor's thread while this one reads, so both variables are
    // touched only under the lock until the monitor has stopped.
    std::mutex mutex;
    std::vector<bool> answers;
    std::thread::id monitorThread;
    auto stop = InternetConnectionChecker::monitorConnection(
        [&](bool connected) {
            std::lock_guard lock(mutex);
            answers.push_back(connected);
            monitorThread = std::this_thread::get_id();
        },
        0.005);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return !answers.empty();
    }));
    // Many passes later the unchanged answer has still been delivered only once. The passes
    // cannot be watched from outside: a dozen intervals of real time is the span under test.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Called without holding the mutex: stop waits for a callback under way, and that callback may
    // itself need the mutex to finish.
    stop();
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers.front(), InternetConnectionChecker::isConnectedFast());
        EXPECT_NE(monitorThread, std::this_thread::get_id()) << "called on the monitor's own thread";
    }
    stop(); // a second stop is harmless
}

TEST(InternetConnectionChecker, StopWaitsForACallUnderWayAndNothingFollows)
{
    // Starting from zero jobs lets the later wait for zero stand for the end of this monitor
    // alone.
    ASSERT_TRUE(waitUntil([] { return platform::runningBackgroundJobs() == 0; })) << "monitors of earlier tests";
    const int mainThread = testing_support::currentThreadId();
    std::atomic<int> calls{0};
    std::atomic<bool> inCall{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> callEnded{false};
    auto stop = InternetConnectionChecker::monitorConnection(
        [&](bool) {
            // The handshake runs in this order: the callback reports that it is inside, the main
            // thread sets stopping and enters stop(), and the callback sees that thread block
            // before it ends.
            inCall = true;
            ++calls;
            // The call lasts until the main thread is blocked inside stop(), so stop() can
            // only return before the call ends by not waiting for it.
            testing_support::spinUntil([&] { return stopping.load(); }, 10000);
            testing_support::waitUntilThreadBlocks(mainThread);
            // Set last, so a stop() that returned early would find it still false.
            callEnded = true;
        },
        0.001);
    ASSERT_TRUE(waitUntil([&] { return inCall.load(); }));
    stopping = true;
    stop();
    EXPECT_TRUE(callEnded) << "stop returned while the monitor was still inside the callback";
    // Once the monitor's work has ended, nothing can follow.
    EXPECT_TRUE(waitUntil([] { return platform::runningBackgroundJobs() == 0; }));
    // With a 1 ms interval, further passes would have come quickly; a single call shows that none
    // was delivered after the stop.
    EXPECT_EQ(calls, 1);
}

TEST(InternetConnectionChecker, StopFromInsideTheCallbackDoesNotDeadlock)
{
    std::atomic<int> calls{0};
    std::atomic<bool> stopped{false};
    // The callback needs the stop function that is only returned by the call receiving the
    // callback. The shared box exists beforehand, is filled in afterwards, and stays alive through
    // the captured copy.
    std::shared_ptr<InternetConnectionChecker::StopFunction> stop =
        std::make_shared<InternetConnectionChecker::StopFunction>();
    std::mutex ready;
    // Locked before the monitor starts, so a first callback arriving early waits at the mutex
    // instead of calling a stop function that has not been assigned yet.
    std::unique_lock hold(ready);
    *stop = InternetConnectionChecker::monitorConnection(
        [&, stop](bool) {
            std::lock_guard wait(ready); // until *stop has been assigned
            ++calls;
            (*stop)();
            // Reached only if stop() returned on the monitor's own thread. Waiting there for the
            // current call to end would mean waiting for itself.
            stopped = true;
        },
        0.001);
    hold.unlock();
    ASSERT_TRUE(waitUntil([&] { return stopped.load(); }, 2000));
    // Once the monitor's work has ended, nothing can follow.
    EXPECT_TRUE(waitUntil([] { return platform::runningBackgroundJobs() == 0; }));
    EXPECT_EQ(calls, 1);
}

TEST(InternetConnectionChecker, TheExitStopsAMonitorNobodyStopped)
{
    std::atomic<int> calls{0};
    auto stop = InternetConnectionChecker::monitorConnection([&](bool) { ++calls; }, 0.001);
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    // No stop() comes first, so the shutdown of background work must end the monitor by itself. It
    // also has to be over before calls goes out of scope, since the callback refers to it.
    EXPECT_EQ(platform::stopBackgroundWork(std::chrono::seconds(10)), 0) << "the monitor must end with the exit";
    EXPECT_EQ(platform::runningBackgroundJobs(), 0);
    stop(); // still harmless afterwards
}

TEST(InternetConnectionChecker, ProbeCoresSayWhyTheyFailed)
{
    testing_support::FakeServer server({QStringLiteral("http")});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    LocalListener closed;
    const int closedPort = closed.port();
    closed.close();
    // Cancelled before any probe starts. The rows using it aim at targets that would otherwise
    // answer, so their failure can only come from the token.
    const platform::CancelToken cancelled;
    cancelled.cancel();
    struct Row {
        const char* why;
        std::function<platform::Done(const platform::CancelToken&)> probe;
        // A pointer, so that rows share the two tokens declared outside the table; both must
        // outlive it.
        const platform::CancelToken* token;
        std::optional<platform::FailureKind> kind; // none: success
    };
    const platform::CancelToken live;
    // Port 0 is expected as Refused, while a valid port without a listener gives Transport: the
    // first is turned down as a request, the second fails on the network. A 404 is reported as
    // NotFound, not as a transport failure, because the server was reached.
    const Row rows[] = {
        {"HEAD answered 204", [&](const auto& t) { return InternetConnectionChecker::reachHttp(server.url(QStringLiteral("/status/204")), 2.0, t); },
         &live, std::nullopt},
        {"HEAD answered 404", [&](const auto& t) { return InternetConnectionChecker::reachHttp(server.url(QStringLiteral("/status/404")), 2.0, t); },
         &live, platform::FailureKind::NotFound},
        {"HEAD refused", [&](const auto& t) { return InternetConnectionChecker::reachHttp(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), 1.0, t); },
         &live, platform::FailureKind::Transport},
        {"HEAD cancelled", [&](const auto& t) { return InternetConnectionChecker::reachHttp(server.url(QStringLiteral("/status/204")), 2.0, t); },
         &cancelled, platform::FailureKind::Cancelled},
        {"TCP refused", [&](const auto& t) { return InternetConnectionChecker::reachSocket(QStringLiteral("127.0.0.1"), closedPort, 1.0, t); },
         &live, platform::FailureKind::Transport},
        {"TCP to no port", [&](const auto& t) { return InternetConnectionChecker::reachSocket(QStringLiteral("127.0.0.1"), 0, 1.0, t); },
         &live, platform::FailureKind::Refused},
        {"TCP cancelled", [&](const auto& t) { return InternetConnectionChecker::reachSocket(QStringLiteral("127.0.0.1"), server.port(), 1.0, t); },
         &cancelled, platform::FailureKind::Cancelled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const platform::Done done = row.probe(*row.token);
        EXPECT_EQ(done.ok(), !row.kind.has_value());
        // The failure is read only when one was expected and one occurred; a mismatch has already
        // been reported by the expectation above.
        if (row.kind && !done.ok()) {
            EXPECT_EQ(done.failure().kind, *row.kind) << platform::failureKindName(done.failure().kind);
            EXPECT_FALSE(done.failure().sentence.isEmpty());
        }
    }
}

TEST(InternetConnectionChecker, AProbeWhoseOwnerGoesAwayStopsAtOnceAndAnswersNobody)
{
    testing_support::FakeServer server({QStringLiteral("http")});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    // Earlier jobs must be finished, or the wait after the owner is destroyed would measure them
    // too.
    ASSERT_TRUE(testing_support::waitForBackgroundWork());
    // Held by pointer so the test can destroy it at a chosen moment, while the probe is running.
    auto owner = std::make_unique<QObject>();
    int answers = 0;
    // The stand-in reads the request and never answers; the probe would wait a minute.
    kit::runInBackground(
        owner.get(),
        [url = server.url(QStringLiteral("/hang"))](const platform::CancelToken& token) {
            return InternetConnectionChecker::reachHttp(url, 60.0, token);
        },
        [&](platform::Done) { ++answers; });
    // Waiting for the request to arrive ensures the probe is truly in flight; otherwise the owner
    // could vanish before it began and the test would prove little.
    ASSERT_TRUE(waitUntil([&] { return server.lastRequest(QStringLiteral("/hang")).has_value(); }, 20000))
        << "the request waits on the stand-in";
    const auto start = std::chrono::steady_clock::now();
    // Destroying the owner is the only cancel signal given here. It must reach the token inside
    // the blocked probe, and the job has to end well before its 60 s time-out.
    owner.reset();
    ASSERT_TRUE(testing_support::waitForBackgroundWork(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "cancelled, not timed out";
    // The result of the cancelled probe must be dropped, since the object it was meant for no
    // longer exists.
    EXPECT_EQ(answers, 0);
}
