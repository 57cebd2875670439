// The Discogs search against the stand-in: the request, which answers are applied (whole)
// and which fail, what the person is told and what is traced, the page bound, the remote
// switch, settings refusals, and that only the newest search counts.
#include "scripts/services/DiscogsSearchManager.h"
#include "platform/Storage.h"

#include "AppStores.h"
#include "DiscogsStandIn.h"
#include "platform/Background.h"
#include "scripts/data/Constants.h"
#include "scripts/data/UserAgent.h"
#include "scripts/managers/AppManager.h"
#include "scripts/services/CheckKill.h"
#include "scripts/services/DataAgent.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QSet>
#include <gtest/gtest.h>
#include <optional>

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
        // Traces are kept outside the fixture, so lines of an earlier test are dropped before the
        // sink is installed.
        discogs_testing::traces().clear();
        platform::setTraceSink(discogs_testing::collectTrace);
        // As after a switch answer: only the remote switch test starts fetches.
        tesmora::Constants::IS_END_CHECKD = true;
        // Replaces the real check, so that no test depends on the machine's network.
        tesmora::CheckKill::setConnectivityCheck([] { return true; });
        manager.addEventListener(DiscogsSearchManager::EVENT_SEARCH_UPDATED, [this](kit::Event& e) {
            EXPECT_FALSE(e.bubbles());
            EXPECT_FALSE(e.cancelable());
            ++events;
        });
        manager.addEventListener(DiscogsSearchManager::EVENT_SEARCH_FAILED, [this](kit::Event& e) {
            EXPECT_FALSE(e.bubbles());
            ++failures;
        });
    }
    void TearDown() override
    {
        // The sink and the connectivity check belong to the process and not to this fixture, so
        // they have to be withdrawn by hand.
        platform::setTraceSink(nullptr);
        tesmora::AppManager::getInstance()->set_isKill(false);
        tesmora::CheckKill::setConnectivityCheck({});
    }
    // Runs one search to its end (answered, failed or dropped).
    void searchAndSettle(const QString& q)
    {
        manager.search(q);
        // A search refused for its settings has no agent, and the wait below would then follow a
        // null pointer. A failed ASSERT leaves only this helper: the calling test runs on.
        ASSERT_NE(manager.agent(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return manager.agent()->isDisposed(); }, 10000)) << q.toStdString();
    }
    // Reads through results(), so a caller must know that some search has been applied.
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
    // Declared after the stores, so it is destroyed before them.
    DiscogsSearchManager manager;
    int events = 0;
    int failures = 0;
};

using Problem = DiscogsSearchManager::Problem;

// What no sentence for the person may hold: a client's status text, a parser's word, an
// exception's class, a path or a source position.
std::optional<QString> technicalPartOf(const QString& sentence)
{
    // Matching is by case-sensitive substring. The slash catches addresses as well as paths, and
    // the space after "line" and "column" makes those match as a position would be written, not as
    // the start of a longer word.
    static const char* const words[] = {"Http Error", "HTTP", "JSON", "Json", "Error", "Exception", "exception",
                                        "std::", "what()", "/", "\\", "~", ".cpp", ".h:", "#", "line ", "column "};
    for (const char* word : words)
        if (sentence.contains(QLatin1String(word)))
            return QString::fromLatin1(word);
    return std::nullopt;
}

} // namespace

TEST_F(DiscogsSearchManagerTest, TheRequestCarriesTheEncodedQueryFirstPageOfTwentyFiveAndOneUserAgent)
{
    // The product address is part of the User-Agent, so it is set before the search and can be
    // unset once the search has settled.
    qputenv("TESMORA_PRODUCT_WEB_ADDRESS", "https://records.example.org");
    // The text holds what would break a query if sent as it is: a raw ampersand would start a
    // second parameter named co. Encoded, a space becomes %20, & becomes %26, = becomes %3D, and é
    // becomes its two UTF-8 bytes, %C3%A9.
    searchAndSettle(QStringLiteral("Night ferry & co=1 é"));
    qunsetenv("TESMORA_PRODUCT_WEB_ADDRESS");
    const auto seen = server->lastRequest("/database/search");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "GET");
    EXPECT_EQ(seen->query, "q=Night%20ferry%20%26%20co%3D1%20%C3%A9&per_page=25&token=" + discogs_testing::TOKEN +
                               "&type=release");
    EXPECT_EQ(seen->headerValues("User-Agent"), QList<QByteArray>{"Tesmora/1.0 +https://records.example.org"});
    // Ties the constant to the per_page=25 in the request above: the page asked for and the page
    // read must be the same size.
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
        // Counted afresh for each row, as one manager serves them all.
        events = 0;
        // Holding the old collection also keeps its address from being reused, so different
        // pointers really mean different collections.
        const auto before = manager.results();
        searchAndSettle(c.q);
        EXPECT_EQ(events, 1) << c.why;
        // Fatal, because titles() reads through the pointer.
        ASSERT_NE(manager.results(), nullptr) << c.why;
        EXPECT_NE(manager.results(), before) << "a new collection: " << c.why;
        EXPECT_EQ(titles(), c.titles) << c.why;
        EXPECT_TRUE(discogs_testing::traces().isEmpty()) << c.why;
    }
    // Despite its name this still holds the last row's collection, the three titles of "missing".
    // The search below installs a new one of 25 and must leave this one at 3.
    const auto twentyFive = manager.results();
    searchAndSettle(QStringLiteral("twentyfive"));
    EXPECT_EQ(manager.results()->length(), 25);
    EXPECT_EQ(twentyFive->length(), 3) << "whoever holds the old collection keeps its contents";
}

// Every failed search says why, in the sentence of its kind, and traces the detail; the
// results of the search before stay in the manager (the grid hides them).
TEST_F(DiscogsSearchManagerTest, FailedSearchesKeepTheResultsAndSayWhy)
{
    struct Case {
        const char* q;
        Problem problem;
        const char* why;
    } cases[] = {
        {"status-401", Problem::TokenRefused, "a rejected request"},
        {"status-404", Problem::NoSuchService, "the address names no search"},
        {"status-429", Problem::RateLimited, "rate limited"},
        {"status-500", Problem::ServerError, "server error with an HTML body"},
        {"html-lower", Problem::WebPage, "an HTML page in place of an answer"},
        {"too-large", Problem::TooLarge, "an answer over the 5 MiB limit"},
        {"empty-body", Problem::Unreadable, "an empty answer"},
        {"html-upper", Problem::Unreadable, "upper-case HTML passes the test, then is no JSON"},
        {"not-json", Problem::Unreadable, "text that is not JSON"},
        {"truncated", Problem::Unreadable, "truncated JSON: nothing of it applied"},
        {"no-results", Problem::Unreadable, "an object without a results list"},
    };
    // Gives the manager two results and no failure text, so each row can show that a failure
    // changes the text alone.
    searchAndSettle(QStringLiteral("two"));
    EXPECT_TRUE(manager.failureText().isNull()) << "an applied search says nothing";
    const auto kept = manager.results();
    for (const Case& c : cases) {
        events = 0;
        failures = 0;
        // Each row expects exactly one trace line of its own.
        discogs_testing::traces().clear();
        searchAndSettle(c.q);
        EXPECT_EQ(events, 0) << c.why;
        EXPECT_EQ(failures, 1) << c.why;
        // Compared with the sentence of the expected problem, not with a literal, so the wording
        // may change without touching this table.
        EXPECT_EQ(manager.failureText(), DiscogsSearchManager::sentenceFor(c.problem)) << c.why;
        // The same pointer and, below, the same length: the collection was neither replaced nor
        // emptied in place.
        EXPECT_EQ(manager.results(), kept) << c.why;
        EXPECT_EQ(manager.results()->length(), 2) << c.why;
        EXPECT_EQ(discogs_testing::traces().size(), 1) << c.why;
        EXPECT_FALSE(tracesShowToken()) << c.why;
    }
    // The last row left the event count at 0, so the single event is this search's.
    searchAndSettle(QStringLiteral("two"));
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(manager.failureText().isNull()) << "the next applied search clears it";
}

TEST_F(DiscogsSearchManagerTest, ARejectedTokenAndNoConnectionAreToldApart)
{
    // A null entry leaves that variable as the suite set it, so each row spoils only one of the
    // two.
    struct Case {
        const char* url; // null: the stand-in's
        const char* token;
        Problem problem;
        const char* why;
    } cases[] = {
        {nullptr, "WrongTokenWrongTokenWrongTokenWrongToken", Problem::TokenRefused, "Discogs refused the token"},
        {"https://localhost:1/database/search", nullptr, Problem::Unreachable, "nothing listens there"},
    };
    const QByteArray url = qgetenv("TESMORA_DISCOGS_SEARCH_URL");
    for (const Case& c : cases) {
        if (c.url)
            qputenv("TESMORA_DISCOGS_SEARCH_URL", c.url);
        if (c.token)
            qputenv("TESMORA_DISCOGS_TOKEN", c.token);
        failures = 0;
        searchAndSettle(QStringLiteral("two"));
        // Put back before the checks. A failed assertion inside searchAndSettle does not leave
        // this test, so the lines are reached even when the search hangs.
        qputenv("TESMORA_DISCOGS_SEARCH_URL", url);
        qputenv("TESMORA_DISCOGS_TOKEN", discogs_testing::TOKEN.toUtf8());
        EXPECT_EQ(failures, 1) << c.why;
        EXPECT_EQ(manager.failureText(), DiscogsSearchManager::sentenceFor(c.problem)) << c.why;
    }
    // The first 27 characters are the fixed part, "Discogs refused the token: " with its final
    // space. What follows depends on where the token was set.
    EXPECT_EQ(DiscogsSearchManager::sentenceFor(Problem::TokenRefused).left(27), "Discogs refused the token: ");
    EXPECT_TRUE(DiscogsSearchManager::sentenceFor(Problem::Unreachable).startsWith("Discogs could not be reached: "));
}

// The sentence of a refused token names the token where its value came from: the
// environment variable that set it, or the settings file, whole, when that holds it.
TEST_F(DiscogsSearchManagerTest, ARefusedTokenIsNamedWhereItWasSet)
{
    const QString wrong = QStringLiteral("WrongTokenWrongTokenWrongTokenWrongToken");
    {
        // Lasts until the end of the block, so the second half starts from the suite's own token
        // again.
        const testing_support::ScopedEnvironment token("TESMORA_DISCOGS_TOKEN", wrong.toUtf8());
        searchAndSettle(QStringLiteral("two"));
        EXPECT_TRUE(manager.failureText().startsWith(
            QStringLiteral("Discogs refused the token: check the environment variable TESMORA_DISCOGS_TOKEN, ")))
            << manager.failureText().toStdString();
    }
    {
        platform::Settings::setValue(DiscogsSearchManager::TOKEN_SETTING, wrong);
        // A null value removes the variable for this block, so that the token is taken from the
        // settings file, where the wrong one was just stored.
        const testing_support::ScopedEnvironment token("TESMORA_DISCOGS_TOKEN", nullptr);
        searchAndSettle(QStringLiteral("two"));
        EXPECT_TRUE(manager.failureText().startsWith(
            QStringLiteral("Discogs refused the token: check discogs_token in %1, ").arg(platform::Settings::filePath())))
            << manager.failureText().toStdString();
        // The settings file outlives the test, so the wrong token must not stay in it.
        platform::Settings::setValue(DiscogsSearchManager::TOKEN_SETTING, QString());
    }
}

// An answer that trickles in is stopped within the lowest rate's window, and the person
// is told Discogs was too slow, not that it could not be reached.
TEST_F(DiscogsSearchManagerTest, AnAnswerThatTricklesIsStoppedAndSaidToBeTooSlow)
{
    // Shortens the time over which the lowest rate is measured for as long as this object lives,
    // so the test need not sit out the usual one.
    const testing_support::ShortRateWindow window;
    const testing_support::ScopedEnvironment address("TESMORA_DISCOGS_SEARCH_URL",
                                                      server->url("/drip/100000?every=100", "https").toUtf8());
    QElapsedTimer clock;
    clock.start();
    searchAndSettle(QStringLiteral("two"));
    // The bytes keep coming, so a limit on silence alone would not end this request; it is the
    // rate that must stop it, well inside 8 s.
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(manager.failureText(), DiscogsSearchManager::sentenceFor(Problem::TooSlow));
    // The literal opening makes sure the person reads about slowness, even if the sentence of
    // TooSlow is reworded.
    EXPECT_TRUE(manager.failureText().startsWith(QStringLiteral("Discogs sent its answer too slowly")))
        << manager.failureText().toStdString();
}

// An answer just under the size limit holding a million and more empty results: the page
// asked for is read, the rest skipped and traced.
TEST_F(DiscogsSearchManagerTest, OnlyThePageAskedForIsRead)
{
    searchAndSettle(QStringLiteral("many-empty"));
    EXPECT_EQ(events, 1);
    ASSERT_NE(manager.results(), nullptr);
    EXPECT_EQ(manager.results()->length(), DiscogsSearchManager::MAX_RECORD);
    // Skipping is reported once for the whole answer and not once for each result. The numbers add
    // up to the list: 25 read and 1747575 skipped make 1747600.
    ASSERT_EQ(discogs_testing::traces().size(), 1);
    EXPECT_TRUE(discogs_testing::traces()[0].contains("1747575 more results than the 25")) << discogs_testing::traces()[0].toStdString();

    // Elements past the page are still checked: a broken tail is a broken answer.
    QString whyNot;
    // Thirty sound elements come first, so the broken one is the 31st, well past the page of 25.
    // The whole answer is refused all the same, and whyNot receives the reason.
    EXPECT_FALSE(DiscogsSearchManager::parseAnswer(
        QStringLiteral("{\"results\":[") + QStringLiteral("{},").repeated(30) + QStringLiteral("{]}"), &whyNot));
    EXPECT_FALSE(whyNot.isEmpty());
    // Nulls inside the page count toward it; the last "results" member is the list.
    const auto records = DiscogsSearchManager::parseAnswer(
        QStringLiteral("{\"results\":[1],\"results\":[null,") + QStringLiteral("{\"id\":7},").repeated(30) +
        QStringLiteral("{}]}"));
    // The first list, [1], gives way to the second. That one has 1 + 30 + 1 = 32 elements; the
    // page takes the null and 24 records, the null is skipped, and 24 remain.
    ASSERT_TRUE(records);
    EXPECT_EQ(records->size(), 24u);
}

// No sentence of any kind of failure holds what only a developer can read.
TEST(DiscogsSearchSentences, EveryFailureIsToldInPlainWords)
{
    using platform::Failure;
    using platform::FailureKind;
    // Each entry gives the kind, the technical text and the status, with 0 where there was no HTTP
    // status. Several share a kind, such as Transport with 429, 500 and no status at all, so the
    // kind alone cannot choose the sentence.
    const Failure failures[] = {
        {FailureKind::Unauthorised, "Http Error #401", 401},
        {FailureKind::Unauthorised, "Invalid consumer token.", 403},
        {FailureKind::NotFound, "Http Error #404", 404},
        {FailureKind::Transport, "You are making requests too quickly.", 429},
        {FailureKind::Transport, "Http Error #500", 500},
        {FailureKind::Transport, "Http Error #503", 503},
        {FailureKind::Transport, "Http Error #400", 400},
        {FailureKind::Transport, "Could not connect to localhost:1: Connection refused", 0},
        {FailureKind::Transport, "Timed out reading from api.discogs.com:443", 0},
        {FailureKind::Refused, "The certificate of localhost did not verify", 0},
        {FailureKind::Refused, "The Discogs answer is a web page", 0},
        {FailureKind::Refused, "The answer is larger than 5 MiB", 0},
        {FailureKind::Damaged, "The Discogs answer is not JSON", 0},
        {FailureKind::Damaged, "Invalid JSON at line 1, column 9: expected a value", 0},
        {FailureKind::Unexpected, "std::bad_alloc", 0},
        {FailureKind::Disk, "/tmp/x: No space left on device", 0},
    };
    // The one path a sentence names is the settings file's, where the setting to fix is.
    const QString settings = platform::Settings::filePath();
    // The path contains slashes, which technicalPartOf rejects, so it is cut out first. The
    // sentence is passed by value because remove changes it.
    const auto withoutSettingsPath = [&](QString sentence) { return sentence.remove(settings); };
    QSet<QString> sentences;
    for (const Failure& failure : failures) {
        const QString sentence = DiscogsSearchManager::sentenceFor(DiscogsSearchManager::problemOf(failure));
        sentences.insert(sentence);
        EXPECT_FALSE(technicalPartOf(withoutSettingsPath(sentence)))
            << failure.sentence.toStdString() << " -> " << sentence.toStdString();
    }
    // Sixteen failures may share sentences, but not so many that fewer than ten different ones are
    // left.
    EXPECT_GE(sentences.size(), 10) << "the kinds are told apart";
    // The failures above need not reach every problem, so the full list is checked as well.
    for (const Problem problem : DiscogsSearchManager::ALL_PROBLEMS) {
        const QString sentence = DiscogsSearchManager::sentenceFor(problem);
        EXPECT_TRUE(sentence.startsWith(QLatin1String("Discogs "))) << sentence.toStdString();
        EXPECT_TRUE(sentence.contains(QLatin1Char(':'))) << "what went wrong, then what to do: " << sentence.toStdString();
        const auto part = technicalPartOf(withoutSettingsPath(sentence));
        EXPECT_FALSE(part) << sentence.toStdString() << " holds " << part.value_or(QString()).toStdString();
        // The bare file name would not tell the person where to look, so the whole path must
        // follow it.
        if (sentence.contains(QLatin1String("settings.ini")))
            EXPECT_TRUE(sentence.contains(QLatin1String(" in ") + settings)) << "where it is: " << sentence.toStdString();
    }
    // The exact sentence below is built from this directory, so the settings file must really lie
    // under it.
    ASSERT_TRUE(settings.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    // Without the variable, the advice has to name the settings file.
    const testing_support::ScopedEnvironment fromTheFile("TESMORA_DISCOGS_TOKEN", nullptr);
    EXPECT_EQ(DiscogsSearchManager::sentenceFor(Problem::NoToken),
              QStringLiteral("Discogs search needs your personal access token: set discogs_token in %1 (see README).")
                  .arg(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tesmora/settings.ini")));
    // Neither a web page nor an answer too large is about the connection's trust.
    for (const Problem problem : {Problem::WebPage, Problem::TooLarge})
        EXPECT_FALSE(DiscogsSearchManager::sentenceFor(problem).contains(QLatin1String("ca_bundle")));
    // A literal check, as this sentence has to tell the person to wait rather than to change a
    // setting.
    EXPECT_TRUE(DiscogsSearchManager::sentenceFor(Problem::RateLimited).startsWith("Discogs asks to wait a minute"));
}

TEST_F(DiscogsSearchManagerTest, TheSearchItselfGivesEachOutcomeItsKind)
{
    using platform::FailureKind;
    // These rows skip the manager and call its fetch function directly, to see the kind and status
    // that problemOf later turns into a sentence.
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
        {"too-large", discogs_testing::TOKEN, "https", FailureKind::Refused, 0, "an answer over 5 MiB"},
        {"two", discogs_testing::TOKEN, "https-unknown-ca", FailureKind::Refused, 0, "a peer that does not verify"},
        {"two", discogs_testing::TOKEN, "https", std::nullopt, 0, "two records"},
        {"empty-body", discogs_testing::TOKEN, "https", std::nullopt, 0, "an empty answer says nothing"},
    };
    for (const Case& c : cases) {
        platform::JsonValue query = platform::JsonValue::object();
        query["q"] = c.q;
        query["token"] = platform::toJson(c.token);
        // Runs on this thread, with a token that nothing here can cancel.
        const auto outcome = DiscogsSearchManager::fetchResults(
            tesmora::DataAgent::requestFor(server->url("/database/search", c.listener), query),
            platform::CancelToken());
        if (!c.kind) {
            ASSERT_TRUE(outcome.ok()) << c.why << ": " << outcome.failure().sentence.toStdString();
            // Success has two layers: the outcome can be ok and still hold no records.
            // "empty-body" ends that way here, and it is the manager that later reports such an
            // answer as unreadable.
            EXPECT_EQ(outcome.value().has_value(), c.q == QLatin1String("two")) << c.why;
            if (outcome.value())
                EXPECT_EQ(outcome.value()->size(), 2u) << c.why;
            // The checks below ask for the failure, which a success does not have.
            continue;
        }
        ASSERT_FALSE(outcome.ok()) << c.why;
        // Compared by name, so that a mismatch prints readable kinds.
        EXPECT_STREQ(platform::failureKindName(outcome.failure().kind), platform::failureKindName(*c.kind)) << c.why;
        EXPECT_EQ(outcome.failure().status, c.status) << c.why;
        EXPECT_FALSE(outcome.failure().sentence.isEmpty()) << c.why;
        // This text can end up in a trace, so it may hold neither the token nor the query.
        EXPECT_FALSE(outcome.failure().sentence.contains(discogs_testing::TOKEN)) << c.why;
        EXPECT_FALSE(outcome.failure().sentence.contains("q=")) << c.why;
    }
    // Tracing is left to the manager, which is why its failed searches give one line and these
    // give none.
    EXPECT_TRUE(discogs_testing::traces().isEmpty()) << "the search itself traces nothing";
}

TEST_F(DiscogsSearchManagerTest, WhileTheRemoteSwitchIsOnAnswersAreIgnored)
{
    // Set before the search, although the request is still sent: searchAndSettle requires an
    // agent, and it is the answer that is dropped.
    tesmora::AppManager::getInstance()->set_isKill(true);
    searchAndSettle(QStringLiteral("two"));
    EXPECT_EQ(events, 0);
    // This manager has applied nothing yet, so ignoring the answer leaves the pointer null.
    EXPECT_EQ(manager.results(), nullptr);
}

TEST_F(DiscogsSearchManagerTest, EverySearchFetchesTheRemoteSwitchUntilAnAnswerWasApplied)
{
    // Sums both switch addresses, because the test moves from one to the other and the total must
    // carry on.
    const auto fetches = [] { return discogs_testing::requestsTo(*server, "/switch/not-found/checkk.json") +
                                     discogs_testing::requestsTo(*server, "/switch/false/checkk.json"); };
    const int before = fetches();
    // Undoes the fixture's setting, so that searches ask for the switch again.
    tesmora::Constants::IS_END_CHECKD = false;
    searchAndSettle(QStringLiteral("two")); // the switch is not found: nothing applied
    ASSERT_TRUE(waitUntil([&] { return fetches() == before + 1; }));
    // Gives the 404 time to be handled; had it wrongly counted as an answer, the marker would be
    // set by now.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(tesmora::Constants::IS_END_CHECKD);

    qputenv("TESMORA_REMOTE_SWITCH_URL", server->url("/switch/false/checkk.json", "https").toUtf8());
    searchAndSettle(QStringLiteral("two"));
    // The next searches may start only after the answer was applied, or they would rightly fetch
    // again.
    ASSERT_TRUE(waitUntil([] { return tesmora::Constants::IS_END_CHECKD.load(); }));
    EXPECT_EQ(fetches(), before + 2);
    searchAndSettle(QStringLiteral("two"));
    searchAndSettle(QStringLiteral("empty"));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(fetches(), before + 2) << "none once an answer was applied";
    // All four searches were applied: the switch answered false, and a fetch of the switch in
    // progress does not hold a search up.
    EXPECT_EQ(events, 4);
    // Returns to the address the first search used, as the environment is shared with the tests
    // that follow.
    qputenv("TESMORA_REMOTE_SWITCH_URL", server->url("/switch/not-found/checkk.json", "https").toUtf8());
}

TEST_F(DiscogsSearchManagerTest, OnlyTheNewestSearchIsApplied)
{
    manager.search(QStringLiteral("slow")); // answers an empty list after 1.5 s
    ASSERT_TRUE(waitUntil([&] { return server->lastRequest("/database/search")->query.startsWith("q=slow"); }));
    // Started while the slow request is waiting, so the first search is overtaken and not merely
    // answered earlier.
    manager.search(QStringLiteral("two"));
    ASSERT_TRUE(waitUntil([&] { return events == 1; }));
    waitUntil([] { return false; }, 2000); // past the slow answer
    EXPECT_EQ(events, 1);
    // Two records come from the newer search; had the late, empty list been applied, the length
    // would be 0.
    EXPECT_EQ(manager.results()->length(), 2);
}

TEST_F(DiscogsSearchManagerTest, ASearchFromInsideTheEventStartsCleanly)
{
    // The searches started inside the listener raise the event again, so only the first call may
    // start them, or the test would go round for ever. The first event starts "two" and at once
    // replaces it with "empty", whose answer is the second event: two events in all, and an empty
    // collection at the end.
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
    // A null entry leaves the variable alone, so each row spoils a single setting. The last field
    // but one is the setting that both the sentence and the trace must name.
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
        // Counts requests of every path, so any traffic caused by the refused search would show.
        const auto sent = server->requests().size();
        failures = 0;
        manager.search(QStringLiteral("two"));
        // The refusal happens inside search() itself: no agent is made, and the failed event has
        // already been raised when the call returns, so there is nothing to wait for.
        EXPECT_EQ(manager.agent(), nullptr) << c.why;
        EXPECT_EQ(failures, 1) << c.why;
        // Named where its value came from: the environment, here.
        EXPECT_TRUE(manager.failureText().contains(QStringLiteral("the environment variable ") +
                                                   platform::Settings::environmentName(c.setting)))
            << c.why << ": the sentence names the setting: " << manager.failureText().toStdString();
        ASSERT_EQ(discogs_testing::traces().size(), 1) << c.why;
        EXPECT_TRUE(discogs_testing::traces()[0].contains(c.setting)) << c.why;
        // The trace names the setting but does not repeat its value.
        EXPECT_FALSE(discogs_testing::traces()[0].contains("127.0.0.1")) << c.why;
        EXPECT_FALSE(tracesShowToken()) << c.why;
        qputenv("TESMORA_DISCOGS_SEARCH_URL", url);
        qputenv("TESMORA_DISCOGS_TOKEN", discogs_testing::TOKEN.toUtf8());
        // A request sent by mistake would arrive late, so it gets 100 ms before the counts are
        // compared.
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(server->requests().size(), sent) << c.why;
    }
    EXPECT_EQ(events, 0);
}

// Uses no fixture, and nothing is searched, so only construction and the setter are at work.
TEST(DiscogsSearchManagerInstance, FirstConstructionBecomesTheInstanceAndASecondIsAllowed)
{
    DiscogsSearchManager* shared = DiscogsSearchManager::getInstance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(DiscogsSearchManager::getInstance(), shared);
    // Constructing a second manager must neither fail nor take the first one's place.
    DiscogsSearchManager another;
    EXPECT_EQ(DiscogsSearchManager::getInstance(), shared);
    EXPECT_EQ(shared->endPoint(), DiscogsSearchManager::DEFAULT_END_POINT);
    auto set = std::make_shared<DiscogsSearchManager::Results>();
    // The setter returns what it was given, and both comparisons are of pointers: the manager
    // shares this very collection and makes no copy.
    EXPECT_EQ(another.set_results(set), set);
    EXPECT_EQ(another.results(), set);
}
