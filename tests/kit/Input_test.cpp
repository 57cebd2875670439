// Pointer, key and focus input through a real (offscreen) window.
#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Shape.h"
#include "kit/display/Sprite.h"
#include "kit/events/FocusEvent.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"

#include <QLineEdit>
#include <QToolTip>
#include <QWheelEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace kit;

namespace {

// The rectangle is drawn from the sprite's own origin and then moved, so a point hits it when it
// lies within x to x + w and y to y + h of the parent. The caller gets a sprite without a parent
// and hands it to addChild.
Sprite* box(double x, double y, double w, double h, const QString& name)
{
    auto* s = new Sprite;
    s->graphics().beginFill(0x4477AA);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    s->setPosition(x, y);
    s->set_name(name);
    return s;
}

// Gives "-" for null or for a dispatcher that is no display object and "?" for a display object
// without a name, so the logs can tell the two cases apart.
QString nameOf(EventDispatcher* d)
{
    auto* o = dynamic_cast<DisplayObject*>(d);
    return o ? (o->name().isEmpty() ? QStringLiteral("?") : o->name()) : QStringLiteral("-");
}

struct InputTest : ::testing::Test {
    static WindowAttributes attributes()
    {
        WindowAttributes a;
        a.width = 300;
        a.height = 200;
        return a;
    }
    // The native handle is fetched after the window is exposed, since a widget has no window
    // handle before its native window exists. A failed ASSERT here keeps the test body from
    // running with a null handle.
    void SetUp() override
    {
        window = std::make_unique<Window>(attributes());
        stage = window->stage();
        stage->set_name("stage");
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        handle = window->windowHandle();
    }
    void click(QPoint p) { QTest::mouseClick(handle, Qt::LeftButton, {}, p); }
    void moveTo(QPoint p) { QTest::mouseMove(handle, p); }

    std::unique_ptr<Window> window;
    // Both raw pointers are obtained from the window and are not deleted here; they are of use
    // only while the window lives.
    Stage* stage = nullptr;
    QWindow* handle = nullptr;
};

} // namespace

TEST_F(InputTest, ClickGoesToTheObjectUnderThePointerAndBubblesToTheStage)
{
    auto* panel = static_cast<Sprite*>(stage->addChild(box(20, 20, 200, 100, "panel")));
    auto* button = panel->addChild(box(30, 10, 40, 20, "button"));
    QStringList log;
    double localX = -1, stageX = -1;
    for (const QString& type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK}) {
        // The type is captured by value because the loop variable is gone when the listener runs;
        // the log outlives the clicks and can be held by reference. Listening on the stage shows
        // that the events bubble up to it.
        stage->addEventListener(type, [&log, type](Event& e) { log << type + ":" + nameOf(e.target()); });
    }
    button->addEventListener(MouseEvent::CLICK, [&](Event& e) {
        auto& m = static_cast<MouseEvent&>(e);
        localX = m.localX();
        stageX = m.stageX();
    });
    // The button starts at 20 + 30 = 50 across and 20 + 10 = 30 down in the stage, so this point
    // is 5 units inside it on both axes. That gives a localX of 5 against a stageX of 55.
    click({55, 35});
    EXPECT_EQ(log, QStringList({"mouseDown:button", "mouseUp:button", "click:button"}));
    EXPECT_DOUBLE_EQ(localX, 5);
    EXPECT_DOUBLE_EQ(stageX, 55);

    log.clear();
    click({280, 180}); // nothing there: the stage itself
    EXPECT_EQ(log, QStringList({"mouseDown:stage", "mouseUp:stage", "click:stage"}));
}

TEST_F(InputTest, PressAndReleaseOnDifferentObjectsIsNoClick)
{
    stage->addChild(box(0, 0, 50, 50, "a"));
    stage->addChild(box(100, 0, 50, 50, "b"));
    int clicks = 0;
    stage->addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicks; });
    QTest::mousePress(handle, Qt::LeftButton, {}, {10, 10});
    // The press falls on a (0 to 50) and the release on b (100 to 150). Not even the stage, which
    // contains both, gets a click from this pair.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, {110, 10});
    EXPECT_EQ(clicks, 0);
}

TEST_F(InputTest, TransparentOverlayDoesNotDeadenWhatLiesBeneath)
{
    auto* beneath = stage->addChild(box(0, 0, 300, 200, "beneath"));
    // The overlay lies above beneath but draws nothing itself, and just its corner child, from
    // 250,150 to 290,190, can be hit. The click at 100,100 therefore falls through, while the one
    // at 260,160 stops at the corner.
    auto* overlay = static_cast<Sprite*>(stage->addChild(new Sprite));
    overlay->set_name("overlay");
    overlay->addChild(box(250, 150, 40, 40, "corner"));
    QStringList clicked;
    stage->addEventListener(MouseEvent::CLICK, [&](Event& e) { clicked << nameOf(e.target()); });
    click({100, 100});
    click({260, 160});
    EXPECT_EQ(clicked, QStringList({"beneath", "corner"}));
    Q_UNUSED(beneath);
}

TEST_F(InputTest, OverAndOutBubbleAndRollEventsDoNot)
{
    auto* row = static_cast<Sprite*>(stage->addChild(box(0, 0, 200, 50, "row")));
    row->addChild(box(10, 10, 20, 20, "star1"));
    row->addChild(box(40, 10, 20, 20, "star2"));
    QStringList log;
    row->addEventListener(MouseEvent::MOUSE_OVER, [&](Event& e) { log << "over:" + nameOf(e.target()); });
    row->addEventListener(MouseEvent::MOUSE_OUT, [&](Event& e) { log << "out:" + nameOf(e.target()); });
    row->addEventListener(MouseEvent::ROLL_OUT, [&](Event& e) { log << "rollOut:" + nameOf(e.target()); });
    row->addEventListener(MouseEvent::ROLL_OVER, [&](Event& e) { log << "rollOver:" + nameOf(e.target()); });
    // 250 / 10 is 25, a height inside the 50 unit row, and x 150 is clear of both stars.
    moveTo({150, 250 / 10}); // over the row
    moveTo({15, 15});        // star1
    moveTo({45, 15});        // straight to star2
    moveTo({250, 150});      // off the row
    // Going from the row onto a star takes the pointer off the row as a target, so out:row is
    // logged, but it is still within the row, so no rollOut follows. That one comes at the end,
    // when the pointer leaves the row altogether. The stars' own roll events do not bubble and
    // thus never reach these listeners.
    EXPECT_EQ(log, QStringList({"over:row", "rollOver:row", "out:row", "over:star1", "out:star1", "over:star2",
                                "out:star2", "rollOut:row"}));
}

TEST_F(InputTest, HandCursorOverButtons)
{
    auto* button = static_cast<Sprite*>(stage->addChild(box(10, 10, 50, 30, "button")));
    button->set_buttonMode(true);
    moveTo({20, 20});
    EXPECT_EQ(handle->cursor().shape(), Qt::PointingHandCursor);
    moveTo({200, 150});
    EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
    // The switch is made while the pointer is elsewhere; on its return the arrow is shown although
    // button mode is still on.
    button->set_useHandCursor(false);
    moveTo({20, 20});
    EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(InputTest, KeysGoToTheFocusedObjectAndBubbleToTheStage)
{
    auto* panel = static_cast<Sprite*>(stage->addChild(box(0, 0, 100, 100, "panel")));
    auto* field = panel->addChild(box(10, 10, 50, 20, "field"));
    QStringList log;
    stage->addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) {
        log << nameOf(e.target()) + ":" + QString::number(static_cast<KeyboardEvent&>(e).keyCode());
    });
    // No object has been given the focus yet, so the stage itself is the target and the log starts
    // with stage:27.
    QTest::keyClick(handle, Qt::Key_Escape);
    field->setFocus();
    // Focus may change after setFocus has returned. Sending the keys without this wait could still
    // deliver them to the stage.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->focus() == field; }, 10000));
    QTest::keyClick(handle, Qt::Key_Return);
    QTest::keyClick(handle, Qt::Key_A);
    EXPECT_EQ(log, QStringList({"stage:27", "field:13", "field:65"}));
}

TEST_F(InputTest, FocusEventsNameBothSides)
{
    auto* a = stage->addChild(box(0, 0, 50, 50, "a"));
    auto* b = stage->addChild(box(60, 0, 50, 50, "b"));
    QStringList log;
    for (auto* o : {a, b}) {
        o->addEventListener(FocusEvent::FOCUS_IN, [&](Event& e) {
            log << "in:" + nameOf(e.target()) + "<" + nameOf(static_cast<FocusEvent&>(e).relatedObject());
        });
        o->addEventListener(FocusEvent::FOCUS_OUT, [&](Event& e) { log << "out:" + nameOf(e.target()); });
    }
    a->setFocus();
    // Each change is awaited by the number of entries it adds: one for the first focus-in, then
    // two more for a's loss and b's gain. Moving on to b too early could mix the two changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 1; }, 10000));
    b->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 3; }, 10000));
    // The part after "<" is the object that lost the focus: "-" for a, as no display object had it
    // before, and a for b. The focus-out of the old side comes before the focus-in of the new one.
    EXPECT_EQ(log, QStringList({"in:a<-", "out:a", "in:b<a"}));
}

TEST_F(InputTest, HostedTextFieldTakesFocusAndTyping)
{
    auto* holder = static_cast<Sprite*>(stage->addChild(box(20, 20, 150, 40, "holder")));
    auto* edit = new QLineEdit(holder);
    // The rectangle is in the holder's coordinates, so with the holder at 20,20 the field covers
    // 25,25 to 165,55 in the window. The click at 60,40 lands in it.
    holder->placeWidget(edit, QRectF(5, 5, 140, 30));
    edit->show();
    click({60, 40});
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 10000));
    QStringList keys;
    stage->addEventListener(KeyboardEvent::KEY_DOWN,
                            [&](Event& e) { keys << nameOf(e.target()); });
    // The keys go to the window's handle and not straight to the line edit, so the window has to
    // route them. Each key must both type into the field and be reported to the stage's listeners.
    QTest::keyClick(handle, 'h');
    QTest::keyClick(handle, 'i');
    EXPECT_EQ(edit->text(), "hi");
    EXPECT_EQ(keys, QStringList({"holder", "holder"})); // the display object around the field
    moveTo({60, 40});
    EXPECT_EQ(handle->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(InputTest, DisabledRootTakesNeitherPointerNorKeysUntilEnabledAgain)
{
    // The application's root switched off (as a remote switch does): nothing under it
    // hears the user, the stage still does.
    auto* root = new Control;
    root->set_name("root");
    root->setSize(300, 200);
    stage->addChild(root);
    auto* button = root->addChild(box(200, 20, 60, 30, "button"));
    auto* holder = static_cast<Sprite*>(root->addChild(box(20, 20, 150, 40, "holder")));
    auto* edit = new QLineEdit(holder);
    holder->placeWidget(edit, QRectF(5, 5, 140, 30));
    edit->show();
    click({60, 40});
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 10000));
    // Typed while the root is still enabled, this letter proves that the field takes keys. The
    // later check for "a" then shows that the b sent after the switch-off was kept out.
    QTest::keyClick(handle, 'a');

    QStringList heard;
    button->addEventListener(MouseEvent::CLICK, [&](Event&) { heard << "button"; });
    stage->addEventListener(MouseEvent::CLICK, [&](Event& e) { heard << "click:" + nameOf(e.target()); });
    stage->addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) { heard << "key:" + nameOf(e.target()); });
    // The line edit holds the focus at this moment, so the key that follows must be turned away
    // from a widget that was just receiving input, not merely from an unfocused one.
    root->set_enabled(false);
    click({220, 30});
    click({60, 40});
    QTest::keyClick(handle, 'b');
    EXPECT_EQ(edit->text(), "a");
    // Both clicks lie over children of the root, the first on the button and the second on the
    // field, yet their target is the stage. The disabled branch is passed over as a whole and does
    // not swallow the input.
    EXPECT_EQ(heard, QStringList({"click:stage", "click:stage", "key:stage"}));

    root->set_enabled(true);
    heard.clear();
    click({220, 30});
    // The button's own listener comes first and the stage's second, as the click starts at its
    // target and bubbles up.
    EXPECT_EQ(heard, QStringList({"button", "click:button"}));
}

TEST_F(InputTest, WheelAndDoubleClick)
{
    auto* list = stage->addChild(box(0, 0, 200, 150, "list"));
    int delta = 0;
    int downs = 0;
    list->addEventListener(MouseEvent::MOUSE_WHEEL, [&](Event& e) { delta += static_cast<MouseEvent&>(e).delta(); });
    list->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { ++downs; });
    // An angle delta of -120 is one notch of a common mouse wheel turned towards the user, and the
    // kit reports it as -3. sendEvent delivers at once and does not take ownership, so the event
    // can live on the stack and delta can be read on the next line.
    QWheelEvent wheel(QPointF(50, 50), window->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(handle, &wheel);
    EXPECT_EQ(delta, -3);
    QTest::mouseDClick(handle, Qt::LeftButton, {}, {50, 50});
    EXPECT_EQ(downs, 2); // both presses of a double click
}

TEST_F(InputTest, ToolTipOfTheObjectUnderThePointer)
{
    auto* button = static_cast<Sprite*>(stage->addChild(box(10, 10, 60, 30, "button")));
    auto* icon = button->addChild(box(5, 5, 10, 10, "icon"));
    Q_UNUSED(icon);
    button->set_toolTip("Add to collection");
    moveTo({15, 15});
    moveTo({16, 16}); // over the icon: the tip comes from its parent
    // The tip is shown after a delay, not during the move itself, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
    EXPECT_EQ(QToolTip::text(), "Add to collection");
    // The tool tip belongs to the whole application, so it is put away before another test can
    // find it still visible.
    QToolTip::hideText();
}

TEST(Keyboard, MapsQtKeysToKitCodes)
{
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int code;
    };
    // The modifiers matter for some keys: 7 with the keypad flag gives 103, while 0 from the main
    // row gives 48. Others ignore them, such as Enter, which shares 13 with Return, or Z, which
    // stays 90 with Shift held. A key Qt cannot name maps to 0.
    const Case cases[] = {
        {Qt::Key_Return, {}, 13},     {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Escape, {}, 27},     {Qt::Key_Back, {}, 0x4000010E},
        {Qt::Key_A, {}, 65},          {Qt::Key_Z, Qt::ShiftModifier, 90},
        {Qt::Key_0, {}, 48},          {Qt::Key_7, Qt::KeypadModifier, 103},
        {Qt::Key_Left, {}, 37},       {Qt::Key_Up, {}, 38},
        {Qt::Key_Right, {}, 39},      {Qt::Key_Down, {}, 40},
        {Qt::Key_Tab, {}, 9},         {Qt::Key_Backspace, {}, 8},
        {Qt::Key_Delete, {}, 46},     {Qt::Key_Space, {}, 32},
        {Qt::Key_F1, {}, 112},        {Qt::Key_F12, {}, 123},
        {Qt::Key_Shift, {}, 16},      {Qt::Key_Control, {}, 17},
        {Qt::Key_Home, {}, 36},       {Qt::Key_PageDown, {}, 34},
        {Qt::Key_Comma, {}, 188},     {Qt::Key_Period, {}, 190},
        {Qt::Key_unknown, {}, 0},
    };
    // EXPECT lets the loop go on after a mismatch, so one run lists all the wrong codes, each with
    // its Qt key.
    for (const Case& c : cases)
        EXPECT_EQ(Keyboard::keyCodeFromQt(c.qtKey, c.modifiers), c.code) << "Qt key " << c.qtKey;
}
