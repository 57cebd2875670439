#include "scripts/services/DiscogsSearchManager.h"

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

    _endPoint = platform::Settings::value(SEARCH_URL_SETTING, DEFAULT_END_POINT);
    if (!_endPoint.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        platform::trace(QStringLiteral("DiscogsSearchManager: not searching: the setting %1 is not an https address")
                            .arg(SEARCH_URL_SETTING));
        return;
    }
    const QString token = platform::Settings::secret(TOKEN_SETTING);
    if (token.isEmpty()) {
        platform::trace(QStringLiteral("DiscogsSearchManager: not searching: the setting %1 is not set")
                            .arg(TOKEN_SETTING));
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

// The records of a JSON answer, parsed once from its bytes.
platform::Outcome<std::vector<DiscogsSearchManager::Item>> discogsRecordsOf(const QByteArray& body)
{
    platform::JsonValue answer;
    try {
        answer = platform::parseJson(body);
    } catch (const platform::JsonError&) {
        return platform::Failure{platform::FailureKind::Damaged, kDiscogsNotJson, 0};
    }
    const platform::JsonValue* list = nullptr;
    if (answer.is_object()) {
        if (const auto it = answer.find("results"); it != answer.end() && it->is_array())
            list = &*it;
    }
    if (!list)
        return platform::Failure{platform::FailureKind::Damaged, kDiscogsNoResults, 0};
    std::vector<DiscogsSearchManager::Item> records;
    records.reserve(list->size());
    for (const platform::JsonValue& element : *list) {
        if (!element.is_null())
            records.push_back(std::make_shared<DiscogsResultsItem>(DiscogsResultsItem::objectFromString(element)));
    }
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
        return platform::Failure{platform::FailureKind::Refused, QStringLiteral("The Discogs answer is a web page"), 0};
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
        // Failed requests (a rejected token, a rate limit, a server error, a web page)
        // keep the results silently; only an answer that cannot be read says why.
        if (outcome.is(platform::FailureKind::Damaged))
            platform::trace(QStringLiteral("DiscogsSearchManager: results kept: ") + outcome.failure().sentence);
        return;
    }
    Answer& answer = outcome.value();
    if (!answer)
        return;
    _results = std::make_shared<Results>(std::move(*answer));
    dispatchEvent(EVENT_SEARCH_UPDATED);
}

} // namespace tesmora
