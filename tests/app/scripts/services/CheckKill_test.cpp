// The remote switch against its stand-in: what each answer does to the flag, the
// announcement and the read marker, and what failures leave alone.
#include "scripts/services/CheckKill.h"

#include "AppStores.h"
#include "kit/events/Event.h"
#include "platform/MainThread.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "scripts/managers/AppManager.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <mutex>

using namespace tesmora;
using testing_support::FakeServer;

namespace {

// Runs the remote switch against a fake server on which the path chooses the answer. Some tests
// call its two halves in turn on their own thread, fetchAnswer and then applyAnswer; others
// construct a CheckKill, which fetches on a worker and applies on the main thread. Results are
// read from process-wide state, the manager's kill flag and Constants::IS_END_CHECKD, so SetUp
// puts both back to false. Trace lines can arrive from a worker, hence the mutex around their
// list.
std::mutex traceMutex;
QStringList traced;

void collectTrace(const QString& line)
{
    std::lock_guard lock(traceMutex);
    traced << line;
}

// Returns a copy made under the lock, so a test can index the lines while a worker may still be
// adding some.
QStringList tracedLines()
{
    std::lock_guard lock(traceMutex);
    return traced;
}

class CheckKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing_support::startForSuite(server, {QStringLiteral("http"), QStringLiteral("https")}, {QStringLiteral("remote_switch")});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }

    void SetUp() override
    {
        Constants::IS_END_CHECKD = false;
        // A write of the flag is announced even when nothing changes, so this one comes before a
        // test adds its listener and is not counted.
        AppManager::getInstance()->set_isKill(false);
        {
            std::lock_guard lock(traceMutex);
            traced.clear();
        }
        platform::setTraceSink(&collectTrace);
    }
    // Listeners capture locals of the test body by reference, and those are gone by now. Removing
    // them here keeps a later write of the flag from calling into dead variables.
    void TearDown() override
    {
        platform::setTraceSink(nullptr);
        CheckKill::setConnectivityCheck({});
        qunsetenv("TESMORA_REMOTE_SWITCH_URL");
        AppManager::getInstance()->removeAllEventListeners();
    }

    static QString switchPath(const QString& name) { return QStringLiteral("/switch/%1/checkk.json").arg(name); }
    // The server lives for the whole suite and its list keeps growing, so callers compare this
    // count with one taken earlier instead of expecting an absolute number.
    static int requestsFor(const QString& path)
    {
        int n = 0;
        for (const auto& r : server->requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    static inline FakeServer* server = nullptr;
    AppStores program; // the switch sets the program's manager; each test has its own
};

TEST_F(CheckKillTest, EachAnswerSetsTheFlagAnnouncesItAndMarksTheSwitchRead)
{
    // Where an answer is applied, before is the opposite of after, so a flag left alone fails the
    // row. Where none is applied the two are equal, and before is chosen so that a wrongly applied
    // answer would show: JSON null read as "no member kill" would turn true into false.
    struct Row {
        const char* name;
        const char* listener;
        bool before;
        bool after;
        bool applied; // one "event-kill" and the read marker set; else neither
        bool requested;
        const char* why;
    };
    const Row rows[] = {
        {"true", "https", false, true, true, true, "the Boolean true"},
        {"false", "https", true, false, true, true, "the Boolean false, announced too"},
        {"zero", "https", true, false, true, true, "the number 0"},
        {"empty-object", "https", true, false, true, true, "no member kill"},
        {"string-one", "https", false, true, true, true, "a string holding 1"},
        {"string-true", "https", true, false, true, true, "a word is no number"},
        {"string-12ab", "https", false, true, true, true, "leading digits, letters ignored"},
        {"string-spaced", "https", false, true, true, true, "white space and a sign before the digits"},
        {"string-hex", "https", true, false, true, true, "decimal digits only: 0x10 reads 0"},
        {"half", "https", true, false, true, true, "0.5 cut toward zero"},
        {"minus-point-nine", "https", true, false, true, true, "-0.9 cut toward zero"},
        {"one-and-a-half", "https", false, true, true, true, "1.5 cut to 1"},
        {"two-point-seven", "https", false, true, true, true, "2.7 cut to 2"},
        {"minus-one-point-two", "https", false, true, true, true, "-1.2 cut to -1"},
        {"two-to-the-32", "https", false, true, true, true, "beyond the 32-bit range is on"},
        {"kill-null", "https", true, false, true, true, "kill null"},
        {"kill-object", "https", true, false, true, true, "kill an object"},
        {"top-array", "https", true, false, true, true, "a top-level array has no member"},
        {"top-number", "https", true, false, true, true, "a top-level number has no member"},
        {"redirect", "https", false, true, true, true, "3xx is success; its body is read"},
        {"null", "https", true, true, false, true, "JSON null is no answer"},
        {"not-json", "https", true, true, false, true, "not JSON is no answer"},
        {"not-found", "https", true, true, false, true, "404: its body is not read"},
        {"true", "http", false, false, false, false, "a plain http address is not fetched"},
    };
    AppManager* manager = AppManager::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " over " + row.listener + ": " + row.why);
        Constants::IS_END_CHECKD = false;
        // Set before the listener is added, so that only the answer's own announcement is counted.
        manager->set_isKill(row.before);
        int announced = 0;
        const kit::ListenerId id = manager->addEventListener(AppManager::EVENT_KILL, [&](kit::Event&) { ++announced; });
        const QString path = switchPath(QString::fromLatin1(row.name));
        const int requestsBefore = requestsFor(path);

        // An empty result stands for every kind of failure, and then nothing is applied.
        if (auto answer = CheckKill::fetchAnswer(server->url(path, QString::fromLatin1(row.listener))))
            CheckKill::applyAnswer(*answer);

        // The listener refers to this row's counter, which ends with the loop body.
        manager->removeEventListener(id);
        EXPECT_EQ(manager->isKill(), row.after);
        EXPECT_EQ(announced, row.applied ? 1 : 0);
        EXPECT_EQ(bool(Constants::IS_END_CHECKD), row.applied);
        // A difference, because the path of "true" occurs twice: the https row has already fetched
        // it once when the http row expects no request.
        EXPECT_EQ(requestsFor(path) - requestsBefore, row.requested ? 1 : 0);
    }
}

TEST_F(CheckKillTest, ASwitchIsReadOnlyWhenItIsSmall)
{
    // Both bodies differ from a plain switch by their size, so the pair brackets the limit between
    // 600 kB and 2 MB without fixing its exact value.
    const struct {
        const char* name;
        bool answered;
        const char* why;
    } rows[] = {
        {"padded-600k", true, "600 kB: far more than a switch needs, still read"},
        {"padded-2m", false, "2 MB: refused, not held in memory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const auto answer = CheckKill::fetchAnswer(server->url(switchPath(QString::fromLatin1(row.name)), QStringLiteral("https")));
        EXPECT_EQ(answer.has_value(), row.answered);
        if (answer) {
            // The padding must not hide the member: the large answer still has to read as on.
            EXPECT_TRUE(CheckKill::isKillAnswer(*answer));
        }
    }
}

TEST_F(CheckKillTest, FailuresTraceTheStatusThenTheError)
{
    // The order of these calls fixes the indices below. The 404 gives a status and an error, the
    // bad JSON a status of 200 and a parse error, and the refused http address only an error, as
    // no status was ever received: 2 + 2 + 1 = 5 lines.
    EXPECT_FALSE(CheckKill::fetchAnswer(server->url(switchPath(QStringLiteral("not-found")), QStringLiteral("https"))));
    EXPECT_FALSE(CheckKill::fetchAnswer(server->url(switchPath(QStringLiteral("not-json")), QStringLiteral("https"))));
    EXPECT_FALSE(CheckKill::fetchAnswer(server->url(switchPath(QStringLiteral("true")), QStringLiteral("http"))));

    const QStringList lines = tracedLines();
    // Fatal on a mismatch, since the lines are then read by index.
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("STATUS: 404")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("ERROR: Http Error #404")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("STATUS: 200")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("ERROR: "))) << "the parse error";
    EXPECT_TRUE(lines[4].contains(QStringLiteral("ERROR: "))) << "the refused address";
}

TEST_F(CheckKillTest, ConstructionFetchesOnAWorkerAndAppliesOnTheMainThread)
{
    // The address has to be in place before the construction, which starts the fetch.
    qputenv("TESMORA_REMOTE_SWITCH_URL", server->url(switchPath(QStringLiteral("true")), QStringLiteral("https")).toUtf8());
    bool onMainThread = false;
    AppManager::getInstance()->addEventListener(AppManager::EVENT_KILL,
                                                [&](kit::Event&) { onMainThread = platform::isMainThread(); });
    CheckKill::setConnectivityCheck([] { return true; });

    // The temporary is destroyed at the end of this statement, yet the fetch goes on: the work
    // does not depend on the object's life.
    CheckKill();
    // Applying needs the main thread, which is busy here until waitUntil lets it run callbacks, so
    // even a quick answer cannot have been applied yet.
    EXPECT_FALSE(Constants::IS_END_CHECKD) << "the constructor returns before the answer";
    ASSERT_TRUE(testing_support::waitUntil([] { return bool(Constants::IS_END_CHECKD); }));
    EXPECT_TRUE(AppManager::getInstance()->isKill());
    EXPECT_TRUE(onMainThread);

    const auto request = server->lastRequest(switchPath(QStringLiteral("true")));
    ASSERT_TRUE(request);
    // Anchored at both ends: the query holds ts and its 13 digits and nothing else.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ts=\\d{13}$")).match(request->query).hasMatch()) << request->query.toStdString();
}

TEST_F(CheckKillTest, NoConnectivityMeansNoFetchAndTheNextCallerTriesAgain)
{
    // The two attempts use different paths, so the request counts tell which of them fetched.
    qputenv("TESMORA_REMOTE_SWITCH_URL", server->url(switchPath(QStringLiteral("true")), QStringLiteral("https")).toUtf8());
    const int before = requestsFor(switchPath(QStringLiteral("true")));
    CheckKill::setConnectivityCheck([] { return false; });
    CheckKill();

    qputenv("TESMORA_REMOTE_SWITCH_URL", server->url(switchPath(QStringLiteral("zero")), QStringLiteral("https")).toUtf8());
    CheckKill::setConnectivityCheck([] { return true; });
    // The attempt without connectivity must leave nothing behind that blocks this one.
    CheckKill();
    // Waiting for the second answer also gives a wrongly started first fetch time to show up in
    // the count.
    ASSERT_TRUE(testing_support::waitUntil([] { return bool(Constants::IS_END_CHECKD); }));

    EXPECT_EQ(requestsFor(switchPath(QStringLiteral("true"))), before) << "nothing fetched without connectivity";
    EXPECT_FALSE(AppManager::getInstance()->isKill());
}

// The settings are added one upon another, so each step shows which one wins: the built-in site,
// then the product address with checkk.json appended, then the switch's own address, taken whole
// although the product address is still set. TearDown removes only the switch address, so the
// other is unset here.
TEST_F(CheckKillTest, AddressIsTheSettingElseTheProductSitesSwitch)
{
    qunsetenv("TESMORA_PRODUCT_WEB_ADDRESS");
    EXPECT_EQ(CheckKill::switchUrl(), QStringLiteral("https://tesmora.app/checkk.json"));
    qputenv("TESMORA_PRODUCT_WEB_ADDRESS", "https://records.example.org");
    EXPECT_EQ(CheckKill::switchUrl(), QStringLiteral("https://records.example.org/checkk.json"));
    qputenv("TESMORA_REMOTE_SWITCH_URL", "https://switch.example.org/s.json");
    EXPECT_EQ(CheckKill::switchUrl(), QStringLiteral("https://switch.example.org/s.json"));
    qunsetenv("TESMORA_PRODUCT_WEB_ADDRESS");
}

TEST_F(CheckKillTest, DestroyingTheOwnerCancelsAHangingFetchAndNoAnswerFollows)
{
    // The stand-in reads the request and never answers; the client would wait its read
    // time-out, 30 s.
    qputenv("TESMORA_REMOTE_SWITCH_URL", server->url(QStringLiteral("/hang"), QStringLiteral("https")).toUtf8());
    CheckKill::setConnectivityCheck([] { return true; });
    int announced = 0;
    AppManager::getInstance()->addEventListener(AppManager::EVENT_KILL, [&](kit::Event&) { ++announced; });
    // Work left from earlier tests must be over first, or the wait after the cancel would measure
    // that too.
    ASSERT_TRUE(testing_support::waitForBackgroundWork());
    const int hangsBefore = requestsFor(QStringLiteral("/hang"));

    // Held by pointer so that the test can end the owner at a chosen moment.
    auto owner = std::make_unique<QObject>();
    CheckKill{owner.get()};
    // The request must already be waiting on the server; cancelled earlier, it might never have
    // been sent and the test would prove less.
    ASSERT_TRUE(testing_support::waitUntil([&] { return requestsFor(QStringLiteral("/hang")) == hangsBefore + 1; }, 20000))
        << "the request waits on the stand-in";
    QElapsedTimer clock;
    clock.start();
    owner.reset();
    ASSERT_TRUE(testing_support::waitForBackgroundWork(20000));
    // Ten seconds leave room for a slow machine and are still far below the 30 s after which the
    // request would end by itself.
    EXPECT_LT(clock.elapsed(), 10000) << "cancelled, not timed out";
    EXPECT_EQ(announced, 0);
    EXPECT_FALSE(Constants::IS_END_CHECKD);
}

} // namespace
