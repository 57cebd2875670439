// The start marker and crash-log bookkeeping, the error traces and the restore rule.
#include "ShellFixture.h"

#include "scripts/updater/ApplicationUpdateManager.h"
#include "views/components/UpdateNotification.h"
#include "views/components/UpdateNotificationCompact.h"
#include "scripts/vos/AppTemplateConfiguration.h"
#include "support/FakeServer.h"
#include "views/core/TemplateApplication.h"

#include "kit/events/Event.h"
#include "kit/popups/PopUpManager.h"
#include "kit/time/Timeout.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <stdexcept>

using namespace tesmora;
using tesmora::test::ShellFixture;
using tesmora::test::tracedLines;

namespace {

// Checks what TemplateApplication leaves in the storage folder and in the trace over a session,
// and when it schedules an update check. Files are put in place before the template is
// constructed, because its constructor looks for them, and application->exit() then sets off the
// clean-up. The update tests put a template on the stage and compare kit::pendingTimeouts() before
// and after, so a scheduled check is seen without waiting for it; one test does wait, against a
// local server. They share the configuration from getInstance(), which their fixture resets at the
// end. The last two tests call static functions and need no fixture.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Makes the parent folders first, as logs/crash.txt needs in a fresh storage folder. ASSERT_TRUE
// requires a function returning void, and a failure leaves this helper without ending the test
// that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Both paths come from the folder the fixture made, not from TESMORA_STORAGE_DIR, so they do not
// follow a test that changes the variable.
struct TemplateTest : ShellFixture {
    QString marker() const { return storage + QStringLiteral("/start"); }
    QString crashLog() const { return storage + QStringLiteral("/logs/crash.txt"); }
};

TEST_F(TemplateTest, FirstRunWritesTheMarkerAndTheExitRemovesIt)
{
    TemplateApplication app;
    EXPECT_FALSE(app.applicationQuitUnexpectedly);
    EXPECT_FALSE(app.isCrashLogExistsFromPreviousSession);
    EXPECT_EQ(readAll(marker()), "start") << "exactly five characters, no line end";
    EXPECT_EQ(kit::PopUpManager::topLevelApplication(), &app);
    // The marker goes during exit(), not in the template's destructor: app is still alive when the
    // next line looks for the file.
    application->exit(0);
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(TemplateTest, AMarkerLeftByACrashIsNotedKeptAndRemovedAtThisExit)
{
    writeFile(marker(), "left over");
    TemplateApplication app;
    EXPECT_TRUE(app.applicationQuitUnexpectedly);
    EXPECT_EQ(readAll(marker()), "left over") << "not rewritten";
    // The exit code makes no difference here: the marker is removed after 3 as it is after 0.
    application->exit(3);
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(TemplateTest, ACrashLogIsNotedAndDeletedAtExitWhileItsFolderStays)
{
    writeFile(crashLog(), "trace");
    TemplateApplication app;
    EXPECT_TRUE(app.isCrashLogExistsFromPreviousSession);
    application->exit(0);
    EXPECT_FALSE(QFileInfo::exists(crashLog()));
    EXPECT_TRUE(QFileInfo(storage + QStringLiteral("/logs")).isDir());
}

TEST_F(TemplateTest, AnUnusableStorageFolderIsTracedAndStartUpGoesOn)
{
    // Below a plain file no folder can be made, not even by root.
    const QString file = storage + QStringLiteral("/plain");
    writeFile(file, "x");
    // Set after the fixture has built its stores and before the template is constructed, so the
    // template's start-up is what meets the unusable path. The fixture's destructor unsets the
    // variable again.
    qputenv("TESMORA_STORAGE_DIR", (file + QStringLiteral("/storage")).toUtf8());
    TemplateApplication app;
    EXPECT_FALSE(app.applicationQuitUnexpectedly);
    EXPECT_TRUE(traced(QStringLiteral("Could not write the start marker")));
    application->exit(0); // nothing to delete: no failure
}

TEST_F(TemplateTest, AnExceptionOfAHandlerIsTracedAndTheNextEventIsHandled)
{
    TemplateApplication app;
    kit::EventDispatcher source;
    int handled = 0;
    source.addEventListener(QStringLiteral("ping"), [](kit::Event&) { throw std::runtime_error("handler broke"); });
    source.addEventListener(QStringLiteral("ping"), [&](kit::Event&) { ++handled; });
    source.dispatchEvent(QStringLiteral("ping"));
    EXPECT_TRUE(traced(QStringLiteral("Fatal error. UncaughtErrorEvent: handler broke")));
    source.dispatchEvent(QStringLiteral("ping"));
    // Two dispatches with one count each: the exception kept neither the second listener nor the
    // second event from being handled.
    EXPECT_EQ(handled, 2);
}

// Turns what thrower throws into an exception_ptr, which can sit in a std::any and still carries a
// nested exception. The result is null when nothing is thrown.
std::exception_ptr caught(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The update check: configured by the template's configuration, run by its manager.
struct UpdateCheckTest : TemplateTest {
    // The address has to be there before a test constructs its template. The config member is
    // already set at this point, since member initialisers run before the constructor's body.
    UpdateCheckTest() { config->updateCheckURL = QStringLiteral("https://localhost:1/updater.xml"); }
    ~UpdateCheckTest() override
    {
        // The configuration is reached through getInstance(), so a changed value would otherwise
        // stay for later tests. This runs before the base destructor lets go of the stores.
        config->updateCheckURL.clear();
        config->checkForUpdates = true;
    }
    // A template on the stage, initialised; returns the checks it scheduled meanwhile.
    int startTemplate(TemplateApplication* app)
    {
        const int before = kit::pendingTimeouts();
        // Initialisation, and with it the scheduling, happens inside addChild(), so the count can
        // be taken straight afterwards. Subtracting the earlier count leaves out timers of a
        // template started before.
        stage->addChild(app);
        return kit::pendingTimeouts() - before;
    }
    // Checks scheduled by minimising count times, then restoring once.
    int checksAfterRestore(TemplateApplication& app, int minimises)
    {
        const int before = kit::pendingTimeouts();
        // With minimises at 0 the window is restored without having been minimised, which must
        // schedule nothing.
        for (int i = 0; i < minimises; ++i)
            window->dispatchEvent(kit::Window::MINIMIZE);
        window->dispatchEvent(kit::Window::RESTORE);
        EXPECT_FALSE(app.isMinimized);
        return kit::pendingTimeouts() - before;
    }
    AppTemplateConfiguration* config = AppTemplateConfiguration::getInstance();
};

TEST_F(UpdateCheckTest, OneFeedRequestTwoSecondsAfterStart)
{
    testing_support::FakeServer server({QStringLiteral("https")}, {QStringLiteral("updater")});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    server.trustTestCa();
    config->updateCheckURL = server.url(QStringLiteral("/updater/feed/equal.xml"), QStringLiteral("https"));
    auto* app = new TemplateApplication;
    EXPECT_EQ(startTemplate(app), 1);
    EXPECT_EQ(app->applicationUpdateManager()->updateCheckURL, config->updateCheckURL);
    auto feedRequests = [&] {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == QStringLiteral("/updater/feed/equal.xml") ? 1 : 0;
        return n;
    };
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return feedRequests() > 0; }, 20000));
    // The clock starts a little after the check was scheduled, so it may read slightly under two
    // seconds when the request arrives; 1900 leaves 100 ms for that.
    EXPECT_GE(clock.elapsed(), 1900);
    // Waiting until the manager has noted its check gives a surplus request time to arrive before
    // the requests are counted.
    testing_support::waitUntil([&] { return app->applicationUpdateManager()->lastCheckDate.isValid(); }, 20000);
    EXPECT_EQ(feedRequests(), 1);
    EXPECT_FALSE(traced(QStringLiteral("update check URL is missing")));
}

TEST_F(UpdateCheckTest, TheWarningOnlyWhenTheManagerLacksTheAddress)
{
    auto* app = new TemplateApplication;
    // Runs before the template's own "initialize" handler: the manager loses its address.
    app->addEventListener(kit::Control::INITIALIZE,
                          [app](kit::Event&) { app->applicationUpdateManager()->updateCheckURL.clear(); });
    EXPECT_EQ(startTemplate(app), 0);
    EXPECT_TRUE(traced(QStringLiteral("Warning: update check URL is missing.")));

    config->updateCheckURL.clear();
    // The first template's warning would otherwise still be in the trace and fail the last check.
    tracedLines().clear();
    EXPECT_EQ(startTemplate(new TemplateApplication), 0) << "no address configured: nothing, silently";
    EXPECT_FALSE(traced(QStringLiteral("update check URL is missing")));
}

TEST_F(UpdateCheckTest, ARestoreChecksAgainUnlessCheckedTodayOrSwitchedOff)
{
    auto* app = new TemplateApplication;
    startTemplate(app);
    ApplicationUpdateManager* manager = app->applicationUpdateManager();
    EXPECT_EQ(checksAfterRestore(*app, 0), 0) << "a restore without a minimise";
    // Minimising sets a flag rather than adding to a count, so two minimises followed by one
    // restore give one check.
    EXPECT_EQ(checksAfterRestore(*app, 2), 1) << "two minimises, one restore: never checked";
    manager->lastCheckDate = QDateTime::currentDateTime();
    EXPECT_EQ(checksAfterRestore(*app, 1), 0) << "checked today";
    manager->lastCheckDate = QDateTime::currentDateTime().addYears(-1);
    EXPECT_EQ(checksAfterRestore(*app, 1), 1) << "the same day of last year";
    config->checkForUpdates = false;
    EXPECT_EQ(checksAfterRestore(*app, 1), 0) << "checks switched off";
}

TEST(TemplateExceptionTrace, FormatsExceptionsAndOtherValues)
{
    // "Native" names the nested exception where there is one, as "socket closed" inside "sync
    // failed"; without nesting it repeats the message, as with "disk full". A value that is no
    // exception gets a single line, and an empty std::any reads as null.
    const struct {
        std::any value;
        QString expected;
    } cases[] = {
        {caught([] { throw std::runtime_error("disk full"); }),
         "Fatal exception : disk full\nDetails : disk full\nNative : disk full"},
        {caught([] {
             try {
                 throw std::runtime_error("socket closed");
             } catch (...) {
                 std::throw_with_nested(std::runtime_error("sync failed"));
             }
         }),
         "Fatal exception : sync failed\nDetails : sync failed\nNative : socket closed"},
        {QStringLiteral("plain text"), "Fatal error: plain text"},
        {42, "Fatal error: 42"},
        {std::any(), "Fatal error: null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemplateApplication::describeException(c.value), c.expected);
}

TEST(TemplateRestoreRule, ChecksAgainUnlessTheLastCheckFellOnTodaysDate)
{
    // A fixed date keeps the cases independent of the day the test runs.
    const QDate today(2026, 12, 16);
    const QTime noon(12, 0);
    EXPECT_TRUE(TemplateApplication::restoreNeedsCheck(std::nullopt, today)) << "never checked";
    EXPECT_FALSE(TemplateApplication::restoreNeedsCheck(QDateTime(today, noon), today)) << "checked today";
    EXPECT_TRUE(TemplateApplication::restoreNeedsCheck(QDateTime(QDate(2025, 12, 16), noon), today))
        << "same day and month of last year";
    // Calendar dates are compared, not elapsed hours: a check at noon on the 15th does not count
    // for the 16th.
    EXPECT_TRUE(TemplateApplication::restoreNeedsCheck(QDateTime(QDate(2026, 12, 15), noon), today));
}

} // namespace
