// Pop-ups: overlay layer, modal blockers, centring, focus and removal.
#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/popups/PopUpManager.h"
#include "kit/popups/StageCloseListeners.h"
#include "kit/testing/Screenshot.h"

#include <QColor>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace kit;

namespace {

// A control of a fixed size that draws a white box with a shadow-like frame outside it.
class Dialog : public Control {
public:
    // The dark rectangle reaches 6 units past each edge, hence the 12 added to both sizes, and the
    // white one then covers its middle. The control's size stays w by h, so centring and hit
    // checks can be worked out without the frame. Focus is enabled because the focus tests expect
    // a shown dialog to receive it.
    Dialog(double w, double h)
    {
        setSize(w, h);
        set_focusEnabled(true);
        graphics().beginFill(0x000000, 0.3);
        graphics().drawRect(-6, -6, w + 12, h + 12); // an adornment outside its bounds
        graphics().endFill();
        graphics().beginFill(0xFFFFFF);
        graphics().drawRect(0, 0, w, h);
        graphics().endFill();
    }
};

// An object without a name and no display object at all both give an empty string. The blockers
// are unnamed, so they appear in the logs as nothing before the colon.
QString nameOf(EventDispatcher* d)
{
    auto* o = dynamic_cast<DisplayObject*>(d);
    return o ? o->name() : QString();
}

struct PopUpTest : ::testing::Test {
    // Builds a 400 by 300 stage with two neighbours: content fills the upper 276 units and the
    // status bar the last 24. Pop-ups are added with content as their parent, so the status bar
    // shows whether a blocker covers the whole stage or just that parent.
    void SetUp() override
    {
        WindowAttributes a;
        a.width = 400;
        a.height = 300;
        a.background = 0xEDEDF5;
        window = std::make_unique<Window>(a);
        stage = window->stage();
        stage->set_name("stage");
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        content = static_cast<Sprite*>(stage->addChild(new Sprite));
        content->set_name("content");
        content->graphics().beginFill(0x88AA88);
        content->graphics().drawRect(0, 0, 400, 276);
        content->graphics().endFill();
        statusBar = static_cast<Sprite*>(stage->addChild(new Sprite));
        statusBar->set_name("statusBar");
        statusBar->graphics().beginFill(0xDDDDDD);
        statusBar->graphics().drawRect(0, 276, 400, 24);
        statusBar->graphics().endFill();
    }
    void click(QPoint p) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p); }

    // The window is owned here; the three raw pointers below lead to the stage and to objects
    // placed on it, and are not deleted by the fixture.
    std::unique_ptr<Window> window;
    Stage* stage = nullptr;
    Sprite* content = nullptr;
    Sprite* statusBar = nullptr;
};

} // namespace

TEST_F(PopUpTest, ModalPopUpIsCentredAboveEverythingWithABlocker)
{
    auto* dialog = new Dialog(200, 100);
    dialog->set_name("dialog");
    // Without further arguments a pop-up is modal and centred: (400 - 200) / 2 = 100 across and
    // (300 - 100) / 2 = 100 down.
    PopUpManager::addPopUp(dialog, content);
    EXPECT_TRUE(PopUpManager::isPopUp(dialog));
    EXPECT_EQ(dialog->x(), 100);
    EXPECT_EQ(dialog->y(), 100);
    EXPECT_EQ(stage->numChildren(), 2); // the layer is not one of the stage's children
    EXPECT_EQ(stage->input().targetAt({390, 290}), stage->popUpLayer()->overlayOf(dialog)); // over the status bar too

    // Clicks on the blocker reach nothing beneath but are heard on the stage.
    QStringList contentClicks, stageClicks;
    content->addEventListener(MouseEvent::CLICK, [&](Event&) { contentClicks << "content"; });
    stage->addEventListener(MouseEvent::CLICK, [&](Event& e) { stageClicks << nameOf(e.target()); });
    click({20, 20});
    click({150, 150});
    EXPECT_TRUE(contentClicks.isEmpty());
    // Both clicks reach the stage. The first has the unnamed blocker as its target, so just the
    // second is compared by name.
    ASSERT_EQ(stageClicks.size(), 2);
    EXPECT_EQ(stageClicks[1], "dialog");

    // The frame drawn outside the pop-up's bounds shows; the blocker dims the status bar too.
    const QImage shot = test::renderToImage(*stage);
    test::saveScreenshot(*stage, "popup-modal");
    const QColor blocked = shot.pixelColor(20, 20);
    const QColor frame = shot.pixelColor(97, 150); // 3 px left of the pop-up
    // x 97 lies in the strip from 94 to 100 that belongs to the frame. The frame is painted over
    // the already dimmed content, so it must come out clearly darker than the blocker alone at
    // 20,20.
    EXPECT_LT(frame.lightness(), blocked.lightness() - 20) << "the adornment is not clipped to the pop-up";
    EXPECT_EQ(shot.pixelColor(150, 150), QColor(Qt::white));
    // The undimmed bar has a lightness of 221, so the pixel must be below 201 to pass.
    EXPECT_LT(shot.pixelColor(390, 290).lightness(), QColor(0xDDDDDD).lightness() - 20) << "status bar not dimmed";
    PopUpManager::removePopUp(dialog);
    EXPECT_FALSE(PopUpManager::isPopUp(dialog));
    // Removal detaches the dialog without deleting it, so the test can still use the pointer and
    // has to delete it at the end.
    EXPECT_EQ(dialog->parent(), nullptr);
    click({20, 20});
    EXPECT_EQ(contentClicks.size(), 1);
    delete dialog;
}

TEST_F(PopUpTest, RemovingAPopUpThatIsNotShownDoesNothing)
{
    Dialog stray(10, 10);
    // The argument is handed back even if it was never shown, so a caller can go on using the
    // result in both cases.
    EXPECT_EQ(PopUpManager::removePopUp(&stray), &stray);
    EXPECT_FALSE(PopUpManager::isPopUp(&stray));
    auto* other = content->addChild(new Sprite);
    PopUpManager::removePopUp(other); // an ordinary child stays where it is
    EXPECT_EQ(other->parent(), content);
}

TEST_F(PopUpTest, PopUpsStackInOrderEachModalWithItsOwnBlocker)
{
    auto* first = new Dialog(100, 60);
    auto* second = new Dialog(50, 40);
    auto* toast = new Dialog(80, 20);
    PopUpManager::addPopUp(first, content);
    PopUpManager::addPopUp(toast, content, false, false);
    PopUpManager::addPopUp(second, content);
    PopUpLayer* layer = stage->popUpLayer();
    EXPECT_EQ(layer->popUpCount(), 3);
    // The layer holds pop-ups and blockers in one list: first's blocker at 0, first at 1, toast at
    // 2, second's blocker at 3 and second at 4. popUpCount leaves the two blockers out, hence 3
    // against 5 children.
    EXPECT_EQ(layer->getChildIndex(first), 1);
    EXPECT_EQ(layer->getChildIndex(toast), 2);
    EXPECT_EQ(layer->getChildIndex(second), 4);
    EXPECT_EQ(layer->overlayOf(toast), nullptr);
    EXPECT_EQ(toast->x(), 0); // not centred
    // The later modal pop-up's blocker covers the earlier pop-ups too.
    EXPECT_EQ(stage->input().targetAt({5, 5}), layer->overlayOf(second));
    // This point lies below both centred boxes: first spans 120 to 180 down and second 130 to 170.
    // It therefore tests the blockers, not the dialogs.
    EXPECT_EQ(stage->input().targetAt({200, 200}), layer->overlayOf(second));

    PopUpManager::removePopUp(second);
    EXPECT_EQ(layer->numChildren(), 3); // its blocker went with it
    // The toast stands above first's blocker in the list and is not dimmed or blocked by it, so it
    // becomes reachable again as soon as second's blocker is gone.
    EXPECT_EQ(stage->input().targetAt({5, 5}), toast);
    EXPECT_EQ(stage->input().targetAt({200, 200}), layer->overlayOf(first));
    delete second;
}

TEST_F(PopUpTest, CentredPopUpsFollowResizes)
{
    auto* dialog = new Dialog(100, 50);
    PopUpManager::addPopUp(dialog, content);
    window->resize(600, 500);
    // The new size reaches the stage through the event loop, so the positions are read after it
    // has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->stageWidth() == 600; }, 10000));
    // (600 - 100) / 2 = 250 and (500 - 50) / 2 = 225. After the dialog grows to 200 by 100 the
    // same sum gives 200 both ways.
    EXPECT_EQ(dialog->x(), 250);
    EXPECT_EQ(dialog->y(), 225);
    EXPECT_DOUBLE_EQ(stage->popUpLayer()->overlayOf(dialog)->width(), 600);
    dialog->setSize(200, 100); // its own resize re-centres it too
    // Read straight after setSize with no wait or validation between, so re-centring has to happen
    // within that call.
    EXPECT_EQ(dialog->x(), 200);
    PopUpManager::centerPopUp(dialog);
    EXPECT_EQ(dialog->y(), 200);
}

TEST_F(PopUpTest, ModalPopUpHoldsTheKeyboardFocus)
{
    auto* field = content->addChild(new Sprite);
    field->set_name("field");
    field->setFocusPolicy(Qt::StrongFocus);
    field->setFocus();
    // The field must really hold the focus before the dialog opens, as this is the object that has
    // to get it back at the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->focus() == field; }, 10000));
    auto* dialog = new Dialog(100, 50);
    dialog->set_name("dialog");
    PopUpManager::addPopUp(dialog, content);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->focus() == dialog; }, 10000));
    QStringList keys;
    stage->addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) { keys << nameOf(e.target()); });
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(keys, QStringList({"dialog"}));
    field->setFocus(); // tabbing or code cannot move it beneath the blocker
    // Whatever the move queued (focus events, posted calls) is handled before this.
    auto handled = std::make_shared<bool>(false);
    // The flag is shared with the queued call and not kept as a plain local, so it still exists if
    // the wait gives up before the call has run.
    QMetaObject::invokeMethod(qApp, [handled] { *handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([handled] { return *handled; }, 10000));
    // Checked after the queue has been worked off. Read right after setFocus, it could pass simply
    // because the move had not happened yet.
    EXPECT_EQ(stage->focus(), dialog);
    PopUpManager::removePopUp(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage->focus() == field; }, 10000)); // given back
    delete dialog;
}

TEST_F(PopUpTest, ClosingFromTheBlockersOwnClickIsSafe)
{
    auto* dialog = new Dialog(100, 50);
    PopUpManager::addPopUp(dialog, content);
    // The click bubbles from the blocker to the stage, so the listener removes the blocker while
    // that blocker's own event is still being delivered. deleteLater keeps the dialog alive until
    // the delivery is over.
    stage->addEventListener(MouseEvent::CLICK, [&](Event&) {
        if (PopUpManager::isPopUp(dialog)) {
            PopUpManager::removePopUp(dialog);
            dialog->deleteLater();
        }
    });
    click({10, 10});
    // Deferred deletions normally wait for the event loop; asking for them by type carries them
    // out here, before the layer is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stage->popUpLayer()->numChildren(), 0);
}

TEST_F(PopUpTest, TopLevelApplicationIsTheRegisteredRoot)
{
    auto* root = new Dialog(10, 10);
    stage->addChild(root);
    // The application root is kept by PopUpManager and not by the fixture, so it is reset at the
    // end; otherwise it would still point to this root after the window is gone.
    PopUpManager::set_topLevelApplication(root);
    EXPECT_EQ(PopUpManager::topLevelApplication(), root);
    auto* dialog = new Dialog(20, 20);
    PopUpManager::addPopUp(dialog, nullptr); // no parent: the application's stage
    EXPECT_EQ(dialog->stage(), stage);
    PopUpManager::set_topLevelApplication(nullptr);
}

TEST_F(PopUpTest, TheTopmostPopUpAndWhatEachPopUpHolds)
{
    auto* dialog = new Dialog(200, 100);
    auto* inside = static_cast<Sprite*>(dialog->addChild(new Sprite));
    // Two levels down, so that finding the holder takes a climb through inside and not just a look
    // at the direct parent.
    auto* deeper = inside->addChild(new Sprite);
    EXPECT_FALSE(PopUpManager::isTopMostPopUp(dialog)) << "not shown yet";
    PopUpManager::addPopUp(dialog, content);
    EXPECT_TRUE(PopUpManager::isTopMostPopUp(dialog));
    // Fetched while the dialog is shown, since the blocker exists just for that time.
    DisplayObject* blocker = stage->popUpLayer()->overlayOf(dialog);

    struct Case {
        const char* what;
        const EventDispatcher* object;
        DisplayObject* holder;
    };
    // The blocker is the special row: it is the dialog's sibling in the layer, not its child, and
    // still counts as the dialog's. The layer itself holds pop-ups but belongs to none, so it
    // gives null like the stage does.
    const Case cases[] = {
        {"the pop-up itself", dialog, dialog},
        {"a child two levels down", deeper, dialog},
        {"its blocker", blocker, dialog},
        {"the screens beneath", content, nullptr},
        {"the stage", stage, nullptr},
        {"the layer", stage->popUpLayer(), nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopUpManager::popUpContaining(c.object), c.holder) << c.what;

    // Any pop-up shown later is above it, modal or not, until it goes.
    auto* list = new Dialog(40, 40);
    PopUpManager::addPopUp(list, content, false, false);
    EXPECT_FALSE(PopUpManager::isTopMostPopUp(dialog));
    EXPECT_TRUE(PopUpManager::isTopMostPopUp(list));
    EXPECT_EQ(PopUpManager::popUpContaining(list), list);
    PopUpManager::removePopUp(list);
    EXPECT_TRUE(PopUpManager::isTopMostPopUp(dialog));
    EXPECT_FALSE(PopUpManager::isTopMostPopUp(list));
    EXPECT_EQ(PopUpManager::popUpContaining(list), nullptr) << "a removed pop-up holds nothing";
    delete list;

    PopUpManager::removePopUp(dialog);
    EXPECT_FALSE(PopUpManager::isTopMostPopUp(dialog));
    // deeper is still a descendant of the dialog; what has changed is that the dialog is no longer
    // a pop-up.
    EXPECT_EQ(PopUpManager::popUpContaining(deeper), nullptr);
    delete dialog;
}

TEST_F(PopUpTest, StageEventsBelongToTheTopmostPopUpUnlessAnotherOneTookThem)
{
    auto* dialog = new Dialog(200, 100);
    dialog->set_name("dialog");
    PopUpManager::addPopUp(dialog, content);
    QStringList heard;
    // The question is asked in a stage listener, at the end of the bubbling, where code that
    // closes a pop-up from the stage would ask it.
    stage->addEventListener(MouseEvent::CLICK, [&](Event& e) {
        heard << nameOf(e.target()) + (PopUpManager::isStageEventFor(dialog, e) ? ":own" : ":other");
    });
    stage->addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) {
        heard << nameOf(e.target()) + (PopUpManager::isStageEventFor(dialog, e) ? ":own" : ":other");
    });
    click({150, 150}); // on the dialog
    click({10, 10});   // on its blocker
    // The dialog covers 100 to 300 across and 100 to 200 down. The second click misses it and hits
    // its unnamed blocker, which counts as its own too.
    EXPECT_EQ(heard, QStringList({"dialog:own", ":own"}));

    // A second modal pop-up (an alert) above it takes clicks and keys, also on its own
    // blocker; Escape closes that alert while the key is still on its way to the stage.
    heard.clear();
    auto* alert = new Dialog(60, 40);
    alert->set_name("alert");
    PopUpManager::addPopUp(alert, content);
    // This runs before the key reaches the stage. By then the alert is no longer a pop-up and the
    // dialog is the topmost one, so a plain look at the order would wrongly give the key to the
    // dialog. deleteLater leaves the alert alive for the stage listener, which still reads its
    // name.
    alert->addEventListener(KeyboardEvent::KEY_DOWN, [&](Event&) {
        PopUpManager::removePopUp(alert);
        alert->deleteLater();
    });
    click({200, 150}); // on the alert
    // The alert spans 170 to 230 across and 130 to 170 down, so this point is over the dialog but
    // outside the alert, and the alert's blocker takes it.
    click({150, 110}); // on the dialog, beneath the alert's blocker
    KeyboardEvent escape(KeyboardEvent::KEY_DOWN, 27);
    // Dispatched directly to the alert, so the whole path up to the stage has run when the call
    // returns.
    alert->dispatchEvent(escape);
    EXPECT_EQ(heard, QStringList({"alert:other", ":other", "alert:other"}));
    EXPECT_TRUE(PopUpManager::isTopMostPopUp(dialog)) << "the alert is gone";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    heard.clear();
    click({150, 150});
    EXPECT_EQ(heard, QStringList({"dialog:own"}));
    PopUpManager::removePopUp(dialog);
    click({150, 150});
    // The click now lands on content, and a dialog that is not shown can claim no stage event,
    // although nothing else is open.
    EXPECT_EQ(heard, QStringList({"dialog:own", "content:other"})) << "a closed pop-up owns nothing";
    delete dialog;
}

TEST_F(PopUpTest, DeletingAShownPopUpTakesItAndItsBlockerOffTheLayer)
{
    auto* field = content->addChild(new Sprite);
    field->setFocusPolicy(Qt::StrongFocus);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->focus() == field; }, 10000));
    auto* under = new Dialog(200, 100);
    PopUpManager::addPopUp(under, content);
    auto* dialog = new Dialog(100, 50);
    PopUpManager::addPopUp(dialog, content);
    // The focus has now passed from field to under to dialog. The deletions below have to undo it
    // one step at a time, in reverse.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->focus() == dialog; }, 10000));

    // No removePopUp comes before this, so the layer itself has to notice that the pop-up is going
    // and drop its entry and its blocker.
    delete dialog; // shown, modal and focused
    PopUpLayer* layer = stage->popUpLayer();
    EXPECT_EQ(layer->popUpCount(), 1);
    EXPECT_TRUE(PopUpManager::isTopMostPopUp(under));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The two that remain are under and its own blocker. Deferred deletions are run before the
    // count so that nothing waiting to be deleted is included.
    EXPECT_EQ(layer->numChildren(), 2) << "its blocker went with it";
    // The focus goes to the pop-up beneath and not straight to the field, which is still behind
    // under's blocker.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage->focus() == under; }, 10000));

    delete under;
    EXPECT_EQ(layer->popUpCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage->focus() == field; }, 10000)) << "focus given back";
    click({10, 10});
    EXPECT_EQ(stage->input().targetAt({10, 10}), content) << "no blocker left";
}

TEST_F(PopUpTest, StageCloseListenersHandAPopUpTheKeysAndClicksThatCloseIt)
{
    auto* dialog = new Dialog(200, 100); // at 100,100 in the 400 x 300 window
    dialog->set_name("dialog");
    StageCloseListeners listeners;
    QStringList closes;
    auto onKey = [&](KeyboardEvent& e) {
        // The bool is formatted as a number, so the entries end in 1 when the event should close
        // the dialog and in 0 when it should not.
        closes << QStringLiteral("key %1:%2").arg(e.keyCode()).arg(PopUpManager::isCloseKeyFor(dialog, e));
    };
    auto onClick = [&](MouseEvent& e) {
        closes << QStringLiteral("click:%1").arg(PopUpManager::isClickOutside(dialog, e));
    };
    // Before it is shown the dialog has no stage to listen on. attach reports that by returning
    // false and can be called again later.
    EXPECT_FALSE(listeners.attach(dialog, onKey, onClick)) << "not on a stage";
    PopUpManager::addPopUp(dialog, content);
    EXPECT_TRUE(listeners.attach(dialog, onKey, onClick));
    // A second set of listeners would log each click and key twice; the four entries expected
    // below show that this does not happen.
    EXPECT_FALSE(listeners.attach(dialog, onKey, onClick)) << "already listening";

    click({150, 150}); // inside
    click({10, 10});   // outside, on its blocker
    QTest::keyClick(window->windowHandle(), Qt::Key_A);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(closes, QStringList({"click:0", "click:1", "key 65:0", "key 27:1"}));

    // Beneath an alert, neither the alert's clicks nor its Escape are the dialog's.
    closes.clear();
    auto* alert = new Dialog(60, 40);
    PopUpManager::addPopUp(alert, content);
    click({10, 10});
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    // The callbacks still run, because they listen on the stage, but both answers are now 0. The
    // click at 10,10 hits the alert's blocker, so for the dialog it is not a click outside, and
    // the Escape belongs to the alert.
    EXPECT_EQ(closes, QStringList({"click:0", "key 27:0"}));
    delete alert;

    closes.clear();
    // Detaches both callbacks while the dialog still exists, since they pass its pointer to
    // PopUpManager on each event.
    listeners.clear();
    EXPECT_FALSE(listeners.attached());
    click({10, 10});
    EXPECT_TRUE(closes.isEmpty());
    delete dialog;
}
