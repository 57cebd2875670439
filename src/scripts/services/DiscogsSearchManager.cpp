#include "scripts/services/DiscogsSearchManager.h"

#include "platform/JsonReader.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "scripts/managers/AppManager.h"
#include "scripts/services/CheckKill.h"
#include "scripts/services/DataAgent.h"
#include "platform/Background.h"
#include "scripts/vos/DiscogsResultsItem.h"

#include "kit/time/Timeout.h"

#include <QCoreApplication>

namespace tesmora {

namespace {
DiscogsSearchManager* theDiscogsSearchManager = nullptr;
} // namespace

DiscogsSearchManager* DiscogsSearchManager::getInstance()
{
    static std::unique_ptr<DiscogsSearchManager> owned;
    if (!theDiscogsSearchManager)
        owned = std::make_unique<DiscogsSearchManager>();
    return theDiscogsSearchManager;
}

DiscogsSearchManager::DiscogsSearchManager()
    : _endPoint(DEFAULT_END_POINT)
{
    if (!theDiscogsSearchManager)
        theDiscogsSearchManager = this;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QObject::connect(app, &QObject::destroyed, &_applicationLife, [this] { _agent.reset(); });
    }
}

DiscogsSearchManager::~DiscogsSearchManager()
{
    if (theDiscogsSearchManager == this)
        theDiscogsSearchManager = nullptr;
}

const std::shared_ptr<DiscogsSearchManager::Results>&
DiscogsSearchManager::set_results(const std::shared_ptr<Results>& value)
{
    if (value != _results)
        _results = value;
    return _results;
}

void DiscogsSearchManager::search(const QString& query)
{
    // The search before this one is over: its answer would only be overwritten.
    if (_agent) {
        // Ended now, freed on the next pass: this search may run inside its callback.
        std::shared_ptr<DataAgent> ended(std::move(_agent));
        ended->close();
        kit::setTimeout([ended] {}, 0, &_applicationLife);
    }

    _failureText.clear();
    _query = query;
    _endPoint = platform::Settings::value(SEARCH_URL_SETTING, DEFAULT_END_POINT);
    if (!_endPoint.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        fail(Problem::NotHttps,
             QStringLiteral("not searching: the setting %1 is not an https address").arg(SEARCH_URL_SETTING));
        return;
    }
    const QString token = platform::Settings::secret(TOKEN_SETTING);
    if (token.isEmpty()) {
        fail(Problem::NoToken, QStringLiteral("not searching: the setting %1 is not set").arg(TOKEN_SETTING));
        return;
    }

    platform::JsonValue queryObject = platform::JsonValue::object();
    queryObject["q"] = platform::toJson(query);
    queryObject["per_page"] = MAX_RECORD;
    queryObject["token"] = platform::toJson(token);
    queryObject["type"] = "release";
    // The agent's answer is read here from its bytes, on its worker, not handed over as
    // text; onSearchSuccess stays for a caller that holds an answer text.
    _agent = std::make_unique<DataAgent>(_endPoint, nullptr, nullptr, queryObject, QString(), false);
    _agent->loadWith<Answer>(&DiscogsSearchManager::fetchResults,
                             [this](platform::Outcome<Answer> outcome) { apply(std::move(outcome)); });

    // Until a remote switch answer has been applied, every search asks for it again.
    if (!Constants::IS_END_CHECKD)
        CheckKill{};
}

namespace {

const QString kDiscogsNotJson = QStringLiteral("The Discogs answer is not JSON");
const QString kDiscogsNoResults = QStringLiteral("The Discogs answer holds no \"results\" list");

// The records of a JSON answer, read once from its bytes. Of the "results" list only the
// page asked for is built: an answer may hold a million elements within its byte limit,
// and the rest is only checked as JSON and counted.
platform::Outcome<std::vector<DiscogsSearchManager::Item>> discogsRecordsOf(const QByteArray& body)
{
    using Type = platform::JsonReader::Type;
    std::vector<DiscogsSearchManager::Item> records;
    bool listFound = false;
    qint64 ignored = 0;
    try {
        platform::JsonReader reader(body);
        if (reader.peek() == Type::Object) {
            reader.beginObject();
            while (reader.nextMember()) {
                if (reader.key() != "results") {
                    reader.skipValue();
                    continue;
                }
                // As in the tree the reader builds, the last "results" member counts.
                records.clear();
                ignored = 0;
                listFound = reader.peek() == Type::Array;
                if (!listFound) {
                    reader.skipValue();
                    continue;
                }
                reader.beginArray();
                for (int read = 0; reader.nextElement(); ++read) {
                    if (read >= DiscogsSearchManager::MAX_RECORD) {
                        reader.skipValue();
                        ++ignored;
                        continue;
                    }
                    const platform::JsonValue element = reader.readValue();
                    if (!element.is_null())
                        records.push_back(
                            std::make_shared<DiscogsResultsItem>(DiscogsResultsItem::objectFromString(element)));
                }
            }
        } else {
            reader.skipValue();
        }
        reader.finish();
    } catch (const platform::JsonError&) {
        return platform::Failure{platform::FailureKind::Damaged, kDiscogsNotJson, 0};
    }
    if (!listFound)
        return platform::Failure{platform::FailureKind::Damaged, kDiscogsNoResults, 0};
    if (ignored > 0)
        platform::trace(QStringLiteral("DiscogsSearchManager: the answer holds %1 more results than the %2 asked "
                                       "for; they are ignored")
                            .arg(ignored)
                            .arg(DiscogsSearchManager::MAX_RECORD));
    return records;
}

} // namespace

std::optional<std::vector<DiscogsSearchManager::Item>> DiscogsSearchManager::parseAnswer(const QString& text,
                                                                                            QString* whyNot)
{
    platform::Outcome<std::vector<Item>> records = discogsRecordsOf(text.toUtf8());
    if (records.ok())
        return std::move(records).value();
    if (whyNot)
        *whyNot = records.failure().sentence;
    return std::nullopt;
}

platform::Outcome<DiscogsSearchManager::Answer> DiscogsSearchManager::readAnswer(const QByteArray& body)
{
    if (body.isEmpty())
        return Answer{};
    // An error or portal page (the tag in lower case only, as the agent's text form tests it).
    if (body.contains("<html"))
        return platform::Failure{platform::FailureKind::Refused, WEB_PAGE, 0};
    platform::Outcome<std::vector<Item>> records = discogsRecordsOf(body);
    if (!records.ok())
        return records.failure();
    return Answer{std::move(records).value()};
}

platform::Outcome<DiscogsSearchManager::Answer> DiscogsSearchManager::fetchResults(const kit::URLRequest& request,
                                                                                     const platform::CancelToken& token)
{
    platform::Outcome<QByteArray> body = DataAgent::fetch(request, token);
    if (body.ok())
        return readAnswer(body.value());
    platform::Failure failure = body.failure();
    // A reply that broke off is a transfer that broke: Damaged stays for answers that
    // arrived whole and cannot be read.
    if (failure.kind == platform::FailureKind::Damaged)
        failure.kind = platform::FailureKind::Transport;
    return failure;
}

void DiscogsSearchManager::onSearchSuccess(const QString& text, const QList<QVariant>&)
{
    if (text.isEmpty())
        return;
    platform::Outcome<std::vector<Item>> records = discogsRecordsOf(text.toUtf8());
    if (!records.ok())
        apply(records.failure());
    else
        apply(Answer{std::move(records).value()});
}

void DiscogsSearchManager::apply(platform::Outcome<Answer> outcome)
{
    if (AppManager::getInstance()->isKill())
        return;
    if (!outcome.ok()) {
        const platform::Failure& failure = outcome.failure();
        if (failure.kind == platform::FailureKind::Cancelled)
            return;
        if (failure.settingAtFault) {
            // A setting of this installation to mend (the CA bundle), told as it is.
            platform::trace(QStringLiteral("DiscogsSearchManager: ") + failure.sentence);
            _failureText = failure.sentence;
            dispatchEvent(EVENT_SEARCH_FAILED);
            return;
        }
        // The service's own message, a status and a parser's reason are for the trace.
        fail(problemOf(failure), QStringLiteral("the search failed (%1%2): %3")
                                     .arg(QString::fromUtf8(platform::failureKindName(failure.kind)),
                                          failure.status ? QStringLiteral(", status %1").arg(failure.status)
                                                         : QString(),
                                          platform::redactSecrets(failure.sentence)));
        return;
    }
    Answer& answer = outcome.value();
    if (!answer) {
        // Not an answer to show, and the rows of the query before are not this one's.
        fail(Problem::Unreadable, QStringLiteral("the search failed: the answer is empty"));
        return;
    }
    _failureText.clear();
    _results = std::make_shared<Results>(std::move(*answer));
    _resultsQuery = _query;
    dispatchEvent(EVENT_SEARCH_UPDATED);
}

void DiscogsSearchManager::fail(Problem problem, const QString& detail)
{
    platform::trace(QStringLiteral("DiscogsSearchManager: ") + detail);
    _failureText = sentenceFor(problem);
    dispatchEvent(EVENT_SEARCH_FAILED);
}

DiscogsSearchManager::Problem DiscogsSearchManager::problemOf(const platform::Failure& failure)
{
    if (failure.status == 429)
        return Problem::RateLimited;
    // Refused as a peer that did not verify is, yet neither is about the connection's trust.
    if (failure.kind == platform::FailureKind::Refused && failure.sentence == WEB_PAGE)
        return Problem::WebPage;
    if (failure.kind == platform::FailureKind::Refused && failure.sentence == DataAgent::TOO_LARGE)
        return Problem::TooLarge;
    switch (failure.kind) {
    case platform::FailureKind::Unauthorised:
        return Problem::TokenRefused;
    case platform::FailureKind::NotFound:
        return Problem::NoSuchService;
    case platform::FailureKind::Refused:
        return Problem::Unsafe;
    case platform::FailureKind::Damaged:
        return Problem::Unreadable;
    default:
        if (failure.status >= 500)
            return Problem::ServerError;
        if (failure.status > 0)
            return Problem::SearchRefused;
        return Problem::Unreachable;
    }
}

QString DiscogsSearchManager::sentenceFor(Problem problem)
{
    // Where the settings are, as this run reads them: "settings.ini" alone leaves a person
    // to guess the folder.
    const QString settings = platform::Settings::filePath();
    switch (problem) {
    case Problem::NoToken:
        return QStringLiteral("Discogs search needs your personal access token: set discogs_token in %1 "
                              "(see README).")
            .arg(settings);
    case Problem::NotHttps:
        return QStringLiteral("Discogs search needs an https address: set discogs_search_url in %1 to one "
                              "(see README).")
            .arg(settings);
    case Problem::TokenRefused:
        return QStringLiteral("Discogs refused the token: check discogs_token in %1, or make a new token "
                              "in your Discogs settings (see README).")
            .arg(settings);
    case Problem::RateLimited:
        return QStringLiteral("Discogs asks to wait a minute: search again after that.");
    case Problem::NoSuchService:
        return QStringLiteral("Discogs has no search at the address set: check discogs_search_url in %1 "
                              "(see README).")
            .arg(settings);
    case Problem::ServerError:
        return QStringLiteral("Discogs could not answer just now: try again in a few minutes.");
    case Problem::SearchRefused:
        return QStringLiteral("Discogs could not run this search: try other words, or try again later.");
    case Problem::Unreachable:
        return QStringLiteral("Discogs could not be reached: check the connection to the internet and try again.");
    case Problem::Unsafe:
        return QStringLiteral("Discogs could not be reached safely: try again later; if this stays, check ca_bundle "
                              "in %1 (see README).")
            .arg(settings);
    case Problem::WebPage:
        return QStringLiteral("Discogs sent a web page instead of search results: try again later; if this stays, "
                              "check that discogs_search_url in %1 is the Discogs search address (see README).")
            .arg(settings);
    case Problem::TooLarge:
        return QStringLiteral("Discogs sent an answer larger than any search result (over 5 MiB): check that "
                              "discogs_search_url in %1 is the Discogs search address (see README).")
            .arg(settings);
    case Problem::Unreadable:
        return QStringLiteral("Discogs sent an answer that could not be read: try again later.");
    }
    return QStringLiteral("Discogs search failed: try again later.");
}

} // namespace tesmora
