// What the program says at start about files it could not read wholly, in a real X window:
// started on a storage folder whose reminders file is not JSON, or whose collection file
// holds an entry that cannot be read beside one whose year is a number written as text.
// The screen is grabbed at 1300 × 900 with the alert up.
//
// As in ListingXvfb, the test starts this same test program a second time as the
// program's host on Qt's xcb platform against a private Xvfb: StoresXvfbHost runs the
// program's own start-up and, whenever what it shows changes, prints one "state" line
// with the screen, the alerts up (title and message) and where their OK button is.
#include "HostedProgram.h"
#include "Tesmora.h"
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/controls/Radio.h"
#include "kit/lists/GridView.h"
#include "kit/navigation/StackNavigator.h"
#include "kit/popups/PopUpManager.h"
#include "platform/FileIO.h"
#include "scripts/managers/ConsentManager.h"
#include "scripts/services/CheckKill.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "support/XvfbHost.h"
#include "views/intro/AuthViewLocal.h"
#include "views/listing/ListingMain.h"
#include "views/listing/ListingStock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::Xvfb;
using testing_support::centreOf;
using testing_support::say;

namespace {

// Set for the host process only: the storage folder it runs on.
constexpr char STORES_HOST_STORAGE[] = "TESMORA_STORES_XVFB_STORAGE";

// The alerts up, as "[title: message]" each, and the OK button of the first.
QString alertsShown(const QWidget& window, QString& ok)
{
    QString shown;
    ok = QStringLiteral("-");
    for (kit::Alert* alert : window.findChildren<kit::Alert*>()) {
        if (!kit::PopUpManager::isPopUp(alert) || !alert->stage())
            continue;
        shown += QStringLiteral("[%1: %2]").arg(alert->title(), alert->message());
        for (auto* button : alert->findChildren<kit::Button*>()) {
            if (ok == QStringLiteral("-") && button->text() == QStringLiteral("OK"))
                ok = centreOf(button);
        }
    }
    return shown;
}

QString describeStores(const QWidget& window, const tesmora::Tesmora& root)
{
    QString ok;
    const QString alerts = alertsShown(window, ok);
    QString screen = QStringLiteral("other");
    kit::DisplayObject* active = root.navigator ? root.navigator->activeItemView() : nullptr;
    if (auto* listing = dynamic_cast<tesmora::ListingMain*>(active)) {
        const auto& rows = listing->listingLocal()->dgListing()->dataProvider();
        screen = QStringLiteral("listing rows=%1").arg(rows ? rows->length() : 0);
    } else {
        for (auto* local : root.findChildren<tesmora::AuthViewLocal*>()) {
            if (!local->stage() || !local->rbSelect2)
                continue;
            QString proceed = QStringLiteral("-");
            for (auto* button : local->findChildren<kit::Button*>()) {
                if (button->text() == QStringLiteral("Proceed?"))
                    proceed = centreOf(button);
            }
            screen = QStringLiteral("landing local=%1 selected=%2 proceed=%3")
                         .arg(centreOf(local->rbSelect2))
                         .arg(local->rbSelect2->selected() ? 1 : 0)
                         .arg(proceed);
        }
    }
    return QStringLiteral("state %1 ok=%2 alerts=%3").arg(screen, ok, alerts);
}

// The host's side: only when a test below starts this program for it.
TEST(StoresXvfbHost, RunsTheProgramAndSaysWhatItShows)
{
    const QString storage = qEnvironmentVariable(STORES_HOST_STORAGE);
    if (storage.isEmpty())
        GTEST_SKIP() << "the window side of the StoresXvfb tests, which start it";
    const int result = testing_support::runProgramSaying(
        {storage}, [](const QWidget& window, const tesmora::Tesmora& root) { return describeStores(window, root); });
    EXPECT_EQ(result, 0);
}

// The host on a 1300 × 900 X server, over a storage folder; its state lines read in order.
struct StoresHost {
    explicit StoresHost(const QString& storage) : storage(storage), xvfb({1300, 900})
    {
        QProcessEnvironment environment = testing_support::HostProcess::environmentOn(xvfb);
        environment.insert(QString::fromLatin1(STORES_HOST_STORAGE), storage);
        if (xvfb.running())
            host.start(environment, QStringLiteral("StoresXvfbHost.RunsTheProgramAndSaysWhatItShows"));
    }
    // The first state line after those already taken that matches pattern.
    QRegularExpressionMatch waitFor(const QString& pattern, int timeoutMs = 90000)
    {
        return host.next(QStringLiteral("state ") + pattern, timeoutMs);
    }
    // The last line matching pattern once none has followed for a while: a pop-up is
    // centred after it first shows, moving what a click aims at.
    QRegularExpressionMatch waitForSettled(const QString& pattern)
    {
        return host.nextSettled(QStringLiteral("state ") + pattern, 90000);
    }
    // Clicks at a point of the window ("x,y" in the window, as the host says it).
    void click(const QString& point)
    {
        const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
        const std::optional<QRect> frame = xvfb.windowGeometry(window);
        ASSERT_TRUE(frame.has_value());
        const QStringList xy = point.split(u',');
        ASSERT_EQ(xy.size(), 2) << point.toStdString();
        const QString x = QString::number(frame->x() + xy[0].toInt());
        const QString y = QString::number(frame->y() + xy[1].toInt());
        ASSERT_TRUE(xvfb.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), x, y}).has_value());
        ASSERT_TRUE(xvfb.xdotool({QStringLiteral("click"), QStringLiteral("1")}).has_value());
    }
    // The whole 1300 × 900 screen, once the frame after the last change is painted.
    void grab(const QString& name)
    {
        testing_support::waitUntil([] { return false; }, 400);
        const QImage screen = xvfb.grabScreen();
        ASSERT_FALSE(screen.isNull());
        EXPECT_EQ(screen.size(), QSize(1300, 900));
        screen.save(testing_support::artefactDir() + QStringLiteral("/xvfb-stores-%1.png").arg(name));
    }

    QString storage;
    Xvfb xvfb;
    testing_support::HostProcess host;
};

const QString kPoint = QStringLiteral("(\\d+,\\d+)");

// Copies kept beside a data file, by their name's start ("alerts.json.unreadable-").
QStringList copiesIn(const QString& folder, const QString& start)
{
    return QDir(folder).entryList({start + QLatin1Char('*')}, QDir::Files);
}

TEST(StoresXvfb, AnUnreadableRemindersFileIsToldAtStartNamingTheKeptCopy)
{
    const QString storage = testing_support::makeTempDir(QStringLiteral("stores-xvfb-alerts"));
    const QString data = storage + QStringLiteral("/#data");
    platform::writeFileAtomic(data + QStringLiteral("/alerts.json"), "[{\"id\": \"a\", \"date\": ");
    StoresHost program(storage);
    ASSERT_TRUE(program.xvfb.running()) << program.xvfb.error().toStdString();

    const QRegularExpressionMatch up = program.waitForSettled(QStringLiteral("landing .* ok=") + kPoint +
                                                       QStringLiteral(" alerts=(\\[.*\\])"));
    ASSERT_TRUE(up.hasMatch()) << program.host.output.toStdString();
    const QStringList kept = copiesIn(data, QStringLiteral("alerts.json.unreadable-"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(up.captured(2), QStringLiteral("[Reminders not read: Your reminders file could not be read. It was kept "
                                             "as %1 in %2. Your cleaning reminders start empty.]")
                                  .arg(kept[0], data));
    program.grab(QStringLiteral("reminders-not-read"));

    program.click(up.captured(1));
    EXPECT_TRUE(program.waitFor(QStringLiteral("landing .* ok=- alerts=")).hasMatch())
        << "OK closes it: " << program.host.output.toStdString();
}

TEST(StoresXvfb, EntriesThatCannotBeReadAreToldWithTheCopyThatHoldsThem)
{
    const QString storage = testing_support::makeTempDir(QStringLiteral("stores-xvfb-collection"));
    const QString data = storage + QStringLiteral("/#data");
    platform::writeFileAtomic(data + QStringLiteral("/saves.json"),
                              R"([{"_id":"year-as-text","_title":"Year As Text","_yearOfRelease":"1993"},)"
                              R"({"_id":"fine","_title":"Fine"},)"
                              R"({"_id":"broken","_title":"Broken","_addedOnDate":"soon"}])");
    StoresHost program(storage);
    ASSERT_TRUE(program.xvfb.running()) << program.xvfb.error().toStdString();

    // The collection is read once the local storage is chosen.
    QRegularExpressionMatch landing =
        program.waitForSettled(QStringLiteral("landing local=") + kPoint + QStringLiteral(" selected=0 proceed=") + kPoint +
                        QStringLiteral(" ok=- alerts="));
    ASSERT_TRUE(landing.hasMatch()) << program.host.output.toStdString();
    program.click(landing.captured(1));
    landing = program.waitForSettled(QStringLiteral("landing local=") + kPoint + QStringLiteral(" selected=1 proceed=") +
                              kPoint + QStringLiteral(" ok=- alerts="));
    ASSERT_TRUE(landing.hasMatch()) << program.host.output.toStdString();
    program.click(landing.captured(2));

    const QRegularExpressionMatch told = program.waitForSettled(QStringLiteral("listing rows=(\\d+) ok=") + kPoint +
                                                         QStringLiteral(" alerts=(\\[.*\\])"));
    ASSERT_TRUE(told.hasMatch()) << program.host.output.toStdString();
    const QStringList kept = copiesIn(data, QStringLiteral("saves.json.skipped-"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(told.captured(3), QStringLiteral("[Entries not read: 1 entry of your collection could not be read and "
                                               "was left out. The file as it was, with it, is kept as %1 in %2.]")
                                    .arg(kept[0], data));
    EXPECT_EQ(told.captured(1), QStringLiteral("2")) << "the year written as text is read, the broken entry left out";
    program.grab(QStringLiteral("entries-not-read"));

    program.click(told.captured(2));
    EXPECT_TRUE(program.waitFor(QStringLiteral("listing rows=2 ok=- alerts=")).hasMatch())
        << "OK closes it: " << program.host.output.toStdString();
}

} // namespace
