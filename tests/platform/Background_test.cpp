// Background work: the cancel token, jobs on known threads, the exit's cancel-and-join, and
// posts tied to a context object.
#include "platform/Background.h"
#include "platform/MainThread.h"
#include "support/TestSupport.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// At file scope because collect() is a free function and cannot reach a test's locals. The test
// that uses it clears it first.
QStringList traced;
void collect(const QString& line)
{
    traced << line;
}

} // namespace

TEST(CancelToken, CancelWakesWaitersAndRunsCallbacksOnce)
{
    CancelToken token;
    EXPECT_FALSE(token.waitCancelled(1ms)) << "nothing cancelled yet";
    int early = 0;
    token.onCancel([&] { ++early; });
    std::atomic<bool> woke{false};
    // The 60 s is only an upper limit. waitCancelled() returns true for a cancel and false when
    // the time runs out, so woke tells the two apart.
    std::thread waiter([&] { woke = token.waitCancelled(60s); });
    const CancelToken copy = token; // copies share the state
    copy.cancel();
    copy.cancel();
    // After the join the waiter has stored its result, so woke can be checked without waiting
    // again.
    waiter.join();
    EXPECT_TRUE(woke) << "a waiter must wake at the cancel, not at its time-out";
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(early, 1) << "a callback runs once, however often cancel() is called";
    int late = 0;
    token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1) << "registered after the cancel: runs at once";
}

TEST(Background, WorkRunsOffTheMainThreadAndFinishes)
{
    std::atomic<bool> offMain{false};
    BackgroundJob job = startInBackground([&](const CancelToken&) { offMain = !isMainThread(); });
    // The work writes to a local by reference, so the job has to finish before the test goes on.
    ASSERT_TRUE(job.waitFinished(10s));
    EXPECT_TRUE(job.isFinished());
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(BackgroundJob().isFinished()) << "an empty handle stands for no work";
}

TEST(Background, CancelReachesTheWork)
{
    std::atomic<bool> sawCancel{false};
    BackgroundJob job = startInBackground([&](const CancelToken& token) { sawCancel = token.waitCancelled(60s); });
    // A false result shows that the job is still waiting, so its later end can be put down to the
    // cancel.
    EXPECT_FALSE(job.waitFinished(20ms)) << "the work waits for its cancel";
    job.cancel();
    ASSERT_TRUE(job.waitFinished(10s));
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(job.token().isCancelled());
}

TEST(Background, AnExceptionInTheWorkReachesTheUncaughtHandlerOnTheMainThread)
{
    QString seen;
    bool onMain = false;
    setUncaughtHandler([&](std::exception_ptr e) {
        onMain = isMainThread();
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            seen = QString::fromUtf8(ex.what());
        }
    });
    // The returned handle is dropped at once, and the work still runs and reports its error.
    startInBackground([](const CancelToken&) { throw std::runtime_error("worker failed"); });
    EXPECT_TRUE(testing_support::waitUntil([&] { return !seen.isEmpty(); }));
    // The handler refers to seen and onMain, so it must be gone before they are.
    setUncaughtHandler({});
    EXPECT_EQ(seen, QStringLiteral("worker failed"));
    EXPECT_TRUE(onMain);
}

TEST(Background, StopCancelsAndJoinsEveryJob)
{
    std::atomic<int> stopped{0};
    std::vector<BackgroundJob> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(startInBackground([&](const CancelToken& token) {
            // Counts a job only when its wait ended by a cancel. One that merely timed out would
            // leave the total short.
            if (token.waitCancelled(60s))
                ++stopped;
        }));
    // One more that starts a job of its own while the exit is under way.
    jobs.push_back(startInBackground([&](const CancelToken& token) {
        // Holds this job until the stop has begun, so the inner job is started in the middle of
        // it. Only the inner one counts itself, which makes 4 + 1 = 5.
        token.waitCancelled(60s);
        startInBackground([&](const CancelToken& inner) {
            if (inner.waitCancelled(60s))
                ++stopped;
        });
    }));
    // The result is the number of jobs still running when the time is up, so 0 means that all were
    // joined.
    EXPECT_EQ(stopBackgroundWork(10s), 0);
    EXPECT_EQ(runningBackgroundJobs(), 0);
    EXPECT_EQ(stopped, 5) << "every job, also one started during the stop, is cancelled and joined";
    for (const BackgroundJob& job : jobs)
        EXPECT_TRUE(job.isFinished());
}

TEST(Background, AJobThatWillNotStopIsTracedAndTheStopReturns)
{
    traced.clear();
    setTraceSink(&collect);
    CancelToken release; // the job listens to this, not to its own token
    // The lambda holds a copy of release, and copies share their state, so the cancel further down
    // reaches the job. Its own token is ignored, which is why the stop cannot end it.
    startInBackground([release](const CancelToken&) { release.waitCancelled(60s); });
    // The 50 ms pass with the job still waiting, so it is counted as left over and traced with the
    // source file that started it.
    EXPECT_EQ(stopBackgroundWork(50ms), 1);
    setTraceSink(nullptr);
    ASSERT_EQ(traced.size(), 1);
    EXPECT_TRUE(traced[0].contains(QStringLiteral("Background_test.cpp:"))) << traced[0].toStdString();
    EXPECT_TRUE(traced[0].contains(QStringLiteral("did not stop")));
    release.cancel();
    EXPECT_EQ(stopBackgroundWork(10s), 0) << "a later stop joins it once it ends";
}

TEST(MainThread, PostWithAContextIsDroppedOnceTheContextIsGone)
{
    struct Case {
        bool destroyFirst;
        bool runs;
        const char* why;
    };
    for (const Case& c : {Case{false, true, "context alive: the call runs"},
                          Case{true, false, "context destroyed before the drain: dropped"}}) {
        std::vector<int> order;
        auto context = std::make_unique<QObject>();
        // The thread is joined before anything else happens, so the three calls are queued in
        // order and the context is still alive when it is named.
        std::thread([&] {
            postToMain([&] { order.push_back(1); });
            postToMain(context.get(), [&] { order.push_back(2); });
            postToMain([&] { order.push_back(3); });
        }).join();
        // Destroys the context between the post and the drain, the moment at which a queued call
        // could touch a dead object.
        if (c.destroyFirst)
            context.reset();
        // The calls run here, on the main thread, so order needs no lock. Without the context, 1
        // and 3 still run and keep their order.
        runPostedCallbacks();
        EXPECT_EQ(order, c.runs ? std::vector<int>({1, 2, 3}) : std::vector<int>({1, 3})) << c.why;
    }
}
