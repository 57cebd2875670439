// The root class: its start-up texts, the window's place, the remote switch, the delayed
// consent check and the orderly close.
#include "app/views/core/ShellFixture.h"

#include "DocumentClass.h"
#include "Tesmora.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "platform/FileIO.h"
#include "kit/controls/Alert.h"
#include "scripts/managers/ConsentManager.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/services/CheckKill.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/utils/NotificationManager.h"
#include "views/components/UserConsentPopup.h"
#include "views/intro/Landing.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/navigation/StackNavigator.h"
#include "kit/popups/PopUpManager.h"
#include "kit/testing/Screenshot.h"
#include "platform/FileIO.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using namespace tesmora;

namespace {

TEST(TesmoraTexts, TheNameLosesATrailingVersionWord)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Tesmora", "Tesmora"},     {"Name 1.2.3", "Name"}, {"A B 7", "A B"},
        {"Name2", "Name2"},         {"Name *", "Name"},     {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tesmora::stripVersionWord(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(TesmoraTexts, TheNoticeRunsFromTheFirstYearToTheYearOfTheStart)
{
    EXPECT_EQ(Tesmora::statusNotice(2025), QStringLiteral("\u00A9 2025\u20132025 Tesmora"));
    EXPECT_EQ(Tesmora::statusNotice(2027), QStringLiteral("\u00A9 2025\u20132027 Tesmora"));
}

TEST(TesmoraWindow, TakesAShareOfTheMainScreenWithinItsAvailableArea)
{
    const struct {
        kit::Rectangle screen;
        kit::Rectangle available;
        QRect expected;
        const char* why;
    } cases[] = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {192, 76, 1536, 928}, "80 % by 86 %, centred"},
        {{0, 0, 2560, 1440}, {0, 0, 2560, 1440}, {256, 101, 2048, 1238}, "a larger screen"},
        {{0, 0, 1366, 768}, {0, 0, 1366, 740}, {33, 0, 1300, 740}, "the minimum, cut to the available height"},
        {{1920, 0, 1920, 1080}, {1920, 0, 1920, 1050}, {2112, 76, 1536, 928}, "a main screen right of another"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tesmora::windowGeometry(c.screen, c.available), c.expected) << c.why;
    EXPECT_EQ(Tesmora::minimumWindowSize({0, 0, 1366, 740}), QSize(1300, 740));
    EXPECT_EQ(Tesmora::minimumWindowSize({0, 0, 1920, 1050}), QSize(1300, 900));
}

struct TesmoraTest : test::ShellFixture {
    TesmoraTest()
    {
        // Counts the remote-switch fetches started; answering "offline" keeps them local.
        CheckKill::setConnectivityCheck([this] {
            ++switchFetches;
            return false;
        });
    }
    ~TesmoraTest() override { CheckKill::setConnectivityCheck(nullptr); }
    DocumentClass* start()
    {
        root = new DocumentClass(stage, *stores);
        stage->validateNow();
        return root;
    }
    std::vector<UserConsentPopup*> consentPopups() const
    {
        std::vector<UserConsentPopup*> found;
        for (auto* popup : stage->findChildren<UserConsentPopup*>()) {
            if (kit::PopUpManager::isPopUp(popup))
                found.push_back(popup);
        }
        return found;
    }
    std::vector<kit::Alert*> alertsUp() const
    {
        std::vector<kit::Alert*> shown;
        for (kit::Alert* alert : window->findChildren<kit::Alert*>()) {
            if (kit::PopUpManager::isPopUp(alert) && alert->stage())
                shown.push_back(alert);
        }
        return shown;
    }
    DocumentClass* root = nullptr;
    int switchFetches = 0;
};

TEST_F(TesmoraTest, StartsOnTheLandingScreenWithTheStatusBarFilled)
{
    start();
    EXPECT_EQ(kit::PopUpManager::topLevelApplication(), root);
    EXPECT_EQ(root->parent(), stage);
    EXPECT_EQ(root->versionBarText->text(), QStringLiteral("v0.0.3"));
    EXPECT_TRUE(root->statusBarText->text().startsWith(QStringLiteral("\u00A9 2025\u2013")));
    EXPECT_EQ(Constants::APPLICATION_META.value(QStringLiteral("version")), QStringLiteral("0.0.3"));
    EXPECT_EQ(root->getChildAt(0), root->navigator);
    EXPECT_EQ(root->getChildAt(1), root->notificationArea());
    EXPECT_NE(dynamic_cast<Landing*>(root->navigator->activeItemView()), nullptr);
    EXPECT_EQ(root->navigator->height(), root->height() - 24);
    EXPECT_TRUE(QFileInfo(storage + QStringLiteral("/#data")).isDir()) << "storage folders made";
}

TEST_F(TesmoraTest, TheStartRemovesWhatWritesCutShortLeftAndNothingElse)
{
    // What a crash during a save leaves: the atomic writer's temporary file beside its target.
    const QString leftover = storage + QStringLiteral("/#data/.saves.json.tesmora-write.tmp-Ab12Cd");
    const QString deeper = storage + QStringLiteral("/#assets/covers/.X.jpg.tesmora-write.tmp-9zZ0aA");
    const QString mine = storage + QStringLiteral("/#data/.saves.json.tmp-Ab12Cd");
    for (const QString& path : {leftover, deeper, mine})
        platform::writeFileAtomic(path, "half");
    start();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(deeper));
    EXPECT_EQ(platform::readFile(mine), QByteArray("half")) << "a file the writer did not name stays";
}

TEST_F(TesmoraTest, ToastsGoToTheNotificationAreaAndTheRemindersAreLoaded)
{
    // The reminder store is the process's: point it at this test's folder before the start.
    const QString alerts = storage + QStringLiteral("/#data/alerts.json");
    AlertManager::getInstance()->setStoragePath(alerts);
    start();
    EXPECT_TRUE(QFileInfo::exists(alerts)) << "reminders loaded at start";
    NotificationEvent request(NotificationEvent::NOTIFICATION, NotificationType::COMPLETED,
                              QStringLiteral("Updated successfully."));
    NotificationManager::getInstance()->showNotification(request);
    EXPECT_EQ(root->notificationArea()->numChildren(), 1);
}

TEST_F(TesmoraTest, ACollectionFileThatCannotBeReadIsNamedInOneAlert)
{
    Constants::APPLICATION_META = {{QStringLiteral("version"), QStringLiteral("0.0.3")}};
    ConsentManager(storage).recordConsent(); // no consent popup to wait for
    start();
    DataManager store(storage);
    const QByteArray broken("[{\"_id\":\"precious\",\"_title\":");
    platform::writeFileAtomic(store.collectionFilePath(), broken);
    int loads = 0;
    kit::ScopedListeners listener;
    listener.add(GlobalEventDispatcher::getInstance(), DataManagerEvent::COLLECTION_LOADED, [&](kit::Event&) { ++loads; });
    store.loadCollection();
    ASSERT_TRUE(testing_support::waitUntil([&] { return loads == 1; }));

    const QString data = storage + QStringLiteral("/#data");
    const QStringList aside = QDir(data).entryList({QStringLiteral("saves.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(platform::readFile(data + QLatin1Char('/') + aside[0]), broken) << "kept byte for byte";
    std::vector<kit::Alert*> shown;
    for (kit::Alert* alert : window->findChildren<kit::Alert*>()) {
        if (kit::PopUpManager::isPopUp(alert))
            shown.push_back(alert);
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->title(), "Collection not read");
    EXPECT_EQ(shown[0]->message(), QStringLiteral("Your collection file could not be read. It was kept as %1 in %2. "
                                                  "The collection starts empty.")
                                       .arg(aside[0], data));
    EXPECT_EQ(store.getCollection()->length(), 0);
    kit::PopUpManager::removePopUp(shown[0]);
}

TEST_F(TesmoraTest, AnUnreadableRemindersFileIsNamedInOneAlertAtStart)
{
    Constants::APPLICATION_META = {{QStringLiteral("version"), QStringLiteral("0.0.3")}};
    ConsentManager(storage).recordConsent();
    const QString data = storage + QStringLiteral("/#data");
    const QString alerts = data + QStringLiteral("/alerts.json");
    platform::writeFileAtomic(alerts, "[{\"id\": ");
    AlertManager::getInstance()->setStoragePath(alerts);
    start();
    const QStringList aside = QDir(data).entryList({QStringLiteral("alerts.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    const std::vector<kit::Alert*> shown = alertsUp();
    ASSERT_EQ(shown.size(), 1u) << "consent was given before: told at once";
    EXPECT_EQ(shown[0]->title(), "Reminders not read");
    EXPECT_EQ(shown[0]->message(), QStringLiteral("Your reminders file could not be read. It was kept as %1 in %2. "
                                                  "Your cleaning reminders start empty.")
                                       .arg(aside[0], data));
    kit::PopUpManager::removePopUp(shown[0]);
}

// On a first start the consent popup comes first: an alert told before it would lie
// under it unseen, and be gone with "Decline and Exit".
TEST_F(TesmoraTest, AStartAlertWaitsForConsentAndThenShowsOnTop)
{
    const QString alerts = storage + QStringLiteral("/#data/alerts.json");
    platform::writeFileAtomic(alerts, "[{\"id\": ");
    AlertManager::getInstance()->setStoragePath(alerts);
    start();
    EXPECT_TRUE(alertsUp().empty()) << "held while consent is outstanding";
    root->runStartupChecks();
    const std::vector<UserConsentPopup*> asked = consentPopups();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(alertsUp().empty()) << "not under the consent popup";
    EXPECT_EQ(platform::readFile(alerts), "[{\"id\": ") << "nothing moved before consent";

    kit::Event accept(kit::Button::TRIGGER);
    asked[0]->onAccept(accept);
    const std::vector<kit::Alert*> shown = alertsUp();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->title(), "Reminders not read");
    EXPECT_TRUE(shown[0]->message().contains(QStringLiteral("It was kept as alerts.json.unreadable-")));
    EXPECT_EQ(platform::readFile(alerts), "[]") << "kept aside, and the list written anew";
    EXPECT_TRUE(consentPopups().empty());
    EXPECT_TRUE(kit::PopUpManager::isTopMostPopUp(shown[0]));
    kit::PopUpManager::removePopUp(shown[0]);
}

// Declining ends the program before anything of the user's is moved: the reminders file
// that could not be read is where it was, so the next start that gets past consent tells
// of it (as above).
TEST_F(TesmoraTest, DecliningConsentLeavesAnUnreadableFileInPlaceUntold)
{
    const QString data = storage + QStringLiteral("/#data");
    const QString alerts = data + QStringLiteral("/alerts.json");
    platform::writeFileAtomic(alerts, "[{\"id\": ");
    AlertManager::getInstance()->setStoragePath(alerts);
    start();
    root->runStartupChecks();
    const std::vector<UserConsentPopup*> asked = consentPopups();
    ASSERT_EQ(asked.size(), 1u);
    kit::Event decline(kit::Button::TRIGGER);
    asked[0]->onDecline(decline);
    ASSERT_TRUE(application->exiting());
    EXPECT_EQ(platform::readFile(alerts), "[{\"id\": ") << "left where it was, as it was";
    EXPECT_TRUE(QDir(data).entryList({QStringLiteral("alerts.json.*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(alertsUp().empty());
}

TEST_F(TesmoraTest, ToastsStandInsideTheWindowsRightEdge)
{
    start();
    for (int i = 0; i < 2; ++i) {
        NotificationManager::getInstance()->showNotification(NotificationEvent(
            NotificationEvent::NOTIFICATION, NotificationType::COMPLETED, QStringLiteral("Updated successfully.")));
    }
    stage->validateNow();
    auto* area = root->notificationArea();
    ASSERT_EQ(area->numChildren(), 2);
    for (int i = 0; i < area->numChildren(); ++i) {
        kit::DisplayObject* toast = area->getChildAt(i);
        const kit::Point right = toast->localToGlobal({toast->width(), toast->height()});
        EXPECT_LE(right.x, stage->stageWidth() - 10) << "toast " << i << " ends " << right.x;
        EXPECT_LE(right.y, root->height() - 30) << "toast " << i;
    }
}

TEST_F(TesmoraTest, TheRemoteSwitchDisablesTheScreensUnderOneOverlay)
{
    start();
    appManager->set_isKill(false);
    EXPECT_TRUE(root->enabled());
    EXPECT_EQ(root->killOverlay(), nullptr);

    appManager->set_isKill(true);
    appManager->set_isKill(true);
    stage->validateNow();
    EXPECT_FALSE(root->enabled());
    ASSERT_NE(root->killOverlay(), nullptr);
    EXPECT_EQ(root->rootContainer->numChildren(), 1) << "one overlay however often it is switched on";
    EXPECT_EQ(root->killOverlay()->width(), root->width());
    EXPECT_EQ(root->killOverlay()->height(), root->height() - 24);
    kit::test::saveScreenshot(*stage, QStringLiteral("kill-overlay"));

    window->resize(1400, 950);
    stage->validateNow();
    EXPECT_EQ(root->killOverlay()->width(), 1400) << "follows the window";

    appManager->set_isKill(false);
    EXPECT_TRUE(root->enabled());
    EXPECT_EQ(root->killOverlay(), nullptr);
    EXPECT_EQ(root->rootContainer->numChildren(), 0);
}

TEST_F(TesmoraTest, TwoSecondsAfterStartConsentIsAskedForAndTheRemoteSwitchFetched)
{
    start();
    EXPECT_TRUE(consentPopups().empty());
    EXPECT_EQ(switchFetches, 0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !consentPopups().empty(); }, 4000));
    EXPECT_EQ(consentPopups().size(), 1u);
    EXPECT_EQ(switchFetches, 1) << "the remote switch is fetched without waiting for the answer";
    stage->validateNow();
    kit::test::saveScreenshot(*stage, QStringLiteral("consent-over-landing"));
}

TEST_F(TesmoraTest, AValidRecordMeansNoPopupButTheSwitchIsStillFetched)
{
    Constants::APPLICATION_META = {{QStringLiteral("version"), QStringLiteral("0.0.3")}};
    ConsentManager(storage).recordConsent();
    start();
    QElapsedTimer waited;
    waited.start();
    testing_support::waitUntil([&] { return waited.elapsed() > Tesmora::STARTUP_CHECK_DELAY_MS + 500; }, 4000);
    EXPECT_TRUE(consentPopups().empty());
    EXPECT_EQ(switchFetches, 1);
}

TEST_F(TesmoraTest, CloseKeepsTheWindowRemovesTheCacheAndExitsOneSecondLater)
{
    start();
    const QString cache = Constants::getSearchThumbCachePath();
    QDir().mkpath(cache);
    QFile(cache + QStringLiteral("/a.jpg")).open(QIODevice::WriteOnly);
    int exitCode = -1;
    application->addEventListener(kit::ExitEvent::EXIT, [&](kit::Event& e) {
        exitCode = static_cast<kit::ExitEvent&>(e).exitCode();
    });

    QElapsedTimer clock;
    clock.start();
    window->close();
    EXPECT_TRUE(window->isVisible()) << "the close is cancelled";
    EXPECT_FALSE(QFileInfo::exists(cache));
    EXPECT_FALSE(application->exiting());
    ASSERT_TRUE(testing_support::waitUntil([&] { return application->exiting(); }, 3000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(storage + QStringLiteral("/start")));
}

} // namespace
