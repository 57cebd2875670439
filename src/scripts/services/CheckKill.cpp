#include "scripts/services/CheckKill.h"

#include "kit/core/Background.h"
#include "platform/HttpRequest.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "scripts/data/UserAgent.h"
#include "scripts/managers/AppManager.h"
#include "scripts/utils/AppUtils.h"
#include "scripts/utils/InternetConnectionChecker.h"

#include <QDateTime>
#include <QUrl>

#include <cmath>

namespace tesmora {
namespace {

CheckKill::ConnectivityCheck& connectivityCheck()
{
    static CheckKill::ConnectivityCheck check;
    return check;
}

bool isConnected()
{
    const CheckKill::ConnectivityCheck& check = connectivityCheck();
    return check ? check() : InternetConnectionChecker::isConnectedFast();
}

} // namespace

CheckKill::CheckKill(QObject* owner)
{
    if (!isConnected())
        return;
    // The answer is the whole program's, so by default the application owns the fetch:
    // its exit cancels it.
    kit::runInBackground(
        owner ? owner : kit::applicationOwner(),
        [url = switchUrl()](const platform::CancelToken& token) { return fetchSwitch(url, token); },
        [](platform::Outcome<platform::JsonValue> answer) {
            if (answer)
                applyAnswer(answer.value());
        });
}

QString CheckKill::switchUrl()
{
    const QString site = platform::Settings::value(UserAgent::WEB_ADDRESS_SETTING, UserAgent::DEFAULT_WEB_ADDRESS);
    return platform::Settings::value(URL_SETTING, site + DEFAULT_PATH);
}

const FailureWords& CheckKill::failureWords()
{
    static const FailureWords words{
        QStringLiteral("Remote switch"),
        QStringLiteral("The maker's notice about this version was not found: nothing changes"),
        QStringLiteral("The maker's server refused the notice about this version: nothing changes"),
        QStringLiteral("The maker's server could not be reached for the notice about this version: nothing changes"),
        QStringLiteral("The notice about this version was refused: its address is not secure (https) or the server "
                       "could not show it is the maker's"),
        QStringLiteral("The maker's notice about this version is damaged: nothing changes"),
        QStringLiteral("The notice about this version could not be read: nothing changes"),
        QStringLiteral("The notice about this version could not be read: nothing changes"),
        QStringLiteral("The maker's server sent the notice about this version too slowly: nothing changes"),
    };
    return words;
}

platform::Outcome<platform::JsonValue> CheckKill::fetchSwitch(const QString& baseUrl, const platform::CancelToken& token)
{
    const auto failed = [](platform::FailureKind kind, const QString& why) {
        platform::trace(QStringLiteral("ERROR: ") + why);
        return platform::Failure{kind, failureWords().sentenceFor(kind), 0};
    };
    // The switch can disable the program, so it is taken only from a verified peer.
    if (QUrl(baseUrl).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return failed(platform::FailureKind::Refused, QStringLiteral("the remote switch address is not https; nothing fetched"));
    // A fresh query every time, so no cache on the way answers with an old switch.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    platform::HttpRequest request(baseUrl + QStringLiteral("?ts=") + QString::number(now));
    request.cancelToken = platform::httpCancelTokenFor(token);
    request.maxReplyBytes = MAX_REPLY_BYTES;
    request.onStatus = [](int status) { platform::trace(QStringLiteral("STATUS: ") + QString::number(status)); };
    request.onError = [](const QString& message) { platform::trace(QStringLiteral("ERROR: ") + message); };
    const platform::HttpResponse& response = request.send();
    // The client's error is traced by onError above.
    if (const platform::Failure failure = platform::failureOf(response); !response.ok())
        return platform::Failure{failure.kind, failureWords().sentenceOf(failure), failure.status};
    try {
        platform::JsonValue parsed = platform::parseJson(response.body);
        if (parsed.is_null())
            return failed(platform::FailureKind::Damaged, QStringLiteral("the remote switch answered null"));
        return parsed;
    } catch (const platform::JsonError& error) {
        return failed(platform::FailureKind::Damaged, error.message());
    }
}

std::optional<platform::JsonValue> CheckKill::fetchAnswer(const QString& baseUrl, const platform::CancelToken& token)
{
    platform::Outcome<platform::JsonValue> answer = fetchSwitch(baseUrl, token);
    if (!answer)
        return std::nullopt;
    return std::move(answer).value();
}

// How "kill" turns into the flag:
//   true / false                    on / off
//   a number                        cut toward zero; on unless that is 0 (0.5 and -0.9 off,
//                                   1.5 on; anything beyond the 32-bit range is on)
//   a string                        its leading decimal integer (white space and a sign
//                                   allowed); on unless it is 0 or there is none
//   null, object, array, missing    off; so is a top level that is not an object
bool CheckKill::isKillAnswer(const platform::JsonValue& answer)
{
    if (!answer.is_object())
        return false;
    const auto member = answer.find("kill");
    if (member == answer.end())
        return false;
    const platform::JsonValue& kill = *member;
    if (kill.is_boolean())
        return kill.get<bool>();
    if (kill.is_number_unsigned())
        return kill.get<std::uint64_t>() != 0;
    if (kill.is_number_integer())
        return kill.get<std::int64_t>() != 0;
    if (kill.is_number_float())
        return std::trunc(kill.get<double>()) != 0.0;
    if (kill.is_string())
        return AppUtils::leadingInteger(QString::fromStdString(kill.get<std::string>()), false).value_or(0) != 0;
    return false;
}

void CheckKill::applyAnswer(const platform::JsonValue& answer)
{
    AppManager::getInstance()->set_isKill(isKillAnswer(answer));
    Constants::IS_END_CHECKD = true;
}

void CheckKill::setConnectivityCheck(ConnectivityCheck check)
{
    connectivityCheck() = std::move(check);
}

} // namespace tesmora
