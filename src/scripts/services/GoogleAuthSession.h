#pragma once

#include "platform/Json.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace platform {
class HttpCancelToken;
}

namespace tesmora {

// The installation's OAuth client and the addresses of Google's services, as the
// settings give them when a sign-in starts.
struct GoogleClient {
    QString id;
    QString secret;
    QString authHost;
    QString tokenHost;
    QString apiHost;

    // nullopt with the reason in error when the client id or secret is unset or an
    // address is not https. The id and secret are registered as secrets.
    static std::optional<GoogleClient> fromSettings(QString* error);
};

// A step of a sign-in that failed; reason() says which and why, without a secret.
class GoogleAuthFailure : public std::runtime_error {
public:
    explicit GoogleAuthFailure(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromUtf8(what()); }
};

// The signed-in user, as the user-information answer gave it.
struct GoogleUser {
    QString userName;
    QString userEmail;
    QString userID;
};

// The sign-in state shared by the main thread and a sign-in worker, and the synchronous
// steps that change it: each request blocks its thread and throws GoogleAuthFailure.
// Every field is read and written under mutex.
class GoogleAuthSession {
public:
    GoogleAuthSession(QString machineID, QString tokenFile);

    const QString machineID; // the token file's key; null: nothing is saved or loaded
    const QString tokenFile;

    std::mutex mutex;
    QString accessToken;
    std::optional<GoogleUser> userRedableInfo;
    std::optional<platform::JsonValue> userOAuthInfo; // the token file's record
    QString refreshToken;

    // After the code of a fresh sign-in: trades it, fetches the user, writes the token
    // file; returns the access token.
    QString completeFreshSignIn(const GoogleClient& client, const QString& code, const QString& redirectUri,
                                const QString& verifier, const std::shared_ptr<platform::HttpCancelToken>& cancel);
    // Trades the code for tokens and starts a new record. An answer without a refresh
    // token keeps the one held or saved.
    QString exchangeCodeForToken(const GoogleClient& client, const QString& code, const QString& redirectUri,
                                 const QString& verifier, const std::shared_ptr<platform::HttpCancelToken>& cancel);
    // Fetches the user and puts it, encrypted, into the record.
    void fetchUserInfo(const GoogleClient& client, const QString& accessToken,
                       const std::shared_ptr<platform::HttpCancelToken>& cancel);
    // Trades the refresh token for an access token, keeps it and returns it.
    QString refreshAccessToken(const GoogleClient& client, const QString& refreshToken,
                               const std::shared_ptr<platform::HttpCancelToken>& cancel);

    // Writes the record as the token file, mode 0600; throws platform::IoError. Without a
    // record (no machine id, no refresh token) nothing is written, and that is traced.
    void saveRefreshTokens();
    // saveRefreshTokens() with a failure as GoogleAuthFailure.
    void persist();
    // The saved refresh token, decrypted, and the file's record kept; null when none can
    // be read (the record is kept when only the decryption failed). A refresh token held
    // in memory is replaced only by one read from the file, never cleared.
    QString loadRefreshToken();

private:
    // The file's record and its refresh token, without changing anything.
    struct Stored {
        std::optional<platform::JsonValue> record;
        QString refreshToken;
    };
    Stored readTokenFile() const;
    QString encrypt(const QString& plain) const;
};

} // namespace tesmora
