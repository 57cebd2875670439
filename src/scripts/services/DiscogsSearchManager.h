#pragma once

#include "kit/data/ArrayCollection.h"
#include "kit/events/EventDispatcher.h"
#include "platform/Json.h"
#include "platform/Outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class URLRequest;
}
namespace platform {
class CancelToken;
}

namespace tesmora {

class DataAgent;
class DiscogsResultsItem;

// The Discogs database search: sends the search for a title, keeps the records of the
// last applied answer in results and announces each new set with EVENT_SEARCH_UPDATED
// on itself. Main thread.
//
// The endpoint (setting "discogs_search_url", https only) and the personal access token
// (setting "discogs_token", a secret) are read at every search; without a token, or with
// an endpoint that is not https, nothing is sent and one trace names the setting.
//
// Only the newest search counts: a search ends the one before it, whose answer then
// never arrives. An answer is applied whole or not at all: every record is built before
// results is replaced; of its "results" list only the first MAX_RECORD elements (the page
// asked for) are read, the rest is skipped and traced. A search that fails (no token, a
// rejected token, a rate limit, a server error, no network, an answer that cannot be
// read) leaves results as they were, traces why and announces EVENT_SEARCH_FAILED, after
// which failureText() says in plain words what went wrong and what to do. While the
// remote switch is on, answers are ignored; until a remote switch answer has been
// applied, every search that is sent also starts the remote switch fetch.
class DiscogsSearchManager : public kit::EventDispatcher {
public:
    using Item = std::shared_ptr<DiscogsResultsItem>;
    using Results = kit::ArrayCollection<Item>;

    static constexpr int MAX_RECORD = 25;
    inline static const QString EVENT_SEARCH_UPDATED = QStringLiteral("event-search-updated");
    // Dispatched on the manager when the newest search failed; failureText() says why.
    inline static const QString EVENT_SEARCH_FAILED = QStringLiteral("event-search-failed");
    inline static const QString SEARCH_URL_SETTING = QStringLiteral("discogs_search_url");
    inline static const QString TOKEN_SETTING = QStringLiteral("discogs_token");
    inline static const QString DEFAULT_END_POINT = QStringLiteral("https://api.discogs.com/database/search");

    // The manager, created on first use; lives until the process ends.
    static DiscogsSearchManager* getInstance();

    // Becomes the instance only when none is recorded yet; a second one is allowed (tests
    // make their own) and leaves the first in place.
    DiscogsSearchManager();
    ~DiscogsSearchManager() override;

    // Starts one search for the query text (the caller trims it). The outcome arrives
    // later as EVENT_SEARCH_UPDATED, or not at all.
    void search(const QString& query);
    // The answer of the current search's agent.
    void onSearchSuccess(const QString& text, const QList<QVariant>& extra);

    // The records of the last applied answer, a new collection each time; null before.
    const std::shared_ptr<Results>& results() const { return _results; }
    // The query whose answer results holds, as the caller gave it; null before.
    const QString& resultsQuery() const { return _resultsQuery; }
    const std::shared_ptr<Results>& set_results(const std::shared_ptr<Results>& value);

    // What can go wrong with a search, as the person who searched is told it.
    enum class Problem {
        NoToken,       // the token setting is empty: nothing was sent
        NotHttps,      // the endpoint setting is not an https address: nothing was sent
        TokenRefused,  // 401 or 403
        RateLimited,   // 429
        NoSuchService, // 404: the endpoint setting names no search
        ServerError,   // a status of 500 or more
        SearchRefused, // another status
        Unreachable,   // no connection, a time-out, a transfer that broke off
        Unsafe,        // the peer did not verify
        WebPage,       // a web page came in place of an answer (it contains "<html")
        TooLarge,      // an answer over DataAgent::MAX_ANSWER_BYTES
        Unreadable,    // an answer that is empty, not JSON, or without a "results" list
    };
    static constexpr Problem ALL_PROBLEMS[] = {
        Problem::NoToken,       Problem::NotHttps,    Problem::TokenRefused,  Problem::RateLimited,
        Problem::NoSuchService, Problem::ServerError, Problem::SearchRefused, Problem::Unreachable,
        Problem::Unsafe,        Problem::WebPage,     Problem::TooLarge,      Problem::Unreadable,
    };
    // The failure's sentence for a web page in place of an answer (Refused).
    inline static const QString WEB_PAGE = QStringLiteral("The Discogs answer is a web page");
    // The problem a failed search's outcome is (never called for Cancelled).
    static Problem problemOf(const platform::Failure& failure);
    // What the results area says for a problem: what went wrong and what to do. Plain
    // words: no status code, parser text or exception (those go to the trace); a setting
    // to check is named with the settings file's full path, so that it can be found.
    static QString sentenceFor(Problem problem);
    // The sentence of the newest search's failure; null while the newest search is under
    // way or was applied.
    const QString& failureText() const { return _failureText; }

    // The agent of the newest search; null before the first.
    DataAgent* agent() const { return _agent.get(); }
    // The endpoint of the last search (the default until one is made).
    const QString& endPoint() const { return _endPoint; }

    // The records of an answer text, or nullopt with the reason when the text is not JSON
    // or holds no "results" list. Null elements are skipped; nothing else is refused.
    static std::optional<std::vector<Item>> parseAnswer(const QString& text, QString* whyNot = nullptr);

    // What one search gives: the records of its answer, or nullopt for an empty answer,
    // which says nothing.
    using Answer = std::optional<std::vector<Item>>;
    // An answer's bytes read once: its records; nullopt when empty; Refused for a web
    // page (it contains "<html"); Damaged, with the reason, when it is not JSON or holds
    // no "results" list.
    static platform::Outcome<Answer> readAnswer(const QByteArray& body);
    // The search itself, synchronous: sends request (DataAgent::requestFor of the query)
    // and reads the answer. Failures by kind: NotFound, Unauthorised (a rejected token),
    // Transport, Refused, Damaged, Cancelled once token turns. Any thread.
    static platform::Outcome<Answer> fetchResults(const kit::URLRequest& request, const platform::CancelToken& token);

private:
    // Applies a search's outcome: see the class comment for what is kept and traced.
    void apply(platform::Outcome<Answer> outcome);
    // Records and announces a failed search.
    void fail(Problem problem, const QString& detail);

    std::shared_ptr<Results> _results;
    QString _resultsQuery;
    // The query of the newest search.
    QString _query;
    std::unique_ptr<DataAgent> _agent;
    // Ends the agents with the application object: the instance itself outlives it.
    QObject _applicationLife;
    QString _endPoint;
    QString _failureText;
};

} // namespace tesmora
