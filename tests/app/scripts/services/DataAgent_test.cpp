// The one-shot request agent against the Discogs stand-in: the request it builds, what
// reaches each callback, and that nothing follows its end.
#include "scripts/services/DataAgent.h"

#include "DiscogsStandIn.h"
#include "platform/Background.h"
#include "platform/MainThread.h"
#include "scripts/data/UserAgent.h"
#include "scripts/services/DiscogsSearchManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using tesmora::DataAgent;
using testing_support::FakeServer;
using testing_support::waitUntil;

namespace {

struct Calls {
    QStringList success;
    QStringList error;
    DataAgent::Callback onSuccess() { return [this](const QString& t, const QList<QVariant>& x) { EXPECT_TRUE(x.isEmpty()); success << t; }; }
    DataAgent::Callback onError() { return [this](const QString& t, const QList<QVariant>& x) { EXPECT_TRUE(x.isEmpty()); error << t; }; }
};

struct DataAgentTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        discogs_testing::startForSuite(server);
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    // Members go into the query in the order they are added, here q and then token.
    static platform::JsonValue query(const char* q, const QString& token = discogs_testing::TOKEN)
    {
        platform::JsonValue o = platform::JsonValue::object();
        o["q"] = q;
        o["token"] = platform::toJson(token);
        return o;
    }
    QString searchUrl(const QString& listener = QStringLiteral("https")) const
    {
        return server->url("/database/search", listener);
    }
    static inline FakeServer* server = nullptr;
};

} // namespace

TEST_F(DataAgentTest, SendsTheObjectsMembersInOrderWithOneUserAgent)
{
    Calls calls;
    platform::JsonValue o = platform::JsonValue::object();
    // The names are out of alphabetical order on purpose: sorted, they would read alpha, flag,
    // token, zeta. The values cover a number, a text with a space to encode and a Boolean.
    o["zeta"] = 25;
    o["alpha"] = "x y";
    o["token"] = platform::toJson(discogs_testing::TOKEN);
    o["flag"] = true;
    // Constructing the agent also sends the request, because auto-load is on unless switched off.
    DataAgent agent(searchUrl(), calls.onSuccess(), calls.onError(), o);
    EXPECT_EQ(agent.eventType(), "GET") << "a null method means GET";
    ASSERT_TRUE(waitUntil([&] { return agent.isDisposed(); }));
    const auto seen = server->lastRequest("/database/search");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "GET");
    EXPECT_EQ(seen->query, "zeta=25&alpha=x%20y&token=" + discogs_testing::TOKEN + "&flag=true");
    // Comparing with a list of one also catches a second User-Agent header added beside the
    // agent's own.
    EXPECT_EQ(seen->headerValues("User-Agent"), QList<QByteArray>{tesmora::UserAgent::value().toUtf8()});
    ASSERT_EQ(calls.success.size(), 1);
    EXPECT_TRUE(calls.success[0].contains("\"results\""));
    EXPECT_TRUE(calls.error.isEmpty());
}

TEST_F(DataAgentTest, EachFailureGivesTheErrorCallbackOneText)
{
    struct Case {
        QString url;
        platform::JsonValue object;
        QString expected; // empty: any non-empty text
        const char* why;
    } cases[] = {
        {searchUrl(), query("two", "WrongToken"), "Invalid consumer token.", "the service's message, trimmed"},
        {searchUrl(), query("status-500"), "Http Error #500", "an HTML error body: the loader's text"},
        {searchUrl("https-unknown-ca"), query("two"), {}, "a certificate that does not verify"},
    };
    for (const Case& c : cases) {
        Calls calls;
        DataAgent agent(c.url, calls.onSuccess(), calls.onError(), c.object);
        ASSERT_TRUE(waitUntil([&] { return agent.isDisposed(); }, 15000)) << c.why;
        ASSERT_EQ(calls.error.size(), 1) << c.why;
        // The text for a certificate that fails is left open; only its presence counts.
        if (c.expected.isEmpty())
            EXPECT_FALSE(calls.error[0].isEmpty()) << c.why;
        else
            EXPECT_EQ(calls.error[0], c.expected) << c.why;
        EXPECT_TRUE(calls.success.isEmpty()) << c.why;
        EXPECT_FALSE(agent.request().has_value()) << "disposed: " << c.why;
    }
}

TEST_F(DataAgentTest, AnHtmlPageCallsNeitherCallbackButUpperCaseTagsPass)
{
    // Two agents run at the same time, so each gets a record of its own and a callback can be
    // traced to its page.
    Calls lower;
    DataAgent first(searchUrl(), lower.onSuccess(), lower.onError(), query("html-lower"));
    Calls upper;
    DataAgent second(searchUrl(), upper.onSuccess(), upper.onError(), query("html-upper"));
    ASSERT_TRUE(waitUntil([&] { return first.isDisposed() && second.isDisposed(); }));
    EXPECT_TRUE(lower.success.isEmpty());
    EXPECT_TRUE(lower.error.isEmpty());
    EXPECT_EQ(upper.success, QStringList{"<HTML><BODY>PORTAL</BODY></HTML>"});
}

TEST_F(DataAgentTest, NothingIsCalledAfterTheAgentEnded)
{
    Calls calls;
    const int before = discogs_testing::requestsTo(*server, "/database/search");
    {
        // Ended while the stand-in holds the answer back; it arrives after the end.
        DataAgent closed(searchUrl(), calls.onSuccess(), calls.onError(), query("slow"));
        DataAgent disposed(searchUrl(), calls.onSuccess(), calls.onError(), query("slow"));
        // With auto-load off the request is built and can be inspected, but it stays with the
        // agent.
        DataAgent notSent(searchUrl(), calls.onSuccess(), calls.onError(), query("two"), "GET", false);
        ASSERT_TRUE(notSent.request().has_value());
        EXPECT_FALSE(notSent.isLoading()) << "auto-load off sends nothing";
        // Both slow requests must have arrived, so that the agents are ended while they wait for
        // an answer.
        ASSERT_TRUE(waitUntil([&] { return discogs_testing::requestsTo(*server, "/database/search") >= before + 2; }));
        // The two ways to end an agent early are tried side by side.
        closed.close();
        disposed.dispose();
        EXPECT_FALSE(closed.request().has_value());
        // The condition never holds: this only keeps callbacks running for 2 s, past the moment
        // the slow answers arrive.
        waitUntil([] { return false; }, 2000);
    }
    EXPECT_EQ(discogs_testing::requestsTo(*server, "/database/search"), before + 2);
    EXPECT_TRUE(calls.success.isEmpty());
    EXPECT_TRUE(calls.error.isEmpty());
}

TEST_F(DataAgentTest, ACancelStopsTheRequestAtOnceAndAGoneOwnerHearsNothing)
{
    // The stand-in holds a "hang" answer back for two minutes, the client's read time-out
    // is 30 s: only the cancel can end these requests within the bound.
    constexpr auto bound = std::chrono::seconds(5);
    // The starting count is captured once, here, so n means requests since this point: 1 for the
    // worker's, 3 once both agents have sent theirs.
    const auto requested = [before = discogs_testing::requestsTo(*server, "/database/search")](int n) {
        return waitUntil([&] { return discogs_testing::requestsTo(*server, "/database/search") >= before + n; });
    };

    // The synchronous request, on a worker whose token turns while it waits for the answer.
    auto result = std::make_shared<std::optional<platform::Outcome<QByteArray>>>();
    // The job holds the result by shared pointer, so the worker can still write to it if a failed
    // assertion leaves the test early.
    platform::BackgroundJob job = platform::startInBackground(
        [request = DataAgent::requestFor(searchUrl(), query("hang")), result](const platform::CancelToken& token) {
            result->emplace(DataAgent::fetch(request, token));
        });
    // Cancelling before the request has arrived would only show that an unsent request can be
    // dropped.
    ASSERT_TRUE(requested(1));
    job.cancel();
    // The result is written on the worker and may be read only once the job has finished.
    ASSERT_TRUE(job.waitFinished(bound)) << "the request did not stop";
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->is(platform::FailureKind::Cancelled));

    // The agent's two forms: ended while the request waits, neither calls back.
    Calls calls;
    int typedCalls = 0;
    // A baseline, since other work may already be running; the agents' jobs must be gone on top of
    // it.
    const int running = platform::runningBackgroundJobs();
    {
        DataAgent text(searchUrl(), calls.onSuccess(), calls.onError(), query("hang"));
        // Built without text callbacks and without auto-load, because loadWith starts the request
        // with its own fetch function and typed callback.
        DataAgent typed(searchUrl(), nullptr, nullptr, query("hang"), {}, false);
        typed.loadWith<tesmora::DiscogsSearchManager::Answer>(
            &tesmora::DiscogsSearchManager::fetchResults,
            [&](platform::Outcome<tesmora::DiscogsSearchManager::Answer>) { ++typedCalls; });
        EXPECT_TRUE(text.isLoading());
        EXPECT_TRUE(typed.isLoading());
        ASSERT_TRUE(requested(3));
    }
    // Leaving the block destroyed both agents, and that alone must cancel their requests.
    ASSERT_TRUE(waitUntil([&] { return platform::runningBackgroundJobs() <= running; }, 5000))
        << "the agents' requests did not stop";
    // Delivers whatever is still queued for the main thread, so the zero counts below do not
    // merely mean "not yet delivered".
    platform::runPostedCallbacks();
    EXPECT_TRUE(calls.success.isEmpty());
    EXPECT_TRUE(calls.error.isEmpty());
    EXPECT_EQ(typedCalls, 0);
}
