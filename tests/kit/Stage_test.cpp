// The stage: size, the frame clock and enterFrame.
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "kit/time/Timer.h"

#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace kit;

namespace {

// Gives each test its own hidden window. The window member must stay declared before the stage
// reference, since members are initialised in that order and the reference is taken from the
// window.
struct StageTest : ::testing::Test {
    static WindowAttributes attributes()
    {
        WindowAttributes a;
        a.width = 320;
        a.height = 240;
        a.frameRate = 100;
        a.hidden = true;
        return a;
    }
    std::unique_ptr<Window> window = std::make_unique<Window>(attributes());
    Stage& stage = *window->stage();
};

} // namespace

TEST_F(StageTest, FollowsTheWindowSize)
{
    EXPECT_EQ(stage.stageWidth(), 320);
    EXPECT_EQ(stage.stageHeight(), 240);
    int resizes = 0;
    stage.addEventListener(Event::RESIZE, [&](Event&) { ++resizes; });
    window->resize(500, 400);
    EXPECT_EQ(stage.stageWidth(), 500);
    EXPECT_EQ(stage.stageHeight(), 400);
    // Width and height change together, yet listeners hear of it once.
    EXPECT_EQ(resizes, 1);
    // The qualified call asks the QWidget base, so the widget's real geometry is checked besides
    // the stage's own figures.
    EXPECT_EQ(stage.QWidget::size(), QSize(500, 400));
}

TEST_F(StageTest, FrameClockRunsOnlyWhileSomebodyListens)
{
    EXPECT_FALSE(stage.frameClockActive());
    auto* sprite = stage.addChild(new Sprite);
    int frames = 0;
    const ListenerId id = sprite->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++frames; });
    EXPECT_TRUE(stage.frameClockActive());
    // Returns as soon as three frames have come; the ten seconds are only an upper limit for a
    // slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= 3; }, 10000));
    sprite->removeEventListener(id);
    stage.advanceFrame(); // the clock notices it is idle at the next frame
    EXPECT_FALSE(stage.frameClockActive());
    const int seen = frames;
    // A timer at the frame interval, started now, ticks after any frame a running clock
    // would bring: timers of equal interval fire in start order.
    Timer frameTimes(std::lround(1000.0 / stage.frameRate()));
    frameTimes.start();
    // At 100 frames a second the interval is 10 ms, so a clock still running would have raised the
    // count well before the fifth tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameTimes.currentCount() >= 5; }, 10000));
    EXPECT_EQ(frames, seen);
}

TEST_F(StageTest, EnterFrameReachesObjectsOnlyWhileOnStage)
{
    auto* sprite = new Sprite;
    int frames = 0;
    sprite->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++frames; });
    EXPECT_FALSE(stage.frameClockActive());
    // The listener was attached while the sprite was off stage, so it is joining the stage that
    // starts the clock.
    stage.addChild(sprite);
    EXPECT_TRUE(stage.frameClockActive());
    stage.advanceFrame();
    EXPECT_EQ(frames, 1);
    stage.removeChild(sprite);
    // Serves two checks: the removed sprite gets no frame, and the clock has a frame in which to
    // find itself idle.
    stage.advanceFrame();
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(stage.frameClockActive());
    // removeChild leaves the sprite alive and without a parent, so the test has to delete it.
    delete sprite;
}

TEST_F(StageTest, AListenerThatRemovesItselfOrAnotherDuringAFrameIsSafe)
{
    auto* a = stage.addChild(new Sprite);
    auto* b = stage.addChild(new Sprite);
    int bFrames = 0;
    a->addEventListener(Event::ENTER_FRAME, [&](Event&) { delete b; });
    b->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++bFrames; });
    stage.advanceFrame(); // a deletes b before b's turn
    EXPECT_EQ(bFrames, 0);
    // Deleting b also took it out of the stage's child list.
    EXPECT_EQ(stage.numChildren(), 1);
}

TEST_F(StageTest, FrameRateSetsTheClockInterval)
{
    EXPECT_DOUBLE_EQ(stage.frameRate(), 100);
    window->set_frameRate(50);
    EXPECT_DOUBLE_EQ(window->frameRate(), 50);
    stage.set_frameRate(0); // ignored
    // Still 50: the rate set through the window reached the stage, and the zero, which has no
    // finite interval, changed nothing.
    EXPECT_DOUBLE_EQ(stage.frameRate(), 50);
}
