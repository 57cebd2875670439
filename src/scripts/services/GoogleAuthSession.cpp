#include "scripts/services/GoogleAuthSession.h"

#include "platform/Background.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "platform/HttpRequest.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/services/GoogleAuthProtocol.h"
#include "scripts/utils/Encryptions.h"

#include <QDateTime>
#include <QFileInfo>

namespace tesmora {
namespace {

const QString kExchangeError = QStringLiteral("Token exchange error: ");
const QString kRefreshError = QStringLiteral("Refresh token error: ");
const QString kUserError = QStringLiteral("User information error: ");
constexpr unsigned kTokenFileMode = 0600;
// Google's answers to the sign-in's requests take a few KiB (a token answer with its id
// token the most): a larger one is refused unread.
constexpr qint64 kAnswerMaxBytes = 16 * 1024;
// A token file holds a few kilobytes: nothing larger is read.
constexpr qint64 kTokenFileMaxBytes = 64 * 1024;
// What a text takes in the token file once encrypted: whole DES blocks, padded, in Base64.
constexpr qint64 encryptedBytes(qint64 plain)
{
    return ((plain / 8 + 1) * 8 + 2) / 3 * 4;
}
// The members the sign-in writes: the refresh token of one answer and three user texts of
// another, none longer than its answer (each padded to its own blocks), with the names, the
// time and the punctuation. The file the sign-in writes is read back whole.
constexpr qint64 kOwnRecordMaxBytes = encryptedBytes(kAnswerMaxBytes) + encryptedBytes(kAnswerMaxBytes + 16) + 256;
static_assert(kOwnRecordMaxBytes <= kTokenFileMaxBytes);
const char* const kOwnMembers[] = {"refresh_token", "timestamp", "userID", "userName", "userEmail"};

platform::Failure told(platform::FailureKind kind, const QString& detail)
{
    return signInFailureWords().told({kind, detail, 0});
}

// The OAuth "error" code of an answer's body; empty when it has none.
std::string oauthErrorOf(const QByteArray& body)
{
    try {
        const platform::JsonValue answer = platform::parseJson(body);
        if (!answer.is_object())
            return {};
        const auto it = answer.find("error");
        return it != answer.end() && it->is_string() ? it->get<std::string>() : std::string();
    } catch (const platform::JsonError&) {
        return {};
    }
}

// The body of a successful answer; a failure names the step and the client's message,
// which never holds a header, a body or a query.
platform::Outcome<QByteArray> sendStep(platform::HttpRequest& request, const QString& step)
{
    if (request.cancelToken && request.cancelToken->cancelled())
        return platform::Failure::cancelled();
    const platform::HttpResponse& response = request.send();
    if (response.ok())
        return response.body;
    platform::Failure failure = platform::failureOf(response);
    failure.sentence = step + response.errorMessage;
    // An answer far over what Google sends is one that cannot be used, not a peer to distrust.
    if (response.error == platform::HttpErrorKind::TooLarge)
        failure.kind = platform::FailureKind::Damaged;
    if (response.error == platform::HttpErrorKind::HttpStatus) {
        const std::string error = oauthErrorOf(response.body);
        // Google answers a revoked, expired or used grant with 400 and this error.
        if (response.status == 400 && error == "invalid_grant")
            failure.kind = platform::FailureKind::Unauthorised;
        // A wrong client id or secret (401 invalid_client) is no refusal of this sign-in:
        // signing in again fails the same way, and the grant held stays good. What
        // helps is fixing the settings, which the client's refusal says.
        if (error == "invalid_client" || error == "unauthorized_client")
            failure.kind = platform::FailureKind::Unexpected;
    }
    return signInFailureWords().told(failure);
}

platform::Outcome<platform::JsonValue> objectOf(const platform::Outcome<QByteArray>& body, const QString& step)
{
    if (!body.ok())
        return body.failure();
    try {
        platform::JsonValue value = platform::parseJson(body.value());
        if (value.is_object())
            return value;
    } catch (const platform::JsonError&) {
        // The parser's message could quote the answer, which holds tokens.
    }
    return told(platform::FailureKind::Damaged, step + QStringLiteral("the answer is not a JSON object"));
}

// A member as text: strings as they are, numbers in their JSON form, anything else null.
QString textMember(const platform::JsonValue& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number())
        return QString::fromStdString(it->dump());
    return {};
}

platform::HttpRequest formPost(const QString& url, const QByteArray& body,
                               std::shared_ptr<platform::HttpCancelToken> cancel)
{
    platform::HttpRequest request(url);
    request.addHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setBody(body);
    request.cancelToken = std::move(cancel);
    request.maxReplyBytes = kAnswerMaxBytes;
    return request;
}

platform::Failure noAccessToken(const QString& step)
{
    return told(platform::FailureKind::Damaged, step + QStringLiteral("the answer holds no access token"));
}

} // namespace

FailureWords signInFailureWords()
{
    // The settings named where this run reads them: a person must find them to fix them.
    using platform::Settings;
    return FailureWords{
        QStringLiteral("Sign-in"),
        QStringLiteral("Google's sign-in service is not at the address set: check %1")
            .arg(Settings::mention({GoogleAuthProtocol::TOKEN_HOST_SETTING, GoogleAuthProtocol::API_HOST_SETTING})),
        QStringLiteral("Google no longer accepts this sign-in: sign in again"),
        QStringLiteral("Google could not be reached: check the internet connection and try again"),
        QStringLiteral("The connection to Google could not be trusted: check this computer's date and the network, "
                       "then try again"),
        QStringLiteral("Google's answer could not be used: try again later"),
        QStringLiteral("The sign-in could not be saved in the storage folder: make sure it can be written, then sign "
                       "in again"),
        QStringLiteral("Google refused the sign-in: check %1, then sign in again")
            .arg(Settings::mention({GoogleAuthProtocol::CLIENT_ID_SETTING, GoogleAuthProtocol::CLIENT_SECRET_SETTING})),
        QStringLiteral("Google answered too slowly, so the sign-in was stopped: check the internet connection and try "
                       "again"),
    };
}

std::optional<GoogleClient> GoogleClient::fromSettings(QString* error)
{
    GoogleClient client;
    client.id = platform::Settings::secret(GoogleAuthProtocol::CLIENT_ID_SETTING).trimmed();
    client.secret = platform::Settings::secret(GoogleAuthProtocol::CLIENT_SECRET_SETTING).trimmed();
    if (client.id.isEmpty() || client.secret.isEmpty()) {
        QStringList missing;
        if (client.id.isEmpty())
            missing << GoogleAuthProtocol::CLIENT_ID_SETTING;
        if (client.secret.isEmpty())
            missing << GoogleAuthProtocol::CLIENT_SECRET_SETTING;
        *error = QStringLiteral("Sign-in needs this installation's Google client: set %1 (see README)")
                     .arg(platform::Settings::mention(missing));
        return std::nullopt;
    }
    platform::registerSecret(client.id);
    platform::registerSecret(client.secret);
    const auto authHost = GoogleAuthProtocol::host(GoogleAuthProtocol::AUTH_HOST_SETTING,
                                                   GoogleAuthProtocol::DEFAULT_AUTH_HOST, error);
    const auto tokenHost = GoogleAuthProtocol::host(GoogleAuthProtocol::TOKEN_HOST_SETTING,
                                                    GoogleAuthProtocol::DEFAULT_TOKEN_HOST, error);
    const auto apiHost = GoogleAuthProtocol::host(GoogleAuthProtocol::API_HOST_SETTING,
                                                  GoogleAuthProtocol::DEFAULT_API_HOST, error);
    if (!authHost || !tokenHost || !apiHost)
        return std::nullopt;
    client.authHost = *authHost;
    client.tokenHost = *tokenHost;
    client.apiHost = *apiHost;
    return client;
}

GoogleAuthSession::GoogleAuthSession(QString machineID, QString tokenFile)
    : machineID(std::move(machineID)), tokenFile(std::move(tokenFile))
{
}

platform::Outcome<QString> GoogleAuthSession::completeFreshSignIn(const GoogleClient& client, const QString& code,
                                                                  const QString& redirectUri, const QString& verifier,
                                                                  const platform::CancelToken& token)
{
    platform::Outcome<QString> access = exchangeCodeForToken(client, code, redirectUri, verifier, token);
    if (!access.ok())
        return access;
    if (platform::Done user = fetchUserInfo(client, access.value(), token); !user.ok())
        return user.failure();
    if (platform::Done saved = persist(); !saved.ok())
        return saved.failure();
    return access;
}

platform::Outcome<QString> GoogleAuthSession::exchangeCodeForToken(const GoogleClient& client, const QString& code,
                                                                   const QString& redirectUri, const QString& verifier,
                                                                   const platform::CancelToken& token)
{
    platform::HttpRequest request =
        formPost(client.tokenHost + GoogleAuthProtocol::TOKEN_PATH,
                 GoogleAuthProtocol::exchangeBody(client.id, client.secret, code, redirectUri, verifier),
                 platform::httpCancelTokenFor(token));
    const platform::Outcome<platform::JsonValue> answer = objectOf(sendStep(request, kExchangeError), kExchangeError);
    if (!answer.ok())
        return answer.failure();
    const QString access = textMember(answer.value(), "access_token");
    QString refresh = textMember(answer.value(), "refresh_token");
    platform::registerSecret(access);
    platform::registerSecret(refresh);
    if (access.isEmpty())
        return noAccessToken(kExchangeError);

    // Google leaves the refresh token out when it gave one before; the one held (or
    // saved) still works and must not be lost with the new record.
    if (refresh.isEmpty()) {
        std::unique_lock lock(mutex);
        refresh = refreshToken;
        lock.unlock();
        if (refresh.isEmpty())
            refresh = readTokenFile().refreshToken;
        if (refresh.isEmpty())
            platform::trace(kExchangeError + QStringLiteral("no refresh token; the sign-in lasts for this run only"));
    }
    std::optional<platform::JsonValue> fresh;
    if (!refresh.isEmpty() && !machineID.isEmpty()) {
        fresh = platform::JsonValue::object();
        (*fresh)["timestamp"] = QDateTime::currentMSecsSinceEpoch();
        (*fresh)["refresh_token"] = platform::toJsonString(encrypt(refresh));
    }
    std::lock_guard lock(mutex);
    accessToken = access;
    refreshToken = refresh;
    userOAuthInfo = std::move(fresh);
    return access;
}

platform::Done GoogleAuthSession::fetchUserInfo(const GoogleClient& client, const QString& access,
                                                const platform::CancelToken& token)
{
    platform::HttpRequest request(client.apiHost + GoogleAuthProtocol::USERINFO_PATH);
    request.addHeader("Authorization", "Bearer " + access.toUtf8());
    request.cancelToken = platform::httpCancelTokenFor(token);
    request.maxReplyBytes = kAnswerMaxBytes;
    const platform::Outcome<platform::JsonValue> answer = objectOf(sendStep(request, kUserError), kUserError);
    if (!answer.ok())
        return answer.failure();
    GoogleUser fetched{textMember(answer.value(), "name"), textMember(answer.value(), "email"),
                       textMember(answer.value(), "id")};

    std::lock_guard lock(mutex);
    userRedableInfo = fetched;
    if (userOAuthInfo && !machineID.isEmpty()) {
        (*userOAuthInfo)["userID"] = platform::toJsonString(encrypt(fetched.userID));
        (*userOAuthInfo)["userName"] = platform::toJsonString(encrypt(fetched.userName));
        (*userOAuthInfo)["userEmail"] = platform::toJsonString(encrypt(fetched.userEmail));
    }
    return {};
}

platform::Outcome<QString> GoogleAuthSession::refreshAccessToken(const GoogleClient& client, const QString& refresh,
                                                                 const platform::CancelToken& token)
{
    return refreshAccessToken(client, refresh, platform::httpCancelTokenFor(token));
}

platform::Outcome<QString> GoogleAuthSession::refreshAccessToken(const GoogleClient& client, const QString& refresh,
                                                                 std::shared_ptr<platform::HttpCancelToken> cancel)
{
    platform::HttpRequest request =
        formPost(client.tokenHost + GoogleAuthProtocol::TOKEN_PATH,
                 GoogleAuthProtocol::refreshBody(client.id, client.secret, refresh), std::move(cancel));
    const platform::Outcome<platform::JsonValue> answer = objectOf(sendStep(request, kRefreshError), kRefreshError);
    if (!answer.ok())
        return answer.failure();
    const QString access = textMember(answer.value(), "access_token");
    platform::registerSecret(access);
    if (access.isEmpty())
        return noAccessToken(kRefreshError);
    std::lock_guard lock(mutex);
    accessToken = access;
    return access;
}

void GoogleAuthSession::saveRefreshTokens()
{
    std::optional<platform::JsonValue> content;
    {
        std::lock_guard lock(mutex);
        content = userOAuthInfo;
    }
    if (!content) {
        platform::trace(machineID.isEmpty()
                            ? QStringLiteral("No machine id: the sign-in is not saved")
                            : QStringLiteral("No refresh token: the sign-in is not saved"));
        return;
    }
    QByteArray text = platform::writeJson(*content);
    if (text.size() > kTokenFileMaxBytes) {
        // Only members kept from a file read earlier bring it there: the file is written
        // without them, or it would not be read back.
        platform::JsonValue own = platform::JsonValue::object();
        for (const char* name : kOwnMembers) {
            if (const auto it = content->find(name); it != content->end())
                own[name] = *it;
        }
        platform::trace(QStringLiteral("The token file is written without the members this version does not know"));
        text = platform::writeJson(own);
    }
    platform::writeFileAtomic(tokenFile, text, kTokenFileMode);
}

platform::Done GoogleAuthSession::persist()
{
    try {
        saveRefreshTokens();
    } catch (const platform::IoError& e) {
        return told(platform::FailureKind::Disk, QStringLiteral("Token file error: ") + e.message());
    }
    return {};
}

QString GoogleAuthSession::loadRefreshToken()
{
    Stored stored = readTokenFile();
    platform::registerSecret(stored.refreshToken);
    std::lock_guard lock(mutex);
    if (stored.record)
        userOAuthInfo = std::move(stored.record);
    // A sign-in that could not be saved (no machine id, a failed write) still holds its
    // refresh token for the run: a file without one must not take it away.
    if (!stored.refreshToken.isEmpty())
        refreshToken = stored.refreshToken;
    return stored.refreshToken.isEmpty() ? QString() : stored.refreshToken;
}

GoogleAuthSession::Stored GoogleAuthSession::readTokenFile() const
{
    Stored stored;
    // Without the key nothing saved can be read, and nothing is ever saved.
    if (machineID.isEmpty() || !QFileInfo::exists(tokenFile))
        return stored;
    try {
        platform::JsonValue parsed = platform::parseJson(platform::readBoundedFile(tokenFile, kTokenFileMaxBytes));
        if (!parsed.is_object())
            return stored;
        stored.record = parsed;
        const auto it = parsed.find("refresh_token");
        if (it != parsed.end() && it->is_string())
            stored.refreshToken =
                Encryptions::decryptString(machineID, QString::fromStdString(it->get<std::string>()));
    } catch (const platform::FileTooLarge& e) {
        // Not a token file: out of the way of the next sign-in's, and no saved sign-in.
        platform::trace(QStringLiteral("The token file cannot be read: ") + e.message());
        try {
            platform::trace(QStringLiteral("The token file was kept as ") +
                            platform::keepAside(tokenFile, QStringLiteral("unreadable")));
        } catch (const platform::IoError& moveError) {
            platform::trace(moveError.message());
        }
    } catch (const std::exception& e) {
        // Unreadable, not JSON, or encrypted under another key: no saved sign-in.
        platform::trace(QStringLiteral("The token file cannot be read: ") +
                        (dynamic_cast<const platform::IoError*>(&e) ? QString::fromUtf8(e.what())
                                                                     : QStringLiteral("its content is not valid")));
    }
    return stored;
}

QString GoogleAuthSession::encrypt(const QString& plain) const
{
    return Encryptions::encryptString(machineID, plain);
}

} // namespace tesmora
