#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tesmora {

// The texts of Google's OAuth 2.0 flow for installed applications, without state or I/O:
// the authorisation address, the form bodies of the token endpoint, what the loopback
// listener reads and answers, and the service addresses from the settings.
class GoogleAuthProtocol {
public:
    GoogleAuthProtocol() = delete;

    // Paths on the three services; the hosts are settings (see host()).
    inline static const QString AUTH_PATH = QStringLiteral("/o/oauth2/auth");
    inline static const QString TOKEN_PATH = QStringLiteral("/token");
    inline static const QString USERINFO_PATH = QStringLiteral("/oauth2/v2/userinfo");
    inline static const QString CALLBACK_PATH = QStringLiteral("/callback");

    // The settings holding the installation's client, and the loopback port.
    inline static const QString CLIENT_ID_SETTING = QStringLiteral("google_client_id");
    inline static const QString CLIENT_SECRET_SETTING = QStringLiteral("google_client_secret");
    inline static const QString PORT_SETTING = QStringLiteral("google_oauth_port");

    // The settings naming the services (scheme and host, optionally a port), their defaults.
    inline static const QString AUTH_HOST_SETTING = QStringLiteral("google_auth_host");
    inline static const QString TOKEN_HOST_SETTING = QStringLiteral("google_token_host");
    inline static const QString API_HOST_SETTING = QStringLiteral("google_api_host");
    inline static const QString DEFAULT_AUTH_HOST = QStringLiteral("https://accounts.google.com");
    inline static const QString DEFAULT_TOKEN_HOST = QStringLiteral("https://oauth2.googleapis.com");
    inline static const QString DEFAULT_API_HOST = QStringLiteral("https://www.googleapis.com");

    // The answers of the loopback listener, byte for byte. The page has no length: the
    // connection's end closes it.
    static const QByteArray SUCCESS_ANSWER;
    static const QByteArray NOT_FOUND_ANSWER;

    // Percent-encoding of the UTF-8 bytes: letters, digits and - _ . ! * ' ( ) stay,
    // every other byte becomes "%" and two upper-case hexadecimal digits.
    static QString urlEncode(const QString& text);

    // "http://localhost:<port>/callback".
    static QString redirectUri(quint16 port);

    // The configured address of a service ("https://host[:port]", without a trailing "/"),
    // or nullopt with the reason in error when the setting is not an https address: a
    // token must never travel in the clear.
    static std::optional<QString> host(const QString& setting, const QString& fallback, QString* error);

    // The authorisation address: the client, redirect, scope, response type and offline
    // access, then a consent prompt (so every sign-in yields a refresh token), the state
    // and the S256 challenge of the verifier.
    static QString authUrl(const QString& authHost, const QString& clientId, const QString& scope,
                           const QString& redirectUri, const QString& state, const QString& verifier);
    // The form body that trades an authorisation code (as received, still encoded) for tokens.
    static QByteArray exchangeBody(const QString& clientId, const QString& clientSecret, const QString& code,
                                   const QString& redirectUri, const QString& verifier);
    // The form body that trades a refresh token for a new access token.
    static QByteArray refreshBody(const QString& clientId, const QString& clientSecret, const QString& refreshToken);

    // A fresh random text of 43 URL-safe characters (256 bits) for a state or a verifier.
    static QString newNonce();
    // Base64url of the SHA-256 of the verifier's bytes.
    static QString codeChallenge(const QString& verifier);

    // For a request line "GET /callback?...": the value of the first query parameter
    // whose name is exactly name, as sent (not decoded; it may be empty). The query runs
    // from the first "?" to the next blank, or to the end of a line without one. nullopt
    // for any other request line or when no parameter has that name.
    static std::optional<QString> queryParameter(const QString& requestLine, const QString& name);
    // queryParameter(requestLine, "code").
    static std::optional<QString> extractCodeFromRequest(const QString& requestLine);
    // The request line without its query (which carries the code and the state), with
    // control characters shown as "?", for traces.
    static QString withoutQuery(const QString& requestLine);
};

} // namespace tesmora
