// Results of background work reach the main thread only while their owner lives; the
// owner's end cancels the work; the application's exit joins what still runs.
#include "kit/core/Application.h"
#include "kit/core/Background.h"
#include "platform/MainThread.h"
#include "support/TestSupport.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kit;
using namespace std::chrono_literals;
using platform::CancelToken;

namespace {

// An owner whose state a late result would write into after it is freed (ASan reports it).
struct Owner : QObject {
    // Written through a plain pointer from the callbacks; no test reads it, as the write itself is
    // what matters.
    int results = 0;
};

// Records the thread on which what a callback captured is released.
struct ReleaseProbe {
    // Points to a flag in the test, which must outlive the probe. It is atomic because the
    // destructor may run on a worker while the main thread reads the flag.
    std::atomic<bool>* releasedOnMain;
    ~ReleaseProbe() { *releasedOnMain = platform::isMainThread(); }
};

} // namespace

TEST(RunInBackground, DeliversTheResultOnTheMainThread)
{
    Owner owner;
    QString got;
    bool onMain = false;
    std::atomic<bool> releasedOnMain{false};
    auto probe = std::make_shared<ReleaseProbe>(ReleaseProbe{&releasedOnMain});
    runInBackground(
        &owner, [](const CancelToken&) { return QStringLiteral("from the worker"); },
        [&, probe = std::move(probe)](QString value) {
            got = value;
            onMain = platform::isMainThread();
        });
    // The test body occupies the main thread itself, so the result can only arrive while this wait
    // lets posted callbacks run.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QStringLiteral("from the worker"));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(testing_support::waitUntil([&] { return releasedOnMain.load(); }))
        << "what done captured is released on the main thread";
}

TEST(RunInBackground, OwnersEndCancelsTheWorkAndDropsItsResult)
{
    auto owner = std::make_unique<Owner>();
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> releasedOnMain{false};
    auto probe = std::make_shared<ReleaseProbe>(ReleaseProbe{&releasedOnMain});
    // The callback needs a pointer that does not keep the owner alive, since the owner is
    // destroyed while the work still runs.
    Owner* raw = owner.get();
    platform::BackgroundJob job = runInBackground(
        owner.get(),
        [&](const CancelToken& token) {
            // Would sleep for 60 seconds if no cancel came, while the test waits only 10 for the
            // job to finish. So the job ends in time only when the cancel gets through.
            sawCancel = token.waitCancelled(60s);
            return 1;
        },
        [raw, probe = std::move(probe)](int n) { raw->results += n; });
    owner.reset();
    ASSERT_TRUE(job.waitFinished(10s));
    EXPECT_TRUE(sawCancel) << "the owner's end must reach the work";
    // Gives a result that was already handed over its chance to run; it must be dropped, not
    // delivered.
    platform::runPostedCallbacks();
    EXPECT_TRUE(releasedOnMain) << "the dropped callback is released on the main thread";
}

TEST(RunInBackground, NoResultAfterTheOwnerGoesEvenWhenTheWorkEndsInTheSameInstant)
{
    // The work ends at once, so the owner goes before, during or after the hand-over; a
    // delivery into the freed owner is a heap-use-after-free under ASan.
    int delivered = 0;
    for (int i = 0; i < 500; ++i) {
        auto* owner = new Owner;
        platform::BackgroundJob job = runInBackground(
            owner, [](const CancelToken&) { return 1; },
            [owner, &delivered](int n) {
                owner->results += n;
                ++delivered;
            });
        // Yields 0 to 49 times depending on the round, which shifts the owner's end against the
        // worker's.
        for (int spin = 0; spin < i % 50; ++spin)
            std::this_thread::yield();
        if (i % 3 == 0)
            job.waitFinished(10s); // the hand-over is queued before the owner goes
        delete owner;
        // Draining only every tenth round lets callbacks of several deleted owners gather in the
        // queue first.
        if (i % 10 == 0)
            platform::runPostedCallbacks();
    }
    // The work must have stopped before the last drain; otherwise a callback posted after it would
    // escape the count.
    EXPECT_EQ(platform::stopBackgroundWork(10s), 0);
    platform::runPostedCallbacks();
    EXPECT_EQ(delivered, 0);
}

TEST(RunInBackground, CancelledJobDeliversNothingAndAFailureGoesToTheHandler)
{
    Owner owner;
    int delivered = 0;
    QString error;
    // Installed before any work starts, so that the exception thrown on the worker finds it.
    platform::setUncaughtHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            error = QString::fromUtf8(ex.what());
        }
    });
    platform::BackgroundJob cancelled = runInBackground(
        &owner, [](const CancelToken& token) { token.waitCancelled(60s); }, [&] { ++delivered; });
    cancelled.cancel();
    // The return type is written out because the body only throws: it would otherwise be deduced
    // as void and not fit a callback that takes an int.
    runInBackground(
        &owner, [](const CancelToken&) -> int { throw std::runtime_error("lookup failed"); },
        [&](int) { ++delivered; });
    ASSERT_TRUE(cancelled.waitFinished(10s));
    EXPECT_TRUE(testing_support::waitUntil([&] { return !error.isEmpty(); }));
    platform::runPostedCallbacks();
    // The handler refers to a local variable, so it has to be removed before the test returns.
    platform::setUncaughtHandler({});
    EXPECT_EQ(error, QStringLiteral("lookup failed"));
    EXPECT_EQ(delivered, 0);
    // Work without an owner is refused at once with an exception in the caller.
    EXPECT_THROW(runInBackground(nullptr, [](const CancelToken&) {}), std::invalid_argument);
}

TEST(RunInBackground, ReportsArriveInOrderBeforeDoneAndNoneAfterACancel)
{
    Owner owner;
    std::vector<int> seen;
    runInBackgroundReporting(
        &owner,
        [&seen](const CancelToken&, const PostToOwner& post) {
            for (int i = 0; i < 100; ++i)
                post([&seen, i] { seen.push_back(i); });
        },
        [&seen] { seen.push_back(100); });
    // The 100 reports give 0 to 99 and the final callback adds 100, so 101 entries in counting
    // order prove that no report came late.
    ASSERT_TRUE(testing_support::waitUntil([&] { return seen.size() == 101; }));
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(seen[i], i);

    std::vector<QString> late;
    platform::BackgroundJob job = runInBackgroundReporting(
        &owner,
        [&late](const CancelToken& token, const PostToOwner& post) {
            post([&late] { late.push_back(QStringLiteral("before")); });
            // Holds the work until the cancel, so the second report is certain to be posted after
            // it.
            token.waitCancelled(60s);
            post([&late] { late.push_back(QStringLiteral("after the cancel")); });
        },
        [&late] { late.push_back(QStringLiteral("done")); });
    // Waits for the first report to arrive before cancelling; otherwise the cancel could drop that
    // one too.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !late.empty(); }));
    job.cancel();
    ASSERT_TRUE(job.waitFinished(10s));
    platform::runPostedCallbacks();
    EXPECT_EQ(late, std::vector<QString>({QStringLiteral("before")}));
}

TEST(RunInBackground, ApplicationExitJoinsRunningWorkAndReturns)
{
    Application app;
    Owner owner;
    std::atomic<bool> sawCancel{false};
    int delivered = 0;
    platform::BackgroundJob job = runInBackground(
        &owner, [&](const CancelToken& token) { sawCancel = token.waitCancelled(60s); }, [&] { ++delivered; });
    // A timer of zero fires once the event loop runs, so exit() is called from inside exec() while
    // the work is still waiting.
    QTimer::singleShot(0, [&] { app.exit(0); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(job.isFinished()) << "exec() returns only once the work has been joined";
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(platform::runningBackgroundJobs(), 0);
    // Runs what may still be queued after the exit, so a late delivery would show in the count.
    platform::runPostedCallbacks();
    EXPECT_EQ(delivered, 0) << "work the exit cancelled delivers nothing";
}
