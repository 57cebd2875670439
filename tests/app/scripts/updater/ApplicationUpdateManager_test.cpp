// The update manager against the stand-in feed: what the user sees for each outcome of a
// check and a download, the one-popup rule, the start of the installer, and compact mode.
#include "scripts/updater/ApplicationUpdateManager.h"
#include "views/components/UpdateViews.h"

#include "kit/assets/Assets.h"
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/core/Application.h"
#include "kit/core/ExitEvent.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "kit/popups/PopUpManager.h"
#include "scripts/updater/ApplicationUpdater.h"
#include "views/components/UpdateNotification.h"
#include "views/components/UpdateNotificationCompact.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"
#include "themes/AppTheme.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tesmora;
using testing_support::FakeServer;
using testing_support::waitUntil;

namespace {

// The server, assets and theme are shared by the suite, while the application, window and manager
// are new for each test. A test points the manager at a feed, lets the event loop run until the
// outcome shows, and reads it from the popups, alerts and exit codes.
class ApplicationUpdateManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        AppTheme::initializeTheme();
        testing_support::startForSuite(server, {QStringLiteral("https")}, {QStringLiteral("updater")});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }

    void SetUp() override
    {
        // Set before the application and the manager exist, so that temporary files placed by
        // TMPDIR go to a folder of this test's own.
        qputenv("TMPDIR", testing_support::makeTempDir(QStringLiteral("tmp")).toUtf8());
        application = std::make_unique<kit::Application>();
        // Records the exit request, so that a test can see that the program would have ended. The
        // listener captures the fixture, which outlives the application.
        application->addEventListener(kit::ExitEvent::EXIT, [this](kit::Event& e) {
            exitCodes.push_back(static_cast<kit::ExitEvent&>(e).exitCode());
        });
        kit::WindowAttributes attributes;
        attributes.width = 800;
        attributes.height = 600;
        attributes.hidden = true;
        window = std::make_unique<kit::Window>(attributes);
        host = new kit::Sprite;
        window->stage()->addChild(host);
        // The feeds are compared with this version: "newer" offers 0.0.4 and is therefore an
        // update, while "equal" is not.
        manager = std::make_unique<ApplicationUpdateManager>(QStringLiteral("0.0.3"), host);
        manager->setViews(updateNotificationViews());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of creation: the manager works with the host on the
        // window's stage, so it goes before the window.
        manager.reset();
        window.reset();
        application.reset();
        qunsetenv("TMPDIR");
    }

    static QString feedUrl(const QString& name) { return server->url("/updater/feed/" + name + ".xml", "https"); }
    void check(const QString& feed)
    {
        // An updater still held from an earlier check has an address of its own, so the new feed
        // is set there too; otherwise a second check in one test could ask the old feed again.
        manager->updateCheckURL = feedUrl(feed);
        if (manager->applicationUpdater())
            manager->applicationUpdater()->updateCheckURL = manager->updateCheckURL;
        manager->initializeUpdateCheck();
    }
    // Frames until the held updater's check has ended.
    bool checkEnds()
    {
        // A check can end in two ways: the manager releases the updater, or it keeps one that is
        // no longer checking. Testing for null first also protects the call.
        return waitUntil([this] { return !manager->applicationUpdater() || !manager->applicationUpdater()->isChecking(); },
                         20000);
    }
    QList<kit::Alert*> alerts() const { return window->stage()->findChildren<kit::Alert*>(); }
    QList<UpdateNotification*> popups() const
    {
        QList<UpdateNotification*> shown;
        // A notification can be on the stage without being registered as a popup, so only those
        // the popup manager knows are counted.
        for (UpdateNotification* p : window->stage()->findChildren<UpdateNotification*>())
            if (kit::PopUpManager::isPopUp(p))
                shown << p;
        return shown;
    }
    void trigger(kit::Button* button)
    {
        // Sends the button's own event directly, without pointer input. The handlers have run when
        // dispatchEvent() returns, so the event can live on the stack and the effects can be
        // checked at once.
        kit::Event event(kit::Button::TRIGGER);
        button->dispatchEvent(event);
    }

    static inline FakeServer* server = nullptr;
    std::unique_ptr<kit::Application> application;
    std::unique_ptr<kit::Window> window;
    kit::Sprite* host = nullptr;
    std::unique_ptr<ApplicationUpdateManager> manager;
    // Keeps each code in order, so a comparison with {0} means exactly one exit, and a successful
    // one.
    std::vector<int> exitCodes;
};

TEST_F(ApplicationUpdateManagerTest, NoNewerVersionOrAFailedCheckShowsNothingAndReleasesTheUpdater)
{
    // The failing feed has to come first: after a successful check the date would be valid, and
    // one could no longer see that a failure leaves it unset.
    check(QStringLiteral("broken-name"));
    ASSERT_TRUE(checkEnds());
    EXPECT_EQ(manager->applicationUpdater(), nullptr);
    EXPECT_FALSE(manager->lastCheckDate.isValid()) << "a failed check is no status answer";

    check(QStringLiteral("equal"));
    ASSERT_TRUE(checkEnds());
    EXPECT_EQ(manager->applicationUpdater(), nullptr);
    EXPECT_TRUE(manager->lastCheckDate.isValid());
    EXPECT_LE(manager->lastCheckDate.secsTo(QDateTime::currentDateTime()), 60);
    EXPECT_TRUE(popups().isEmpty());
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ApplicationUpdateManagerTest, ANewerVersionOpensOnePopupHoweverOftenItIsFound)
{
    check(QStringLiteral("newer"));
    ASSERT_TRUE(waitUntil([this] { return !popups().isEmpty(); }, 20000));
    UpdateNotification* popup = manager->updateNotification();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isArbitraryDownload);
    ApplicationUpdater* updater = manager->applicationUpdater();
    ASSERT_NE(updater, nullptr) << "held while the user decides";

    // The popup is still open, so this check runs on the updater that is waiting for the user's
    // answer.
    check(QStringLiteral("newer"));
    ASSERT_TRUE(checkEnds());
    EXPECT_EQ(popups(), QList<UpdateNotification*>{popup}) << "no second popup over the first";
    EXPECT_EQ(manager->applicationUpdater(), updater) << "the held updater checked again";

    // Declining in the popup closes it and releases the updater, so the next check starts with a
    // new one.
    trigger(popup->btnNo());
    EXPECT_TRUE(popups().isEmpty());
    EXPECT_EQ(manager->updateNotification(), nullptr);
    EXPECT_EQ(manager->applicationUpdater(), nullptr);
}

TEST_F(ApplicationUpdateManagerTest, AFailedRecheckWhileThePopupIsShownLeavesItsStateAlone)
{
    // The archive's second half comes 1.5 s after the first: re-checks fit in between.
    check(QStringLiteral("slow-good"));
    // Waits for the notification and not for the end of the check, because the offer is what the
    // rest of the test builds on.
    ASSERT_TRUE(waitUntil([this] { return manager->updateNotification() != nullptr; }, 20000));
    UpdateNotification* popup = manager->updateNotification();
    ApplicationUpdater* updater = manager->applicationUpdater();
    ASSERT_NE(updater, nullptr);

    // Offered: a later day's check fails, or finds nothing newer; "Yes" still downloads.
    for (const char* feed : {"broken-name", "equal"}) {
        SCOPED_TRACE(feed);
        // Each feed replaces the address and checks again while the offer is open. Neither outcome
        // may release the updater, because "Yes" needs what it found earlier.
        check(QString::fromLatin1(feed));
        ASSERT_TRUE(checkEnds());
        EXPECT_EQ(manager->applicationUpdater(), updater) << "kept while the popup is shown";
        EXPECT_EQ(popups(), QList<UpdateNotification*>{popup});
    }
    // Lays the stage out now instead of at the next frame, so that the popup is complete before
    // its button is used.
    window->stage()->validateNow();
    trigger(popup->btnYes());
    ASSERT_NE(manager->applicationUpdater(), nullptr);
    // The download has begun by the time the trigger returns, so the re-check below surely meets a
    // download under way.
    EXPECT_TRUE(manager->applicationUpdater()->isDownloading());

    // Downloading: a failing re-check leaves the download to reach its end.
    check(QStringLiteral("broken-name"));
    ASSERT_TRUE(checkEnds());
    EXPECT_EQ(manager->applicationUpdater(), updater);
    EXPECT_TRUE(updater->isDownloading());
    // Waits for an exit or an alert, so a failed download ends the wait at once and shows in the
    // checks below instead of using up 20 s.
    ASSERT_TRUE(waitUntil([this] { return !exitCodes.empty() || !alerts().isEmpty(); }, 20000));
    EXPECT_EQ(exitCodes, std::vector<int>{0}) << "the installer started";
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ApplicationUpdateManagerTest, CancellingADownloadRemovesThePopupWithoutAlertOrInstall)
{
    // A body that takes seconds to arrive: the cancel comes while it is on its way.
    manager->downloadArbitraryInstaller(server->url(QStringLiteral("/slow/200000?delay=3000"), "https"));
    UpdateNotification* popup = manager->updateNotification();
    ASSERT_NE(popup, nullptr);
    window->stage()->validateNow();
    // Confirms that there is a download to cancel; otherwise the empty lists below would prove
    // little.
    ASSERT_TRUE(manager->applicationUpdater()->isDownloading());

    trigger(popup->btnCancelDownload());
    EXPECT_TRUE(popups().isEmpty());
    EXPECT_EQ(manager->applicationUpdater(), nullptr);
    // Nothing is expected to happen, so there is no condition to wait for. The 300 ms let a late
    // error or completion of the cancelled download reach the manager.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(ApplicationUpdateManagerTest, AFailedDownloadShowsTheErrorAndStartsAfresh)
{
    // The feed itself is good and offers an update; only the archive it names is missing. The
    // failure therefore comes after "Yes", not during the check.
    check(QStringLiteral("missing-archive"));
    ASSERT_TRUE(waitUntil([this] { return manager->updateNotification() != nullptr; }, 20000));
    window->stage()->validateNow();
    trigger(manager->updateNotification()->btnYes());
    ASSERT_TRUE(waitUntil([this] { return !alerts().isEmpty(); }, 20000));
    const kit::Alert* alert = alerts().front();
    EXPECT_EQ(alert->title(), QStringLiteral("Error!"));
    EXPECT_EQ(alert->message(), QStringLiteral("The update could not be downloaded: the maker's server no longer "
                                               "offers it. Try again later."));
    EXPECT_EQ(alert->buttons(), QStringList({QStringLiteral("OK")}));
    EXPECT_TRUE(popups().isEmpty());
    // The failed updater is released together with the popup, so a later check does not start from
    // its state.
    EXPECT_EQ(manager->applicationUpdater(), nullptr);
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(ApplicationUpdateManagerTest, AReadyInstallerStartsAndTheProgramExits)
{
    check(QStringLiteral("good"));
    ASSERT_TRUE(waitUntil([this] { return manager->updateNotification() != nullptr; }, 20000));
    window->stage()->validateNow();
    trigger(manager->updateNotification()->btnYes());
    // Covers both the download and the start of the installer; the exit is requested only after
    // the installer has started.
    ASSERT_TRUE(waitUntil([this] { return !exitCodes.empty(); }, 20000));
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ApplicationUpdateManagerTest, AnInstallerThatDoesNotStartIsReportedAndTheProgramRuns)
{
    // This archive downloads without trouble, but what it holds cannot be started, so the failure
    // comes at the very last step.
    check(QStringLiteral("not-a-program"));
    ASSERT_TRUE(waitUntil([this] { return manager->updateNotification() != nullptr; }, 20000));
    window->stage()->validateNow();
    trigger(manager->updateNotification()->btnYes());
    ASSERT_TRUE(waitUntil([this] { return !alerts().isEmpty(); }, 20000));
    EXPECT_EQ(alerts().front()->title(), QStringLiteral("Error!"));
    EXPECT_TRUE(alerts().front()->message().contains(QStringLiteral("its installer could not be started")))
        << alerts().front()->message().toStdString();
    EXPECT_FALSE(alerts().front()->message().contains(QLatin1Char('/'))) << "the path is traced, not shown";
    EXPECT_TRUE(popups().isEmpty());
    EXPECT_EQ(manager->applicationUpdater(), nullptr);
    // The program must keep running: an exit here would leave the user with neither the new
    // version nor the old one open.
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(ApplicationUpdateManagerTest, CompactModeOffersInTheBarAndKeepsTheUpdaterOnDecline)
{
    manager->set_isCompactNotification(true);
    UpdateNotificationCompact* bar = manager->updateNotificationCompact();
    ASSERT_NE(bar, nullptr);
    // Setting the same value again and switching the mode off and on must all keep the first bar,
    // since the host holds on to that object.
    manager->set_isCompactNotification(true);
    manager->set_isCompactNotification(false);
    manager->set_isCompactNotification(true);
    EXPECT_EQ(manager->updateNotificationCompact(), bar) << "created once";
    // The manager creates the bar but does not place it, so the test does so in the host's stead.
    host->addChild(bar); // the host places it
    window->stage()->validateNow();

    check(QStringLiteral("newer"));
    // A version on the bar is the sign of an offer in compact mode, where no popup opens.
    ASSERT_TRUE(waitUntil([bar] { return !bar->updateVersion().isNull(); }, 20000));
    EXPECT_EQ(bar->updateVersion(), QStringLiteral("0.0.4"));
    EXPECT_TRUE(popups().isEmpty());
    ApplicationUpdater* updater = manager->applicationUpdater();
    ASSERT_NE(updater, nullptr);

    // Sent to the bar itself, in place of the user's click. The manager has to listen on the bar,
    // not only on popups.
    kit::Event cancel(UpdateNotification::EVENT_UPDATE_CANCEL);
    bar->dispatchEvent(cancel);
    EXPECT_EQ(manager->applicationUpdater(), updater) << "a decline keeps the updater";
    check(QStringLiteral("equal"));
    // Checked while the new check is still running, because its end is not what this test is
    // about: the start must take the held updater and not make another.
    EXPECT_EQ(manager->applicationUpdater(), updater) << "and the next check reuses it";
    ASSERT_TRUE(checkEnds());
}

TEST_F(ApplicationUpdateManagerTest, CompactModeWaitsForTheUserBeforeInstalling)
{
    manager->set_isCompactNotification(true);
    UpdateNotificationCompact* bar = manager->updateNotificationCompact();
    host->addChild(bar);
    check(QStringLiteral("good"));
    ASSERT_TRUE(waitUntil([bar] { return !bar->updateVersion().isNull(); }, 20000));
    // Stands for the user's consent to download. It does not yet cover installing, for which the
    // bar asks a second time.
    kit::Event confirm(UpdateNotification::EVENT_UPDATE_CONFIRM);
    bar->dispatchEvent(confirm);
    // The question about installing appears once the installer is ready, so the progress must
    // stand at 100 by then.
    ASSERT_TRUE(waitUntil([bar] { return bar->containerInstallConfirm() != nullptr; }, 20000));
    EXPECT_TRUE(exitCodes.empty()) << "the installer waits for the user";
    EXPECT_DOUBLE_EQ(bar->progressLoaded(), 100.0);

    kit::Event accept(UpdateNotificationCompact::INSTALL_ACCEPT);
    bar->dispatchEvent(accept);
    // No wait is needed: the installer is started and the exit requested while the accept event is
    // being dispatched.
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(ApplicationUpdateManagerTest, AnArbitraryDownloadUsesThePopupEvenInCompactMode)
{
    manager->set_isCompactNotification(true);
    check(QStringLiteral("double-size")); // an earlier feed's size must not carry over
    // The check has to be over before the download is asked for, so that its result is already
    // known and could wrongly be carried over.
    ASSERT_TRUE(checkEnds());
    manager->downloadArbitraryInstaller(server->url(QStringLiteral("/updater/archive/good.zip"), "https"));
    UpdateNotification* popup = manager->updateNotification();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isArbitraryDownload);
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
    // The popup shows the download, but in compact mode the question about installing still
    // appears in the bar. An alert ends the wait as well, so a rejected archive is reported
    // without the full time-out.
    ASSERT_TRUE(waitUntil([this] { return manager->updateNotificationCompact()->containerInstallConfirm() != nullptr ||
                                          !alerts().isEmpty(); }, 20000));
    EXPECT_TRUE(alerts().isEmpty()) << "neither the feed's size nor its digest was held against it";
}

} // namespace
