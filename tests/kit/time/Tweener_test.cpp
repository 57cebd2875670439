/*
 * Drives real tweens on a small object and watches its values, the callbacks and the shared frame
 * clock. A tween reads and writes through the getter and setter it is given, and the property's
 * name decides which older tween loses it. The tests wait for the clock to stop before checking
 * that a callback did not run.
 */
#include "kit/time/Tweener.h"
#include "platform/MainThread.h"
#include "support/TestSupport.h"

#include <QObject>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kit;
using testing_support::waitUntil;

namespace {

// A QObject, so that the tweener can notice its destruction.
struct Box : QObject {
    double alpha = 1;
    double height = 100;

    // Both closures hold this, so they must not be called once the Box is gone. The name is what
    // lets a newer alpha tween replace this one.
    TweenProperty alphaTo(double to)
    {
        return {"alpha", [this] { return alpha; }, [this](double v) { alpha = v; }, to};
    }
    TweenProperty heightTo(double to)
    {
        return {"height", [this] { return height; }, [this](double v) { height = v; }, to};
    }
};

// Waits until the frame clock has stopped, after which no tween can write a value or call back.
void settle()
{
    ASSERT_TRUE(waitUntil([] { return !Tweener::frameClockRunning(); }));
}

} // namespace

TEST(Easing, EndsAtZeroAndOne)
{
    for (EasingFunction f : {&Easing::linear, &Easing::quadIn, &Easing::quadOut, &Easing::quadInOut,
                             &Easing::cubicOut, &Easing::expoOut}) {
        EXPECT_NEAR(f(0), 0.0, 1e-9);
        EXPECT_DOUBLE_EQ(f(1), 1.0);
    }
    // 1 - (1 - 0.5)² = 0.75, while quadIn below gives 0.5² = 0.25.
    EXPECT_DOUBLE_EQ(Easing::quadOut(0.5), 0.75) << "ease-out runs ahead of linear";
    EXPECT_DOUBLE_EQ(Easing::quadIn(0.5), 0.25);
}

TEST(Tweener, RunsToTheEndValueThenCompletesOnceAndStopsTheClock)
{
    Box box;
    int completions = 0;
    double midway = -1;
    Tweener::tween(&box, 0.15, {box.alphaTo(0)}).ease(&Easing::linear).onComplete([&] { ++completions; });
    EXPECT_TRUE(Tweener::isTweening(&box));
    // Linear from 1 to 0 in 0.15 s, alpha passes 0.9 after about 15 ms, which leaves plenty of the
    // run for a value in between.
    ASSERT_TRUE(waitUntil([&] { return box.alpha < 0.9; }));
    midway = box.alpha;
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    EXPECT_GT(midway, 0.0) << "the value moves over frames, not at once";
    EXPECT_EQ(box.alpha, 0.0) << "the end value is set exactly";
    settle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tweener::count(), 0);
}

TEST(Tweener, NewTweenOfTheSamePropertyTakesItOver)
{
    Box box;
    bool firstDone = false;
    bool secondDone = false;
    // This tween has two properties and loses only alpha to the next one, so it runs on for height
    // and still completes.
    Tween first = Tweener::tween(&box, 0.3, {box.alphaTo(0), box.heightTo(500)}).onComplete([&] { firstDone = true; });
    Tweener::tween(&box, 0.05, {box.alphaTo(0.5)}).onComplete([&] { secondDone = true; });
    ASSERT_TRUE(waitUntil([&] { return secondDone && firstDone; }));
    EXPECT_EQ(box.alpha, 0.5) << "the older tween no longer writes alpha";
    EXPECT_EQ(box.height, 500) << "but still animates height to its end";

    bool replacedDone = false;
    Tween replaced = Tweener::tween(&box, 0.3, {box.alphaTo(1)}).onComplete([&] { replacedDone = true; });
    // The replaced tween had alpha alone, so this call leaves it empty and it ends without
    // completing.
    Tweener::tween(&box, 0.02, {box.alphaTo(0)});
    EXPECT_FALSE(replaced.active()) << "a tween left with nothing to animate ends at once";
    settle();
    EXPECT_FALSE(replacedDone) << "a replaced tween never completes";
    EXPECT_EQ(box.alpha, 0.0);
}

TEST(Tweener, DestroyedTargetOrStoppedTweenNeverCompletes)
{
    auto* box = new Box;
    Box other;
    bool destroyedDone = false;
    bool stoppedDone = false;
    Tweener::tween(box, 0.03, {box->alphaTo(0)}).onComplete([&] { destroyedDone = true; });
    Tween stopped = Tweener::tween(&other, 0.03, {other.heightTo(0)}).onComplete([&] { stoppedDone = true; });
    delete box; // a later frame writing into it would be a use-after-free under ASan
    stopped.stop();
    settle();
    EXPECT_FALSE(destroyedDone);
    EXPECT_FALSE(stoppedDone);
    EXPECT_EQ(Tweener::count(), 0);
    // The stopped tween leaves height where it was instead of jumping to its end value of 0.
    EXPECT_GT(other.height, 0.0);
}

TEST(Tweener, ThrowingCallbackIsReportedAndOthersGoOn)
{
    QStringList reported;
    platform::setUncaughtHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            reported << ex.what();
        }
    });
    Box a, b;
    bool bDone = false;
    // With no duration this one is due first, so its exception comes while b's tween still has
    // time to run.
    Tweener::tween(&a, 0, {a.alphaTo(0)}).onComplete([] { throw std::runtime_error("tween boom"); });
    Tweener::tween(&b, 0.02, {b.alphaTo(0)}).onComplete([&] { bDone = true; });
    settle();
    // The handler writes to the local list, so it is removed before the test returns.
    platform::setUncaughtHandler({});
    EXPECT_EQ(reported, QStringList{"tween boom"});
    EXPECT_TRUE(bDone);
    EXPECT_EQ(a.alpha, 0.0);
}
