// A backup and a restore in a real X window, through the Drive popup the user area opens,
// against the Google and Drive stand-ins: a backup made from a storage folder set by hand
// comes back into another such folder, as it would on another machine.
//
// The test starts this same test program twice as the popup's host, on Qt's xcb platform
// against a private Xvfb: once over the first folder to back it up, on a 1300 x 900 screen,
// once over the second to restore it, on a 1950 x 1350 screen at one and a half scale. Each
// host opens the popup, says where "Connect to Google Drive" is, completes the browser's part
// of the sign-in by hand once it is clicked, says where the Drive options are and what of the
// popup lies outside it, and says when the run has ended.
#include "app/scripts/services/GoogleAuthFixture.h"
#include "app/CellGeometry.h"

#include "AppStores.h"

#include "kit/assets/Assets.h"
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/core/Stage.h"
#include "kit/core/System.h"
#include "kit/core/Window.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/popups/PopUpManager.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "kit/time/Tweener.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DataManager.h"
#include "scripts/drive/SyncEngine.h"
#include "views/components/SyncProgressView.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/Browser.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "support/XvfbHost.h"
#include "themes/AppTheme.h"
#include "views/components/DriveSyncOptions.h"
#include "views/intro/AuthViewGoogle.h"
#include "support/ServiceViews.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::Xvfb;
using testing_support::fileContentsBelow;
using testing_support::say;

namespace {

// Set for the host process only: "backup" or "restore", and the storage folder.
constexpr char HOST_ROLE[] = "TESMORA_DRIVE_XVFB_ROLE";
constexpr char HOST_FOLDER[] = "TESMORA_DRIVE_XVFB_FOLDER";
const QString DRIVE_WINDOW_TITLE = QStringLiteral("Tesmora Drive backup");
const QColor TOAST_FILL(0xFF, 0xFF, 0xCC);

kit::Alert* shownAlertOn(kit::Stage* stage)
{
    kit::PopUpLayer* layer = stage->popUpLayer();
    for (int i = layer->numChildren() - 1; i >= 0; --i)
        if (auto* alert = qobject_cast<kit::Alert*>(layer->getChildAt(i)); alert && layer->isPopUp(alert))
            return alert;
    return nullptr;
}

// Where an object's centre lies in the window, in the screen's pixels, as "x,y".
QString devicePoint(const kit::DisplayObject* object, double ratio)
{
    const kit::Point p = object->localToGlobal({object->width() / 2, object->height() / 2});
    return QStringLiteral("%1,%2").arg(qRound(p.x * ratio)).arg(qRound(p.y * ratio));
}

// The host's side: only when the test below starts this program for it.
TEST(DriveXvfbHost, RunsTheChosenTransferFromTheOptionsPanel)
{
    const QString role = qEnvironmentVariable(HOST_ROLE);
    const QString folder = qEnvironmentVariable(HOST_FOLDER);
    if (role.isEmpty() || folder.isEmpty())
        GTEST_SKIP() << "the window side of DriveXvfb.ABackupFromAHandSetFolderRestoresIntoAnother, which starts it";

    kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
    tesmora::Constants::IS_END_CHECKD = true; // no remote switch fetch from here
    tesmora::AppTheme::initializeTheme();
    kit::Theme::setFallbackTheme(std::make_shared<kit::DefaultTheme>());

    // The window the whole screen, as a 1300 x 900 screen gives the program.
    const kit::Rectangle screen = kit::System::mainScreenBounds();
    kit::WindowAttributes attributes;
    attributes.title = DRIVE_WINDOW_TITLE;
    attributes.width = int(screen.width);
    attributes.height = int(screen.height);
    kit::Window window(attributes);
    bool closed = false;
    QObject::connect(&window, &kit::Window::closed, [&closed] { closed = true; });
    auto* top = new kit::LayoutGroup;
    top->set_autoSizeMode(kit::AutoSizeMode::STAGE);
    window.stage()->addChild(top);
    kit::PopUpManager::set_topLevelApplication(top);
    auto* area = new kit::LayoutGroup;
    area->set_x(screen.width - 370 - 30);
    area->set_y(30);
    top->addChild(area);
    tesmora::NotificationManager::getInstance()->set_rootContainer(area);
    testing_support::giveToastsTheirView();

    // No machine id: the sign-in lasts for the run and writes nothing into the folder.
    tesmora::GoogleAuth auth(tesmora::GoogleAuth::Options{QString(), folder});
    tesmora::AppStores stores(folder, tesmora::SyncEngine::Options{.auth = &auth,
                                                                   .frameSource = top,
                                                                   .views = std::nullopt,
                                                                   .pauses = true});
    tesmora::DataManager& store = stores.dataManager();
    tesmora::AlertManager& alerts = stores.alertManager();
    tesmora::SyncEngine& engine = stores.syncEngine();
    ASSERT_EQ(tesmora::SyncEngine::getInstance(), &engine);
    store.loadCollection();
    alerts.loadAlerts();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !store.isLoading(); }, 20000));

    // The popup as "Backup to Drive" opens it; the person connects, the browser's part is
    // done here.
    testing_support::Browser browser;
    QPointer<tesmora::AuthViewGoogle> popup = tesmora::AuthViewGoogle::openPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(testing_support::waitUntil([&] { return popup->closeListenersAttached(); }, 10000));
    testing_support::drawnOnTheServer(window);
    const double ratio = window.devicePixelRatioF();
    say(QStringLiteral("connect=%1").arg(devicePoint(popup->btnAuth, ratio)));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !browser.opened.isEmpty(); }, 60000)) << "not clicked";
    const QByteArray answer = google_auth_test::followAuthorisation(browser.opened.last());
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    ASSERT_TRUE(testing_support::waitUntil([&] { return popup->driveSyncOptions->visible(); }, 20000));
    tesmora::DriveSyncOptions* options = popup->driveSyncOptions;
    testing_support::drawnOnTheServer(window);
    const QRectF room = testing_support::geometry::globalRect(popup);
    QStringList faults = testing_support::geometry::layoutFaults(*popup, room);
    if (!testing_support::geometry::inside(testing_support::geometry::globalRect(popup->keysContainer), room))
        faults << QStringLiteral("the keys hint lies outside the popup");
    say(QStringLiteral("ready backup=%1 restore=%2 popup=%3 faults=[%4]")
            .arg(devicePoint(options->backupButton(), ratio), devicePoint(options->restoreButton(), ratio),
                 testing_support::geometry::describeRect(room), faults.join(QStringLiteral("; "))));

    if (role == QStringLiteral("restore")) {
        kit::Alert* note = nullptr;
        ASSERT_TRUE(testing_support::waitUntil([&] { return (note = shownAlertOn(window.stage())) != nullptr; }, 60000));
        testing_support::drawnOnTheServer(window);
        say(QStringLiteral("continue=%1").arg(devicePoint(note->buttonGroup()->getChildAt(0), ratio)));
    }
    ASSERT_TRUE(testing_support::waitUntil([&] { return engine.isRunning(); }, 60000)) << "nothing started";
    ASSERT_TRUE(testing_support::waitUntil([&] { return !engine.isRunning(); }, 60000)) << "the run did not end";
    auto* view = qobject_cast<tesmora::SyncProgressView*>(engine.notifProgressView());
    ASSERT_NE(view, nullptr);
    QString reload = QStringLiteral("-");
    if (role == QStringLiteral("restore")) {
        ASSERT_TRUE(testing_support::waitUntil([&] { return view->btnReload->visible(); }, 30000)) << "no reload offer";
        window.stage()->validateNow();
        const kit::Point corner = view->btnReload->localToGlobal({0, view->btnReload->height()});
        reload = QStringLiteral("%1 bottom=%2").arg(devicePoint(view->btnReload, ratio)).arg(qRound(corner.y * ratio));
    }
    // The toast's fade-in and the last frame drawn.
    ASSERT_TRUE(testing_support::waitUntil([] { return kit::Tweener::count() == 0; }, 10000));
    testing_support::drawnOnTheServer(window);
    say(QStringLiteral("finished phase=%1 reload=%2").arg(view->lastProgress()->phase, reload));
    ASSERT_TRUE(testing_support::waitUntil([&closed] { return closed; }, 60000)) << "nobody closed the window";
    tesmora::NotificationManager::getInstance()->set_rootContainer(nullptr);
    kit::PopUpManager::set_topLevelApplication(nullptr);
}

// The host started on an X server for one role over one folder, at a scale (1: none).
struct DriveHost : testing_support::HostProcess {
    DriveHost(const Xvfb& xvfb, const QString& role, const QString& folder, double scale)
    {
        QProcessEnvironment environment = environmentOn(xvfb);
        environment.insert(QString::fromLatin1(HOST_ROLE), role);
        environment.insert(QString::fromLatin1(HOST_FOLDER), folder);
        if (scale != 1)
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        start(environment, QStringLiteral("DriveXvfbHost.RunsTheChosenTransferFromTheOptionsPanel"));
    }
};

// The pointer goes through the X server to a point the host named in its window.
struct Pointer {
    const Xvfb& xvfb;
    QRect frame;

    void click(const QString& x, const QString& y) const
    {
        const QStringList to = {QString::number(frame.x() + x.toInt()), QString::number(frame.y() + y.toInt())};
        ASSERT_TRUE(xvfb.xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + to).has_value());
        ASSERT_TRUE(xvfb.xdotool({QStringLiteral("click"), QStringLiteral("1")}).has_value());
    }
};

int countOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

// One host's run: starts it, clicks "Connect to Google Drive" in the popup, then the
// role's button in the Drive options (and "Continue" for a restore), waits for its end,
// keeps screenshots of the connected popup and of the end, and closes the window. The
// host's "finished" line.
QRegularExpressionMatch runHost(const Xvfb& xvfb, const QString& role, const QString& folder, double scale,
                                QImage* shot)
{
    DriveHost host(xvfb, role, folder, scale);
    QRegularExpressionMatch none;
    const QRegularExpressionMatch connect =
        host.waitFor(QRegularExpression(QStringLiteral("connect=(\\d+),(\\d+)")), 120000);
    EXPECT_TRUE(connect.hasMatch()) << host.output.toStdString();
    if (!connect.hasMatch())
        return none;
    const quint32 window = xvfb.findWindow(DRIVE_WINDOW_TITLE);
    EXPECT_NE(window, 0u);
    const std::optional<QRect> frame = xvfb.windowGeometry(window);
    EXPECT_TRUE(frame.has_value());
    if (!frame)
        return none;
    const Pointer pointer{xvfb, *frame};
    pointer.click(connect.captured(1), connect.captured(2));
    const QRegularExpressionMatch ready = host.waitFor(
        QRegularExpression(QStringLiteral("ready backup=(\\d+),(\\d+) restore=(\\d+),(\\d+) popup=(.*) faults=\\[(.*)\\]\\n")),
        120000);
    EXPECT_TRUE(ready.hasMatch()) << host.output.toStdString();
    if (!ready.hasMatch())
        return none;
    const QImage connected = xvfb.grabScreen().copy(*frame);
    connected.save(testing_support::artefactDir() + QStringLiteral("/xvfb-drive-%1-popup.png").arg(role));
    EXPECT_EQ(ready.captured(6), QString()) << "what of the popup lies outside it, at " << ready.captured(5).toStdString();
    if (role == QStringLiteral("backup")) {
        pointer.click(ready.captured(1), ready.captured(2));
    } else {
        pointer.click(ready.captured(3), ready.captured(4));
        const QRegularExpressionMatch note =
            host.waitFor(QRegularExpression(QStringLiteral("continue=(\\d+),(\\d+)")), 30000);
        EXPECT_TRUE(note.hasMatch()) << host.output.toStdString();
        if (!note.hasMatch())
            return none;
        pointer.click(note.captured(1), note.captured(2));
    }
    const QRegularExpressionMatch finished = host.waitFor(
        QRegularExpression(QStringLiteral("finished phase=(.*) reload=(-|(\\d+),(\\d+) bottom=(\\d+))\\n")), 120000);
    EXPECT_TRUE(finished.hasMatch()) << host.output.toStdString();
    if (!finished.hasMatch())
        return none;
    *shot = xvfb.grabScreen().copy(*frame);
    shot->save(testing_support::artefactDir() + QStringLiteral("/xvfb-drive-%1.png").arg(role));
    EXPECT_TRUE(xvfb.closeWindow(window));
    EXPECT_TRUE(host.process.waitForFinished(30000));
    EXPECT_EQ(host.process.exitCode(), 0) << host.output.toStdString();
    return finished;
}

TEST(DriveXvfb, ABackupFromAHandSetFolderRestoresIntoAnother)
{
    testing_support::FakeServer server({QStringLiteral("https")}, {QStringLiteral("google"), QStringLiteral("drive")});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    server.trustTestCa();
    google_auth_test::pointAtStandIn(server);
    // Neither the maker's remote switch nor its feed is reached.
    qputenv("TESMORA_REMOTE_SWITCH_URL", "https://127.0.0.1:9/checkk.json");

    // Two folders set by hand, neither named "Tesmora".
    const QString from = testing_support::makeTempDir(QStringLiteral("records"));
    const QString into = testing_support::makeTempDir(QStringLiteral("elsewhere/mine"));
    QByteArray collection = platform::readFile(testing_support::testData("collections/one-entry.json"));
    collection.replace("/home/u/.local/share/Tesmora/Tesmora/", (from + QLatin1Char('/')).toUtf8());
    platform::writeFileAtomic(from + QStringLiteral("/#data/saves.json"), collection);
    platform::writeFileAtomic(from + QStringLiteral("/#data/alerts.json"),
                              "[\n  {\n    \"id\": \"0A1B2C3D-0000-4000-8000-00005F5E1000\",\n    \"date\": "
                              "\"2030-01-01 00:00:00\"\n  }\n]");
    platform::writeFileAtomic(from + QStringLiteral("/#assets/covers/A.jpg"), QByteArray(3000, '\xd8'));

    // The program's smallest screen, and the same at one and a half scale.
    Xvfb small({1300, 900});
    ASSERT_TRUE(small.running()) << small.error().toStdString();
    Xvfb scaled({1950, 1350});
    ASSERT_TRUE(scaled.running()) << scaled.error().toStdString();

    QImage backupShot;
    const QRegularExpressionMatch backedUp = runHost(small, QStringLiteral("backup"), from, 1, &backupShot);
    ASSERT_TRUE(backedUp.hasMatch());
    EXPECT_EQ(backedUp.captured(1), QStringLiteral("Sync completes"));
    EXPECT_GT(countOf(backupShot, TOAST_FILL), 370 * 40) << "the progress toast is drawn";

    QImage restoreShot;
    const QRegularExpressionMatch restored = runHost(scaled, QStringLiteral("restore"), into, 1.5, &restoreShot);
    ASSERT_TRUE(restored.hasMatch());
    EXPECT_EQ(restored.captured(1), QStringLiteral("Sync completes"));
    // The "Refresh records" button lies inside the toast's box: just below it, the box.
    ASSERT_FALSE(restored.captured(3).isEmpty());
    const int x = restored.captured(3).toInt();
    const int below = restored.captured(5).toInt() + 4;
    ASSERT_TRUE(restoreShot.rect().contains(x, below));
    EXPECT_EQ(restoreShot.pixelColor(x, below), TOAST_FILL) << "the button hangs out of the toast";

    // Every file came back byte for byte; the collection's picture paths now lead into
    // the second folder.
    std::map<QString, QByteArray> expected = fileContentsBelow(from);
    std::map<QString, QByteArray> got = fileContentsBelow(into);
    ASSERT_EQ(expected.count(QStringLiteral("#data/saves.json")), 1u);
    expected.erase(QStringLiteral("#data/saves.json"));
    got.erase(QStringLiteral("#data/saves.json"));
    // The backup's own copy of the manifest was written after the listing: it is not in it.
    EXPECT_EQ(expected.erase(QStringLiteral("index.json")), 1u);
    EXPECT_EQ(got, expected);
    const tesmora::CollectionReadResult read = tesmora::CollectionReader::readFile(into + QStringLiteral("/#data/saves.json"));
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries.front()->id(), QStringLiteral("0A1B2C3D-0000-4000-8000-00005F5E1000"));
    EXPECT_EQ(read.entries.front()->coverImage(), into + QStringLiteral("/#assets/covers/A.jpg"));
}

} // namespace
