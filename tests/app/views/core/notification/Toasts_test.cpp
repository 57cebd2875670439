// Toasts: the request, the manager's stack in the notification area and the standard toast.
#include "scripts/utils/NotificationManager.h"
#include "scripts/events/NotificationEvent.h"
#include "views/core/notification/NotificationItemView.h"

#include "app/themes/ThemeFixture.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/time/Actuate.h"
#include "kit/time/Clock.h"
#include "kit/time/Timeout.h"
#include "support/TestSupport.h"
#include "support/ServiceViews.h"

#include <QTest>
#include <QWindow>

using namespace tesmora;
using testing_support::waitUntil;

namespace {

// The window's root (1300 by 900) with the notification area as the shell places it.
struct ToastsTest : test::ThemeFixture {
    // Google Test runs this once before the suite's first fixture is built, so the asset folder is
    // known before any toast asks for its icons.
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }
    // The order matters: the window must be exposed before a test can send it real mouse clicks,
    // the area must hang under the root before the manager gets it, and the closing validation
    // gives the empty area its place before the first toast arrives.
    ToastsTest()
    {
        kit::WindowAttributes attributes;
        attributes.width = 1300;
        attributes.height = 900;
        attributes.background = 0xEDEDF5;
        window = std::make_unique<kit::Window>(attributes);
        stage = window->stage();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        root = new kit::LayoutGroup();
        root->setSize(1300, 900);
        root->set_layout(std::make_shared<kit::AnchorLayout>());
        area = new kit::LayoutGroup();
        auto anchors = std::make_shared<kit::AnchorLayoutData>();
        // A negative anchor pushes the area past the root's edge: its right side lies at 1300 + 10
        // = 1310, so the last 10 px of each toast fall outside the window.
        anchors->set_right(-10);
        // Puts the area's lower edge at 900 - 30 = 870, where the oldest toast's bottom edge is
        // expected.
        anchors->set_bottom(30);
        area->set_layoutData(anchors);
        root->addChild(area);
        stage->addChild(root);
        // The manager is one shared object for all tests, so each fixture hands it its own area
        // and the destructor takes it back.
        manager()->set_rootContainer(area);
        testing_support::giveToastsTheirView();
        stage->validateNow();
    }
    // A destructor's body runs before the members are destroyed, so the manager lets go of the
    // area while the window still exists and the next test does not start with a stale pointer.
    ~ToastsTest() override { manager()->set_rootContainer(nullptr); }

    static NotificationManager* manager() { return NotificationManager::getInstance(); }
    // Sends a request and returns the area's first child, which is the new toast because the
    // newest is placed at index 0. The validation in between makes its bounds readable at once.
    kit::DisplayObject* show(NotificationType kind, const QString& value, kit::DisplayObject* custom = nullptr)
    {
        manager()->showNotification(NotificationEvent(NotificationEvent::NOTIFICATION, kind, value, custom));
        stage->validateNow();
        return area->getChildAt(0);
    }
    // Gives null when the first child is not the standard view, as with a custom one. Tests that
    // use the result unchecked therefore rely on a request without a custom view.
    NotificationItemView* toast(NotificationType kind, const QString& value)
    {
        return dynamic_cast<NotificationItemView*>(show(kind, value));
    }
    // A toast's rectangle in the root's coordinates.
    kit::Rectangle placeOf(kit::DisplayObject* view) const { return view->getBounds(root); }
    // Runs the deletions the manager asked for (the test body runs outside the event loop).
    static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Sends a real click through the native window instead of dispatching an event, so the object
    // must be laid out, in sight and hit at its centre for the click to reach it.
    void clickCentreOf(kit::DisplayObject* object)
    {
        const kit::Point p = object->localToGlobal({object->width() / 2, object->height() / 2});
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPointF(p.x, p.y).toPoint());
    }

    // Owns the window. The pointers below are borrowed: the stage comes from this window, and the
    // fixture never deletes the root or the area itself.
    std::unique_ptr<kit::Window> window;
    kit::Stage* stage = nullptr;
    kit::LayoutGroup* root = nullptr;
    kit::LayoutGroup* area = nullptr;
};

} // namespace

TEST_F(ToastsTest, ASecondManagerIsRefused)
{
    // Makes sure the shared instance exists, so that the construction below is a second one
    // whichever test runs first.
    manager();
    try {
        NotificationManager second;
        FAIL() << "a second manager was made";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "New Instances Not Possible.");
    }
    EXPECT_NE(manager(), nullptr);
}

TEST_F(ToastsTest, RequestDefaultsAndClone)
{
    auto* custom = new kit::LayoutGroup();
    const NotificationEvent request(NotificationEvent::NOTIFICATION, NotificationType::ERROR, "Oops", custom);
    EXPECT_EQ(request.type(), "event-new-notification");
    EXPECT_EQ(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM, "event-close-notification-view-item");
    EXPECT_FALSE(request.bubbles());
    EXPECT_TRUE(request.cancelable());
    // The clone has to keep the derived type, since a listener reads the kind, the value and the
    // view from it; a plain event would give null in the cast below.
    const auto copy = request.clone();
    const auto* typed = copy->as<NotificationEvent>();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->notificationType(), NotificationType::ERROR);
    EXPECT_EQ(typed->notificationValue(), "Oops");
    EXPECT_EQ(typed->customNotificationView(), custom);
    // The numbers are fixed here because TheSentenceByKindOfRequest uses them as indexes into its
    // list of screenshot names.
    EXPECT_EQ(int(NotificationType::WORKING), 0);
    EXPECT_EQ(int(NotificationType::COMPLETED), 1);
    EXPECT_EQ(int(NotificationType::ERROR), 2);
    // The request and its copy hold the same pointer, so the view is deleted once, here, and not
    // by either event.
    delete custom;
}

TEST_F(ToastsTest, ThreeToastsStackNewestOnTopAndAClosedOneLeavesNoGap)
{
    auto* first = toast(NotificationType::COMPLETED, "One.");
    auto* second = toast(NotificationType::COMPLETED, "Two.");
    auto* third = toast(NotificationType::COMPLETED, "Three.");
    ASSERT_EQ(area->numChildren(), 3);
    EXPECT_EQ(area->getChildAt(0), third);
    EXPECT_EQ(area->getChildAt(2), first);

    // The rectangles are taken before anything closes, and later checks measure again, because a
    // removal moves the toasts that remain.
    const kit::Rectangle a = placeOf(first), b = placeOf(second), c = placeOf(third);
    EXPECT_DOUBLE_EQ(a.y + a.height, 900 - 30) << "the oldest sits 30 px above the bottom";
    // The gap is 14 px. Were each toast 60 px high, the first would span 810 to 870 and the second
    // 736 to 796, since 796 + 14 = 810.
    EXPECT_DOUBLE_EQ(b.y + b.height + 14, a.y);
    EXPECT_DOUBLE_EQ(c.y + c.height + 14, b.y);
    EXPECT_DOUBLE_EQ(a.x + a.width, 1300 + 10) << "the area's right anchor";
    EXPECT_DOUBLE_EQ(a.width, 370);
    for (auto* view : {first, second, third}) {
        // Ends the fade-in first, otherwise the tween could overwrite the full opacity set on the
        // next line and the screenshot would show pale toasts.
        kit::Actuate::stop(view);
        view->set_alpha(1);
    }
    kit::test::saveScreenshot(*stage, QStringLiteral("toasts-three-stacked"));

    // A QPointer turns null when its object is deleted, which lets the test see the deletion
    // without touching freed memory.
    QPointer<NotificationItemView> closed(second);
    second->closeThis();
    // The stack closes up during layout, so the positions below are right only after this pass.
    stage->validateNow();
    ASSERT_EQ(area->numChildren(), 2);
    EXPECT_EQ(area->getChildAt(0), third);
    EXPECT_EQ(area->getChildAt(1), first);
    EXPECT_DOUBLE_EQ(placeOf(third).y + placeOf(third).height + 14, placeOf(first).y) << "closed up";
    runDeferredDeletes();
    EXPECT_TRUE(closed.isNull()) << "the manager deletes a removed toast";
}

TEST_F(ToastsTest, ACustomViewStaysUntilItsOwnCloseEventAndTheRequesterHearsItFirst)
{
    auto* custom = new kit::LayoutGroup();
    custom->setSize(370, 80);
    std::vector<QString> order;
    // Added before the view is shown, and so before the manager adds its own listener. Listeners
    // run in that order, which lets the requester still find the view in the area.
    custom->addEventListener(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM, [&](kit::Event&) {
        order.push_back(custom->parent() == area ? "requester, still shown" : "requester, already gone");
    });
    EXPECT_EQ(show(NotificationType::WORKING, QString(), custom), custom) << "shown as it is";
    EXPECT_EQ(custom->numChildren(), 0) << "no standard content";
    const int pending = kit::pendingTimeouts();
    // One listener is the requester's from above, the other the manager's, which removes the view
    // when the event comes.
    EXPECT_EQ(custom->listenerCount(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM), 2);

    QPointer<kit::LayoutGroup> guard(custom);
    // A validation pass and what was queued to be deleted: neither starts a timer or removes it.
    stage->validateNow();
    QCoreApplication::sendPostedEvents();
    runDeferredDeletes();
    EXPECT_EQ(kit::pendingTimeouts(), pending) << "no closing timer";
    ASSERT_EQ(area->numChildren(), 1);

    custom->dispatchEvent(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "requester, still shown");
    EXPECT_EQ(area->numChildren(), 0);

    // A second close event: only the requester's own listener is left.
    custom->dispatchEvent(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM);
    // The view could still dispatch because its deletion was only queued by the first close. It is
    // destroyed in runDeferredDeletes below, after which the guard is null.
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(area->numChildren(), 0);
    runDeferredDeletes();
    EXPECT_TRUE(guard.isNull()) << "a requester keeping it holds a QPointer";
}

TEST_F(ToastsTest, TheSentenceByKindOfRequest)
{
    struct Case {
        NotificationType kind;
        QString value;
        QString sentence;
    };
    // A completed or working request gets a lead-in and two stops around its value, so "backup"
    // gives "Process starts for: backup..", and a missing value leaves just the stops. An error is
    // shown word for word, even when empty.
    const std::vector<Case> cases = {
        {NotificationType::COMPLETED, "Updated successfully.", "Completes: Updated successfully..."}, // the value's stop and two more
        {NotificationType::COMPLETED, QString(), "Completes: .."},
        {NotificationType::ERROR, "A Drive process is already running.", "A Drive process is already running."},
        {NotificationType::ERROR, QString(), ""},
        {NotificationType::WORKING, "backup", "Process starts for: backup.."},
        {NotificationType::WORKING, QString(), "Process starts for: .."},
    };
    // In the order of the enumerators, from WORKING at 0 to ERROR at 2.
    const char* names[] = {"working", "completed", "error"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        NotificationItemView* view = toast(c.kind, c.value);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->lblInfo()->text().toStdString(), c.sentence.toStdString());
        EXPECT_EQ(view->mainContainer()->getChildAt(0), view->iconInfo());
        EXPECT_EQ(view->mainContainer()->getChildAt(1), view->lblInfo());
        EXPECT_DOUBLE_EQ(view->lblInfo()->width(), 270);
        EXPECT_EQ(view->iconInfo()->source(), "images/icoNotification.png");
        EXPECT_EQ(view->btnClose()->source(), "images/icoCrossRound.png");
        EXPECT_EQ(view->btnClose()->parent(), view) << "above the row";
        EXPECT_TRUE(view->closeTimerPending()) << "every kind closes by itself";
        // The cases without a value skip the screenshot, as they would write over the file of the
        // same kind's case with one.
        if (!c.value.isNull()) {
            view->set_alpha(1);
            kit::test::saveScreenshot(*view, QStringLiteral("toast-%1").arg(names[int(c.kind)]));
        }
        // Closing each toast before the next keeps the cases apart and leaves the area empty for
        // the check after the loop.
        view->closeThis();
        stage->validateNow();
    }
    EXPECT_EQ(area->numChildren(), 0);
}

TEST_F(ToastsTest, AClickOnTheCloseIconDuringTheFadeInClosesAtOnce)
{
    NotificationItemView* view = toast(NotificationType::COMPLETED, "Updated successfully.");
    // A precondition of the test: if the fade had already ended, the click would no longer prove
    // that closing works during it.
    ASSERT_LT(view->alpha(), 1.0) << "still fading in";
    ASSERT_TRUE(view->closeTimerPending());
    const int pending = kit::pendingTimeouts();
    // Notes the timer's state at the moment of the close event. The single false expected below
    // shows both that the timer was stopped before the event and that the event came just once.
    std::vector<bool> timerPendingAtClose;
    view->addEventListener(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM,
                           [&](kit::Event&) { timerPendingAtClose.push_back(view->closeTimerPending()); });
    clickCentreOf(view->btnClose());
    EXPECT_EQ(timerPendingAtClose, std::vector<bool>{false});
    // Exactly one timer fewer, so closing by hand leaves none behind that would later fire for a
    // removed toast.
    EXPECT_EQ(kit::pendingTimeouts(), pending - 1) << "the closing timer is cancelled";
    EXPECT_EQ(area->numChildren(), 0);
}

TEST_F(ToastsTest, TwoToastsASecondApartCloseASecondApartEachAfterItsOwnSixSeconds)
{
    // The one real-time test: the toasts' own closing timers, run by the event loop.
    std::vector<qint64> shownAt, closedAt;
    // The set-up (and its timer) happens while the toast is shown: time it from the request.
    auto watch = [&](qint64 requestedAt, NotificationItemView* view) {
        shownAt.push_back(requestedAt);
        view->addEventListener(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM,
                               [&](kit::Event&) { closedAt.push_back(kit::getTimer()); });
    };
    watch(kit::getTimer(), toast(NotificationType::ERROR, "First."));
    QTest::qWait(1000); // the second a person waits between the two toasts is what is tested
    watch(kit::getTimer(), toast(NotificationType::ERROR, "Second."));
    // The second toast was requested just before this wait and needs about 6 seconds, so 9 seconds
    // leave about 3 to spare on a slow machine.
    ASSERT_TRUE(waitUntil([&] { return closedAt.size() == 2; }, 9000));
    // Close times are stored in the order of closing and paired by index with the requests, which
    // fits because the older toast has to go first.
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(closedAt[i] - shownAt[i], 6000 - 20) << "a timer may fire a few milliseconds early";
        EXPECT_LT(closedAt[i] - shownAt[i], 6000 + 500);
    }
    // Accepts 600 to 1400 ms between the two closings. Had the second toast restarted or shared
    // the first one's timer, the difference would be near zero.
    EXPECT_NEAR(double(closedAt[1] - closedAt[0]), 1000, 400);
    EXPECT_EQ(area->numChildren(), 0);
}
