#include "scripts/services/DiscogsSearchManager.h"

#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "scripts/managers/AppManager.h"
#include "scripts/services/CheckKill.h"
#include "scripts/services/DataAgent.h"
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
    _agent = std::make_unique<DataAgent>(
        _endPoint, [this](const QString& text, const QList<QVariant>& extra) { onSearchSuccess(text, extra); },
        nullptr, queryObject);

    // Until a remote switch answer has been applied, every search asks for it again.
    if (!Constants::IS_END_CHECKD)
        CheckKill{};
}

std::optional<std::vector<DiscogsSearchManager::Item>> DiscogsSearchManager::parseAnswer(const QString& text,
                                                                                            QString* whyNot)
{
    platform::JsonValue answer;
    try {
        answer = platform::parseJson(text.toUtf8());
    } catch (const platform::JsonError&) {
        if (whyNot)
            *whyNot = QStringLiteral("the answer is not JSON");
        return std::nullopt;
    }
    const platform::JsonValue* list = nullptr;
    if (answer.is_object()) {
        if (const auto it = answer.find("results"); it != answer.end() && it->is_array())
            list = &*it;
    }
    if (!list) {
        if (whyNot)
            *whyNot = QStringLiteral("the answer holds no \"results\" list");
        return std::nullopt;
    }
    std::vector<Item> records;
    records.reserve(list->size());
    for (const platform::JsonValue& element : *list) {
        if (!element.is_null())
            records.push_back(std::make_shared<DiscogsResultsItem>(DiscogsResultsItem::objectFromString(element)));
    }
    return records;
}

void DiscogsSearchManager::onSearchSuccess(const QString& text, const QList<QVariant>&)
{
    if (text.isEmpty() || AppManager::getInstance()->isKill())
        return;
    QString whyNot;
    std::optional<std::vector<Item>> records = parseAnswer(text, &whyNot);
    if (!records) {
        platform::trace(QStringLiteral("DiscogsSearchManager: results kept: ") + whyNot);
        return;
    }
    _results = std::make_shared<Results>(std::move(*records));
    dispatchEvent(EVENT_SEARCH_UPDATED);
}

} // namespace tesmora
