// The Drive options panel (a backup reported even when refused, a restore only after
// "Continue") and its stand-alone popup (armed after 100 ms, closed by Escape, a click
// outside or a choice, leaving the keys and clicks of an alert above it alone).
#include "app/scripts/services/GoogleAuthFixture.h"
#include "app/views/core/PopupFixture.h"

#include "scripts/data/DataManager.h"
#include "scripts/drive/SyncEngine.h"
#include "views/components/SyncProgressView.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/services/GoogleAuth.h"
#include "views/components/DriveSyncOptions.h"
#include "views/components/DriveSyncOptionsPopup.h"

#include "kit/assets/Assets.h"
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/events/MouseEvent.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/testing/Screenshot.h"
#include "support/Browser.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QWindow>

using namespace tesmora;
using testing_support::waitUntil;

namespace {

// Drives the Drive options panel and its popup against a SyncEngine, first without a sign-in and
// then with one completed against a fake server. The fixture replaces the stores it inherits so
// that their engine uses its own GoogleAuth, and keeps references into the new ones. Panel tests
// trigger buttons by event and count the reports; popup tests send keys and window clicks as well.
// Because the popup arms late, its tests wait for closeListenersAttached() before judging how it
// closes. Closed views are freed at a chosen point with runDeferredDeletes().
struct DriveSyncOptionsTest : test::PopupFixture {
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }

    // The order of the members carries this constructor. auth is declared first, so it exists when
    // driveStores(), called to initialise store, hands its address to the new engine. alerts and
    // engine are declared after store and so bind to the replaced stores, not to the destroyed
    // ones.
    DriveSyncOptionsTest()
        : auth(GoogleAuth::Options{QStringLiteral("machine"), storage}), store(driveStores().dataManager()),
          alerts(stores->alertManager()), engine(stores->syncEngine())
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // The program's stores again, their engine signed in through this test's sign-in.
    AppStores& driveStores()
    {
        // appManager points into the stores, so it is cleared before they go. The reset() is
        // needed because a plain assignment would build the new stores while the old ones still
        // live, and SyncEngine is also reached through getInstance().
        appManager = nullptr;
        stores.reset();
        stores = std::make_unique<AppStores>(
            storage, SyncEngine::Options{.auth = &auth, .frameSource = top, .views = std::nullopt, .pauses = false});
        appManager = &stores->appManager();
        return *stores;
    }
    DriveSyncOptions* panel()
    {
        auto* options = new DriveSyncOptions;
        options->set_x(20);
        options->set_y(20);
        // Checks the form of each report and counts it; the tests read the count to tell an
        // announced choice from a cancelled one.
        options->addEventListener(DriveSyncOptions::EVENT_ACTION_TAKEN, [this](kit::Event& e) {
            EXPECT_TRUE(e.bubbles());
            EXPECT_TRUE(e.cancelable());
            ++reports;
        });
        top->addChild(options);
        stage->validateNow();
        return options;
    }
    DriveSyncOptionsPopup* popup()
    {
        auto* view = new DriveSyncOptionsPopup;
        show(view);
        return view;
    }
    // Searches from the topmost child down, so with several alerts the uppermost is returned.
    // isPopUp() is asked as well, so that being a child of the layer is not enough to count as
    // shown.
    kit::Alert* shownAlert() const
    {
        kit::PopUpLayer* layer = stage->popUpLayer();
        for (int i = layer->numChildren() - 1; i >= 0; --i)
            if (auto* alert = qobject_cast<kit::Alert*>(layer->getChildAt(i)); alert && layer->isPopUp(alert))
                return alert;
        return nullptr;
    }
    // Goes through the window, so the click lands on whatever lies at that point, unlike an event
    // dispatched to a chosen button. The stage coordinates are cut to whole pixels: 47.8 becomes
    // 47.
    void clickAt(double x, double y)
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(int(x), int(y)));
    }
    // deleteLater() normally takes effect once control is back in the event loop; this delivers
    // the pending deletions at once. A raw pointer to a closed view must not be used after it.
    static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    GoogleAuth auth;
    DataManager& store;
    AlertManager& alerts;
    SyncEngine& engine;
    int reports = 0;
};

// The panel over a sign-in completed against the Google and Drive stand-ins.
struct DriveSyncOptionsSignedIn : DriveSyncOptionsTest {
    // Hides the function of the same name in the base, which therefore has to be called by hand
    // for the assets to be initialised.
    static void SetUpTestSuite()
    {
        DriveSyncOptionsTest::SetUpTestSuite();
        testing_support::startForSuite(server, {QStringLiteral("https")},
                                       {QStringLiteral("google"), QStringLiteral("drive")});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }

    void SetUp() override
    {
        // Redirecting comes first, so that the sign-in after it talks to the fake server. A fatal
        // failure in here makes GoogleTest skip the test body.
        google_auth_test::pointAtStandIn(*server);
        ASSERT_NO_FATAL_FAILURE(google_auth_test::signInThroughTheBrowser(auth));
        ASSERT_TRUE(auth.isAuthenticated());
    }

    static inline testing_support::FakeServer* server = nullptr;
};

} // namespace

TEST_F(DriveSyncOptionsTest, BackupIsReportedEvenWhenTheEngineRefuses)
{
    DriveSyncOptions* options = panel();
    EXPECT_EQ(options->backupButton()->text(), QStringLiteral("Backup \u2191Drive"));
    EXPECT_EQ(options->restoreButton()->text(), QStringLiteral("Restore \u2193Drive"));
    kit::test::saveScreenshot(*options, QStringLiteral("drive-sync-options"));

    ASSERT_FALSE(auth.isAuthenticated());
    options->backupButton()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_FALSE(engine.isRunning()) << "not signed in: nothing starts";
    EXPECT_EQ(reports, 1);
}

TEST_F(DriveSyncOptionsTest, RestoreAsksFirstAndReportsOnlyAfterContinue)
{
    DriveSyncOptions* options = panel();
    options->restoreButton()->dispatchEvent(kit::Button::TRIGGER);
    kit::Alert* note = shownAlert();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->title(), "Note!");
    EXPECT_EQ(note->message(),
              "In this Alpha release, restoring a backup from Google Drive will overwrite your local data.");
    EXPECT_EQ(note->buttons(), QStringList({"Continue", "Cancel"}));
    // Leaves the count at 0, so the 1 after the second round belongs to "Continue" alone.
    note->choose("Cancel");
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(engine.isRunning());

    options->restoreButton()->dispatchEvent(kit::Button::TRIGGER);
    ASSERT_NE(shownAlert(), nullptr);
    shownAlert()->choose("Continue");
    EXPECT_EQ(reports, 1);
    runDeferredDeletes();
}

TEST_F(DriveSyncOptionsTest, PopupIsInertForItsFirst100MsThenClosesOnEscapeOrAClickOutside)
{
    // Counted before the popup exists, so that equal numbers after it closes prove it took its own
    // stage listeners away.
    const int clickListeners = stage->listenerCount(kit::MouseEvent::CLICK);
    const int keyListeners = stage->listenerCount(kit::KeyboardEvent::KEY_DOWN);
    DriveSyncOptionsPopup* view = popup();
    QPointer<DriveSyncOptionsPopup> alive(view);
    const kit::Rectangle box = view->options()->getBounds(stage);
    // Key 27 is Escape. This key and the click 30 pixels outside the panel's corner would each
    // close an armed popup, so both must be sent before the delay runs out.
    test::PopupFixture::pressKey(*view, 27);
    clickAt(box.x - 30, box.y - 30);
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(kit::PopUpManager::isPopUp(view)) << "not armed yet";
    ASSERT_TRUE(waitUntil([&] { return view->closeListenersAttached(); }, 1000));
    stage->validateNow();

    // The hint sits under the panel at its right edge, inside the popup.
    const kit::Rectangle hint = view->keysContainer->getBounds(view);
    const kit::Rectangle panel = view->options()->getBounds(view);
    EXPECT_DOUBLE_EQ(hint.x + hint.width, panel.x + panel.width);
    EXPECT_GE(hint.y, panel.y + panel.height);
    EXPECT_LE(hint.y + hint.height, view->height());
    kit::test::saveScreenshot(*stage, QStringLiteral("drive-sync-options-popup"));

    clickAt(box.x + 5, box.y + 5); // on the panel
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(kit::PopUpManager::isPopUp(view));
    clickAt(box.x - 30, box.y - 30); // the click may run the deletion already
    EXPECT_FALSE(alive && kit::PopUpManager::isPopUp(alive));
    runDeferredDeletes();
    EXPECT_TRUE(alive.isNull()) << "closing deletes the popup";
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::CLICK), clickListeners);
    EXPECT_EQ(stage->listenerCount(kit::KeyboardEvent::KEY_DOWN), keyListeners);

    DriveSyncOptionsPopup* second = popup();
    ASSERT_TRUE(waitUntil([&] { return second->closeListenersAttached(); }, 1000));
    // Key 13 is Enter: with the popup armed, it shows that closing depends on which key is
    // pressed.
    test::PopupFixture::pressKey(*second, 13);
    EXPECT_TRUE(kit::PopUpManager::isPopUp(second));
    test::PopupFixture::pressKey(*second, 27);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(second));
    runDeferredDeletes();
}

TEST_F(DriveSyncOptionsTest, PopupLeavesTheNoteAlertItsOwnKeysAndClicks)
{
    DriveSyncOptionsPopup* view = popup();
    // An unarmed popup would survive the click and the key below anyway, and the checks would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return view->closeListenersAttached(); }, 1000));
    view->options()->restoreButton()->dispatchEvent(kit::Button::TRIGGER);
    kit::Alert* note = shownAlert();
    ASSERT_NE(note, nullptr);
    stage->validateNow();
    clickAt(3, 3); // the alert's blocker, outside the popup too
    EXPECT_TRUE(kit::PopUpManager::isPopUp(note));
    EXPECT_TRUE(kit::PopUpManager::isPopUp(view));
    test::PopupFixture::pressKey(*note, 27); // "Cancel"
    EXPECT_FALSE(kit::PopUpManager::isPopUp(note));
    EXPECT_TRUE(kit::PopUpManager::isPopUp(view)) << "the Escape was the alert's";
    runDeferredDeletes();

    // A choice closes the popup.
    view->options()->restoreButton()->dispatchEvent(kit::Button::TRIGGER);
    ASSERT_NE(shownAlert(), nullptr);
    shownAlert()->choose("Continue");
    EXPECT_FALSE(kit::PopUpManager::isPopUp(view));
    runDeferredDeletes();
}

TEST_F(DriveSyncOptionsSignedIn, BackupAndRestoreStartTheirRuns)
{
    // Ties the engine the program hands out to the one this fixture watches, so isRunning() speaks
    // of the runs started here.
    ASSERT_EQ(SyncEngine::getInstance(), &engine);
    DriveSyncOptions* options = panel();
    options->backupButton()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_TRUE(engine.isRunning()) << "the backup started";
    EXPECT_EQ(reports, 1);
    // The backup must be over before the restore is asked for, or the check that nothing runs
    // before "Continue" would see the backup.
    ASSERT_TRUE(waitUntil([&] { return !engine.isRunning(); }, 30000));

    options->restoreButton()->dispatchEvent(kit::Button::TRIGGER);
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_FALSE(engine.isRunning()) << "not before \"Continue\"";
    shownAlert()->choose("Continue");
    EXPECT_TRUE(engine.isRunning()) << "the restore started";
    EXPECT_TRUE(store.savesHeld()) << "a restore, not a second backup";
    EXPECT_EQ(reports, 2);
    // Waits the restore out, because the engine works through auth, which dies with the fixture.
    ASSERT_TRUE(waitUntil([&] { return !engine.isRunning(); }, 30000));
    runDeferredDeletes();
}
