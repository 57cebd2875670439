// The typing loop: ticks, holds, the word cycle, start and stop, and what a late tick does.
#include "ui/TypingLoopLabel.h"
#include "themes/AppTheme.h"

#include "UiTest.h"
#include "kit/testing/Screenshot.h"
#include "kit/time/Timer.h"
#include "kit/time/TimerEvent.h"
#include "support/TestSupport.h"

#include <QStringList>

using tesmora::TypingLoopLabel;

namespace {

// Delivers one tick as the timer would.
void tick(TypingLoopLabel& label, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        kit::TimerEvent event(kit::TimerEvent::TIMER);
        label.typingTimer()->dispatchEvent(event);
    }
}

quint32 colourOf(const TypingLoopLabel& label)
{
    return label.textFormat().color.value_or(0xFFFFFFFF);
}

// What the label must show after each tick of one whole cycle, with the default timing:
// n ticks to type a word of n characters, one tick that starts the hold, seven held
// ticks, and the eighth, which clears the label for the next word.
QStringList expectedCycle()
{
    QStringList shown;
    for (const QString word : {"beeping", "booming..", "downloading"}) {
        for (int n = 1; n <= word.size(); ++n)
            shown << word.left(n);
        for (int held = 0; held < 8; ++held)
            shown << word;
        shown << QString();
    }
    return shown;
}

} // namespace

TEST(TypingLoopLabel, ShowsNothingUntilStartedThenTypesTheFirstWordInItsColour)
{
    TypingLoopLabel label;
    EXPECT_EQ(label.text(), QString());
    EXPECT_FALSE(label.typingTimer()->running());
    EXPECT_FALSE(label.typingTimer()->hasEventListener(kit::TimerEvent::TIMER));
    EXPECT_EQ(label.typingTimer()->delay(), 80);

    label.start();
    EXPECT_TRUE(label.typingTimer()->running());
    EXPECT_EQ(label.text(), QString());
    EXPECT_EQ(colourOf(label), 0x3333FFu);
    EXPECT_EQ(label.textFormat().font, QStringLiteral("Arial"));
    EXPECT_EQ(label.textFormat().size, 14);
    tick(label);
    EXPECT_EQ(label.text(), QStringLiteral("b"));
    label.stop();
}

TEST(TypingLoopLabel, OneCycleTypesHoldsAndClearsEachWordInTurn)
{
    TypingLoopLabel label;
    label.start();
    const QStringList expected = expectedCycle();
    ASSERT_EQ(expected.size(), 54) << "27 characters and 3 x 9 ticks of hold";
    const quint32 colours[] = {0x3333FF, 0x009900, 0xFF6600};
    for (int i = 0; i < expected.size(); ++i) {
        const int before = label.currentMessageIndex();
        tick(label);
        ASSERT_EQ(label.text(), expected[i]) << "tick " << i + 1;
        EXPECT_EQ(colourOf(label), colours[label.currentMessageIndex()]) << "tick " << i + 1;
        if (label.currentMessageIndex() != before) {
            EXPECT_TRUE(label.text().isEmpty()) << "a new word starts from an empty label";
        }
    }
    EXPECT_EQ(label.currentMessageIndex(), 0) << "back to the first word";
    tick(label);
    EXPECT_EQ(label.text(), QStringLiteral("b"));
}

TEST(TypingLoopLabel, HoldLastsTheTicksThatUseUpThePause)
{
    struct Case {
        int interval;
        int pause;
        int heldTicks; // ticks after the one that starts the hold, the clearing one included
    };
    for (const Case& c : {Case{80, 600, 8}, Case{100, 600, 6}, Case{80, 80, 1}, Case{50, 120, 3}}) {
        TypingLoopLabel label(c.interval, c.pause);
        label.start();
        tick(label, 7 + 1); // "beeping" typed, hold started
        tick(label, c.heldTicks - 1);
        EXPECT_EQ(label.text(), QStringLiteral("beeping")) << c.interval << "/" << c.pause;
        tick(label);
        EXPECT_EQ(label.text(), QString()) << c.interval << "/" << c.pause;
        EXPECT_EQ(label.currentMessageIndex(), 1);
        label.stop();
    }
}

TEST(TypingLoopLabel, WithoutAPauseTheFirstWordStays)
{
    for (int pause : {0, -100}) {
        TypingLoopLabel label(80, pause);
        label.start();
        tick(label, 60);
        EXPECT_EQ(label.text(), QStringLiteral("beeping")) << pause;
        EXPECT_EQ(label.currentMessageIndex(), 0);
    }
}

TEST(TypingLoopLabel, StartAndStopAreIdempotent)
{
    TypingLoopLabel label;
    label.start();
    tick(label, 3);
    label.start(); // no reset, no second listener
    EXPECT_EQ(label.text(), QStringLiteral("bee"));
    EXPECT_EQ(label.typingTimer()->listenerCount(kit::TimerEvent::TIMER), 1);

    label.stop();
    label.stop();
    EXPECT_EQ(label.text(), QString()) << "emptied at once";
    EXPECT_FALSE(label.typingTimer()->running());
    EXPECT_EQ(label.typingTimer()->listenerCount(kit::TimerEvent::TIMER), 0);
}

TEST(TypingLoopLabel, TickAfterStopChangesNothingAndRestartBeginsAgain)
{
    TypingLoopLabel label;
    label.start();
    tick(label, 20); // into "booming.."
    ASSERT_EQ(label.currentMessageIndex(), 1);
    label.stop();
    tick(label); // one already on its way when stop ran
    EXPECT_EQ(label.text(), QString());

    label.start();
    EXPECT_EQ(colourOf(label), 0x3333FFu);
    tick(label);
    EXPECT_EQ(label.text(), QStringLiteral("b")) << "\"beeping\" from its first character";
}

TEST(TypingLoopLabel, RealTimerTypesAndDisposeStopsIt)
{
    TypingLoopLabel label(5, 10);
    label.start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return label.text().size() >= 3; }, 3000));
    label.dispose();
    EXPECT_FALSE(label.typingTimer()->running());
    EXPECT_EQ(label.typingTimer()->listenerCount(kit::TimerEvent::TIMER), 0);
    const QString frozen = label.text();
    // A timer of the same interval, started now, ticks after the label's would have:
    // timers of equal interval fire in start order.
    kit::Timer later(label.intervalMs());
    later.start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return later.currentCount() >= 8; }, 3000));
    EXPECT_EQ(label.text(), frozen);
}

TEST(TypingLoopLabel, LooksMidWord)
{
    TypingLoopLabel label;
    label.start();
    tick(label, (7 + 9) + (9 + 9) + 6); // "beeping" and "booming.." with their holds, then "downlo"
    ASSERT_EQ(label.text(), QStringLiteral("downlo"));
    label.validateNow();
    const QImage image = kit::test::renderToImage(label);
    bool orange = false;
    for (int y = 0; y < image.height() && !orange; ++y)
        for (int x = 0; x < image.width() && !orange; ++x)
            orange = ui_test::near(QColor::fromRgba(image.pixel(x, y)), QColor(0xFF, 0x66, 0x00), 30);
    EXPECT_TRUE(orange) << "typed in the word's colour";
    EXPECT_FALSE(kit::test::saveScreenshot(label, "typing-loop-label-mid-word").isEmpty());
    label.stop();
}

TEST(TypingLoopLabel, KeepsItsColoursWhenTheThemeStylesItLater)
{
    // Its owner starts it at once and places it afterwards: the theme's plain label style,
    // applied when the label joins the stage, must not turn the word black.
    tesmora::AppTheme::initializeTheme();
    TypingLoopLabel label;
    label.start();
    tick(label, 2);
    label.initializeNow(); // styled as on joining the stage
    label.validateNow();
    EXPECT_EQ(colourOf(label), 0x3333FFu);
    tick(label, 5 + 1 + 8); // the rest of "beeping", its hold, and the switch to the next word
    EXPECT_EQ(colourOf(label), 0x009900u);
    label.stop();
}
