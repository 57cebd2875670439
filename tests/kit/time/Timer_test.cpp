#include "kit/time/Clock.h"
#include "kit/time/Timeout.h"
#include "kit/time/Timer.h"
#include "kit/time/TimerEvent.h"
#include "platform/MainThread.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kit;
using testing_support::waitUntil;

namespace {

// Records every tick and completion of a timer under its name.
void record(Timer& timer, const QString& name, QStringList& log)
{
    timer.addEventListener(TimerEvent::TIMER, [&log, &timer, name](Event&) {
        log << name + QString::number(timer.currentCount());
    });
    timer.addEventListener(TimerEvent::TIMER_COMPLETE, [&log, name](Event&) { log << name + QStringLiteral("!"); });
}

// Catches what reaches the uncaught-error handler while it lives.
struct UncaughtCatcher {
    QStringList messages;
    UncaughtCatcher()
    {
        platform::setUncaughtHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                messages << QString::fromUtf8(ex.what());
            }
        });
    }
    ~UncaughtCatcher() { platform::setUncaughtHandler({}); }
};

// Waits until a timer of delay, started now, has ticked `ticks` times. Timers of equal
// delay fire in start order, so a timer started before it that still ran would have
// ticked at least as often by then.
void waitForTicksAfter(double delay, int ticks)
{
    Timer later(delay);
    later.start();
    ASSERT_TRUE(waitUntil([&] { return later.currentCount() >= ticks; }));
}

} // namespace

TEST(Timer, EqualDelaysFireInStartOrderAcrossTimersAndTimeouts)
{
    QStringList log;
    Timer a(30, 2), b(30, 2), d(30, 2);
    record(a, "a", log);
    record(b, "b", log);
    record(d, "d", log);
    a.start();
    b.start();
    setTimeout([&] { log << "c"; }, 30);
    d.start();
    ASSERT_TRUE(waitUntil([&] { return log.size() == 10; }));
    EXPECT_EQ(log, QStringList({"a1", "b1", "c", "d1", "a2", "a!", "b2", "b!", "d2", "d!"}));
    EXPECT_FALSE(a.running());
    EXPECT_EQ(a.currentCount(), 2);
}

TEST(Timer, StopKeepsTheCountResetClearsIt)
{
    QStringList log;
    Timer t(5);
    record(t, "t", log);
    t.start();
    t.start(); // a second start does not restart or double the ticks
    ASSERT_TRUE(waitUntil([&] { return t.currentCount() >= 2; }));
    t.stop();
    const int count = t.currentCount();
    waitForTicksAfter(5, 4);
    EXPECT_EQ(t.currentCount(), count) << "a stopped timer does not tick";
    EXPECT_FALSE(t.running());

    t.start();
    ASSERT_TRUE(waitUntil([&] { return t.currentCount() == count + 1; }));
    t.reset();
    EXPECT_EQ(t.currentCount(), 0);
    EXPECT_FALSE(t.running());
    EXPECT_FALSE(log.contains("t!")) << "an endless timer never completes";
}

TEST(Timer, RepeatCountReachedWhileRunningStops)
{
    Timer t(5);
    t.start();
    ASSERT_TRUE(waitUntil([&] { return t.currentCount() >= 3; }));
    t.set_repeatCount(2);
    EXPECT_FALSE(t.running());
    EXPECT_THROW(Timer(-1), std::invalid_argument);
}

TEST(Timer, OwnerDestroyedMeansNeverFiring)
{
    int ticks = 0;
    int timeouts = 0;
    auto* owner = new QObject;
    Timer t(5);
    t.addEventListener(TimerEvent::TIMER, [&](Event&) { ++ticks; });
    t.set_owner(owner);
    t.start();
    const TimeoutId id = setTimeout([&] { ++timeouts; }, 5, owner);
    const int before = pendingTimeouts();
    delete owner;
    EXPECT_FALSE(t.running());
    EXPECT_EQ(pendingTimeouts(), before - 1) << "the owner's timeout is released with it";
    EXPECT_FALSE(clearTimeout(id));
    t.start(); // an orphaned timer cannot be restarted
    waitForTicksAfter(5, 4);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(timeouts, 0);
}

TEST(Timer, DestroyedByItsOwnListenerOrWhileRunning)
{
    auto* t = new Timer(1, 3);
    bool completed = false;
    t->addEventListener(TimerEvent::TIMER_COMPLETE, [&](Event&) { completed = true; });
    t->addEventListener(TimerEvent::TIMER, [&](Event&) { delete t; t = nullptr; });
    t->start();
    ASSERT_TRUE(waitUntil([&] { return t == nullptr; }));
    waitForTicksAfter(1, 10);
    // The QTimer it left behind is freed here at the latest, under ASan.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(completed);

    int ticks = 0;
    {
        Timer running(1);
        running.addEventListener(TimerEvent::TIMER, [&](Event&) { ++ticks; });
        running.start();
    }
    waitForTicksAfter(1, 10);
    EXPECT_EQ(ticks, 0);
}

TEST(Timeout, ClearCancelsOnceAndOnlyWhilePending)
{
    bool cancelledRan = false;
    bool ran = false;
    const TimeoutId cancelled = setTimeout([&] { cancelledRan = true; }, 10);
    const TimeoutId kept = setTimeout([&] { ran = true; }, 10);
    EXPECT_TRUE(clearTimeout(cancelled));
    EXPECT_FALSE(clearTimeout(cancelled));
    // Equal delays run in the order they were made: had the cleared call stayed, it
    // would have run before this one.
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_FALSE(cancelledRan);
    EXPECT_FALSE(clearTimeout(kept)) << "already run";
    EXPECT_FALSE(clearTimeout(TimeoutId{}));
}

TEST(Timeout, ExceptionsGoToTheUncaughtHandler)
{
    UncaughtCatcher catcher;
    bool later = false;
    setTimeout([] { throw std::runtime_error("boom in timeout"); }, 0);
    setTimeout([&] { later = true; }, 0);
    Timer t(0, 1);
    t.addEventListener(TimerEvent::TIMER, [](Event&) { throw std::runtime_error("boom in timer"); });
    t.start();
    ASSERT_TRUE(waitUntil([&] { return later && catcher.messages.size() == 2; }));
    EXPECT_TRUE(catcher.messages.contains("boom in timeout"));
    EXPECT_TRUE(catcher.messages.contains("boom in timer"));
}

TEST(Clock, CountsMillisecondsForward)
{
    const qint64 start = getTimer();
    QThread::msleep(20); // real time passing is what a clock is tested against: the span is the behaviour
    EXPECT_GE(getTimer() - start, 20);
    EXPECT_GE(start, 0);
}
