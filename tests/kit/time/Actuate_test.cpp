/*
 * Checks tweens that name a control's properties directly: running to the end, stopping early and
 * ending with the control.
 */
#include "kit/core/Control.h"
#include "kit/time/Actuate.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace kit;
using testing_support::waitUntil;

TEST(Actuate, TweensAControlsHeightAndAlpha)
{
    Control view;
    view.set_height(80);
    view.set_alpha(0);
    bool grown = false;
    Actuate::tween(&view, 0.05, {.height = 500}).ease(&Easing::quadOut).onComplete([&] { grown = true; });
    Actuate::tween(&view, 0.05, {.alpha = 1});
    // grown reports only the height tween, so isTweening() is needed to wait for the alpha tween
    // too.
    ASSERT_TRUE(waitUntil([&] { return grown && !Tweener::isTweening(&view); }));
    EXPECT_EQ(view.height(), 500);
    EXPECT_EQ(view.alpha(), 1);

    Actuate::tween(&view, 1, {.alpha = 0});
    Actuate::stop(&view);
    EXPECT_FALSE(Tweener::isTweening(&view));
    EXPECT_FALSE(Actuate::tween(&view, 1, {}).active()) << "nothing to animate";
}

TEST(Actuate, DestroyedControlStopsItsTween)
{
    auto* view = new Control;
    bool done = false;
    Actuate::tween(view, 0.05, {.alpha = 0, .height = 10}).onComplete([&] { done = true; });
    delete view; // later frames would write into freed memory under ASan
    // The clock stops once no tween is left, so done is read after its last chance to change.
    ASSERT_TRUE(waitUntil([] { return !Tweener::frameClockRunning(); }));
    EXPECT_FALSE(done);
}
