// The Discogs search against the stand-in: the request, which answers are applied (whole)
// and which are dropped, what is traced, the remote switch, settings refusals, and that
// only the newest search counts.
#include "scripts/services/DiscogsSearchManager.h"

#include "AppStores.h"
#include "DiscogsStandIn.h"
#include "scripts/data/Constants.h"
#include "scripts/managers/AppManager.h"
#include "scripts/services/CheckKill.h"
#include "scripts/services/DataAgent.h"
#include "scripts/services/UserAgent.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "platform/Background.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using tesmora::DiscogsSearchManager;
using testing_support::FakeServer;
using testing_support::waitUntil;

namespace {

struct DiscogsSearchManagerTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        discogs_testing::startForSuite(server);
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    void SetUp() override
    {
        discogs_testing::traces().clear();
        platform::setTraceSink(discogs_testing::collectTrace);
        // As after a switch answer: only the remote switch test starts fetches.
        tesmora::Constants::IS_END_CHECKD = true;
        tesmora::CheckKill::setConnectivityCheck([] { return true; });
        manager.addEventListener(DiscogsSearchManager::EVENT_SEARCH_UPDATED, [this](kit::Event& e) {
            EXPECT_FALSE(e.bubbles());
            EXPECT_FALSE(e.cancelable());
            ++events;
        });
    }
    void TearDown() override
    {
        platform::setTraceSink(nullptr);
        tesmora::AppManager::getInstance()->set_isKill(false);
        tesmora::CheckKill::setConnectivityCheck({});
    }
    // Runs one search to its end (answered, failed or dropped).
    void searchAndSettle(const QString& q)
    {
        manager.search(q);
        ASSERT_NE(manager.agent(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return manager.agent()->isDisposed(); }, 10000)) << q.toStdString();
    }
    QStringList titles() const
    {
        QStringList out;
        for (const auto& r : *manager.results())
            out << r->title();
        return out;
    }
    // The token (or its mask: traces mask registered secrets), the query or the address.
    bool tracesShowToken() const
    {
        for (const QString& line : discogs_testing::traces())
            if (line.contains(discogs_testing::TOKEN) || line.contains("***") || line.contains("q=") ||
                line.contains("localhost"))
                return true;
        return false;
    }

    static inline FakeServer* server = nullptr;
    tesmora::AppStores program; // whose remote switch the search reads
    DiscogsSearchManager manager;
    int events = 0;
};

} // namespace

TEST_F(DiscogsSearchManagerTest, TheRequestCarriesTheEncodedQueryFirstPageOfTwentyFiveAndOneUserAgent)
{
    qputenv("TESMORA_PRODUCT_WEB_ADDRESS", "https://records.example.org");
    searchAndSettle(QStringLiteral("Night ferry & co=1 é"));
    qunsetenv("TESMORA_PRODUCT_WEB_ADDRESS");
    const auto seen = server->lastRequest("/database/search");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "GET");
    EXPECT_EQ(seen->query, "q=Night%20ferry%20%26%20co%3D1%20%C3%A9&per_page=25&token=" + discogs_testing::TOKEN +
                               "&type=release");
    EXPECT_EQ(seen->headerValues("User-Agent"), QList<QByteArray>{"Tesmora/1.0 +https://records.example.org"});
    EXPECT_EQ(DiscogsSearchManager::MAX_RECORD, 25);
}

TEST_F(DiscogsSearchManagerTest, UsableAnswersReplaceTheResultsWithANewCollectionAndOneEvent)
{
    struct Case {
        const char* q;
        QStringList titles;
        const char* why;
    } cases[] = {
        {"two", {"Marlow Fenn - Night Ferry", "Ilse Varga Trio - Low Tide"}, "two results, in order"},
        {"empty", {}, "an empty list still announces"},
        {"nulls", {"Marlow Fenn - Night Ferry", "Ilse Varga Trio - Low Tide"}, "nulls skipped, order kept"},
        {"missing", {"Only An Id - And A Title", {}, {}}, "missing keys stop nothing"},
    };
    for (const Case& c : cases) {
        events = 0;
        const auto before = manager.results();
        searchAndSettle(c.q);
        EXPECT_EQ(events, 1) << c.why;
        ASSERT_NE(manager.results(), nullptr) << c.why;
        EXPECT_NE(manager.results(), before) << "a new collection: " << c.why;
        EXPECT_EQ(titles(), c.titles) << c.why;
        EXPECT_TRUE(discogs_testing::traces().isEmpty()) << c.why;
    }
    const auto twentyFive = manager.results();
    searchAndSettle(QStringLiteral("twentyfive"));
    EXPECT_EQ(manager.results()->length(), 25);
    EXPECT_EQ(twentyFive->length(), 3) << "whoever holds the old collection keeps its contents";
}

TEST_F(DiscogsSearchManagerTest, FailedOrUnreadableAnswersKeepTheResults)
{
    struct Case {
        const char* q;
        int traced;
        const char* why;
    } cases[] = {
        {"status-401", 0, "a rejected request is neither shown nor traced"},
        {"status-429", 0, "rate limited"},
        {"status-500", 0, "server error with an HTML body"},
        {"html-lower", 0, "an HTML page is dropped silently"},
        {"empty-body", 0, "an empty answer is ignored"},
        {"html-upper", 1, "upper-case HTML passes the test, then is no JSON"},
        {"not-json", 1, "text that is not JSON"},
        {"truncated", 1, "truncated JSON: nothing of it applied"},
        {"no-results", 1, "an object without a results list"},
    };
    searchAndSettle(QStringLiteral("two"));
    const auto kept = manager.results();
    for (const Case& c : cases) {
        events = 0;
        discogs_testing::traces().clear();
        searchAndSettle(c.q);
        EXPECT_EQ(events, 0) << c.why;
        EXPECT_EQ(manager.results(), kept) << c.why;
        EXPECT_EQ(manager.results()->length(), 2) << c.why;
        EXPECT_EQ(discogs_testing::traces().size(), c.traced) << c.why;
        EXPECT_FALSE(tracesShowToken()) << c.why;
    }
}

TEST_F(DiscogsSearchManagerTest, TheSearchItselfGivesEachOutcomeItsKind)
{
    using platform::FailureKind;
    struct Case {
        const char* q;
        QString token;
        QString listener;
        std::optional<FailureKind> kind; // none: the search succeeds
        int status;
        const char* why;
    } cases[] = {
        {"status-404", discogs_testing::TOKEN, "https", FailureKind::NotFound, 404, "no such resource"},
        {"two", "WrongToken", "https", FailureKind::Unauthorised, 401, "a rejected token"},
        {"status-429", discogs_testing::TOKEN, "https", FailureKind::Transport, 429, "rate limited: try later"},
        {"status-500", discogs_testing::TOKEN, "https", FailureKind::Transport, 500, "the service broke"},
        {"truncated", discogs_testing::TOKEN, "https", FailureKind::Damaged, 0, "malformed JSON"},
        {"no-results", discogs_testing::TOKEN, "https", FailureKind::Damaged, 0, "JSON without a results list"},
        {"html-lower", discogs_testing::TOKEN, "https", FailureKind::Refused, 0, "a web page"},
        {"two", discogs_testing::TOKEN, "https-unknown-ca", FailureKind::Refused, 0, "a peer that does not verify"},
        {"two", discogs_testing::TOKEN, "https", std::nullopt, 0, "two records"},
        {"empty-body", discogs_testing::TOKEN, "https", std::nullopt, 0, "an empty answer says nothing"},
    };
    for (const Case& c : cases) {
        platform::JsonValue query = platform::JsonValue::object();
        query["q"] = c.q;
        query["token"] = platform::toJson(c.token);
        const auto outcome = DiscogsSearchManager::fetchResults(
            tesmora::DataAgent::requestFor(server->url("/database/search", c.listener), query),
            platform::CancelToken());
        if (!c.kind) {
            ASSERT_TRUE(outcome.ok()) << c.why << ": " << outcome.failure().sentence.toStdString();
            EXPECT_EQ(outcome.value().has_value(), c.q == QLatin1String("two")) << c.why;
            if (outcome.value())
                EXPECT_EQ(outcome.value()->size(), 2u) << c.why;
            continue;
        }
        ASSERT_FALSE(outcome.ok()) << c.why;
        EXPECT_STREQ(platform::failureKindName(outcome.failure().kind), platform::failureKindName(*c.kind)) << c.why;
        EXPECT_EQ(outcome.failure().status, c.status) << c.why;
        EXPECT_FALSE(outcome.failure().sentence.isEmpty()) << c.why;
        EXPECT_FALSE(outcome.failure().sentence.contains(discogs_testing::TOKEN)) << c.why;
        EXPECT_FALSE(outcome.failure().sentence.contains("q=")) << c.why;
    }
    EXPECT_TRUE(discogs_testing::traces().isEmpty()) << "the search itself traces nothing";
}

TEST_F(DiscogsSearchManagerTest, WhileTheRemoteSwitchIsOnAnswersAreIgnored)
{
    tesmora::AppManager::getInstance()->set_isKill(true);
    searchAndSettle(QStringLiteral("two"));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(manager.results(), nullptr);
}

TEST_F(DiscogsSearchManagerTest, EverySearchFetchesTheRemoteSwitchUntilAnAnswerWasApplied)
{
    const auto fetches = [] { return discogs_testing::requestsTo(*server, "/switch/not-found/checkk.json") +
                                     discogs_testing::requestsTo(*server, "/switch/false/checkk.json"); };
    const int before = fetches();
    tesmora::Constants::IS_END_CHECKD = false;
    searchAndSettle(QStringLiteral("two")); // the switch is not found: nothing applied
    ASSERT_TRUE(waitUntil([&] { return fetches() == before + 1; }));
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(tesmora::Constants::IS_END_CHECKD);

    qputenv("TESMORA_REMOTE_SWITCH_URL", server->url("/switch/false/checkk.json", "https").toUtf8());
    searchAndSettle(QStringLiteral("two"));
    ASSERT_TRUE(waitUntil([] { return tesmora::Constants::IS_END_CHECKD.load(); }));
    EXPECT_EQ(fetches(), before + 2);
    searchAndSettle(QStringLiteral("two"));
    searchAndSettle(QStringLiteral("empty"));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(fetches(), before + 2) << "none once an answer was applied";
    EXPECT_EQ(events, 4);
    qputenv("TESMORA_REMOTE_SWITCH_URL", server->url("/switch/not-found/checkk.json", "https").toUtf8());
}

TEST_F(DiscogsSearchManagerTest, OnlyTheNewestSearchIsApplied)
{
    manager.search(QStringLiteral("slow")); // answers an empty list after 1.5 s
    ASSERT_TRUE(waitUntil([&] { return server->lastRequest("/database/search")->query.startsWith("q=slow"); }));
    manager.search(QStringLiteral("two"));
    ASSERT_TRUE(waitUntil([&] { return events == 1; }));
    waitUntil([] { return false; }, 2000); // past the slow answer
    EXPECT_EQ(events, 1);
    EXPECT_EQ(manager.results()->length(), 2);
}

TEST_F(DiscogsSearchManagerTest, ASearchFromInsideTheEventStartsCleanly)
{
    int nested = 0;
    manager.addEventListener(DiscogsSearchManager::EVENT_SEARCH_UPDATED, [&](kit::Event&) {
        if (nested++ == 0) {
            manager.search(QStringLiteral("two")); // ends the agent whose callback runs
            manager.search(QStringLiteral("empty"));
        }
    });
    manager.search(QStringLiteral("two"));
    ASSERT_TRUE(waitUntil([&] { return events == 2; }));
    EXPECT_EQ(manager.results()->length(), 0);
}

TEST_F(DiscogsSearchManagerTest, WithoutATokenOrAnHttpsEndpointNothingIsSent)
{
    struct Case {
        const char* url;
        const char* token;
        const char* setting;
        const char* why;
    } cases[] = {
        {nullptr, "", "discogs_token", "no token"},
        {"http://127.0.0.1:1/database/search", nullptr, "discogs_search_url", "plain http"},
        {"ftp://localhost/database/search", nullptr, "discogs_search_url", "another scheme"},
    };
    const QByteArray url = qgetenv("TESMORA_DISCOGS_SEARCH_URL");
    for (const Case& c : cases) {
        discogs_testing::traces().clear();
        if (c.url)
            qputenv("TESMORA_DISCOGS_SEARCH_URL", c.url);
        if (c.token)
            qputenv("TESMORA_DISCOGS_TOKEN", c.token);
        const auto sent = server->requests().size();
        manager.search(QStringLiteral("two"));
        EXPECT_EQ(manager.agent(), nullptr) << c.why;
        ASSERT_EQ(discogs_testing::traces().size(), 1) << c.why;
        EXPECT_TRUE(discogs_testing::traces()[0].contains(c.setting)) << c.why;
        EXPECT_FALSE(discogs_testing::traces()[0].contains("127.0.0.1")) << c.why;
        EXPECT_FALSE(tracesShowToken()) << c.why;
        qputenv("TESMORA_DISCOGS_SEARCH_URL", url);
        qputenv("TESMORA_DISCOGS_TOKEN", discogs_testing::TOKEN.toUtf8());
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(server->requests().size(), sent) << c.why;
    }
    EXPECT_EQ(events, 0);
}

TEST(DiscogsSearchManagerInstance, FirstConstructionBecomesTheInstanceAndASecondIsAllowed)
{
    DiscogsSearchManager* shared = DiscogsSearchManager::getInstance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(DiscogsSearchManager::getInstance(), shared);
    DiscogsSearchManager another;
    EXPECT_EQ(DiscogsSearchManager::getInstance(), shared);
    EXPECT_EQ(shared->endPoint(), DiscogsSearchManager::DEFAULT_END_POINT);
    auto set = std::make_shared<DiscogsSearchManager::Results>();
    EXPECT_EQ(another.set_results(set), set);
    EXPECT_EQ(another.results(), set);
}
