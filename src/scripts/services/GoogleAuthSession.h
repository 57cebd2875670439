#pragma once

#include "platform/Json.h"
#include "platform/Outcome.h"
#include "scripts/utils/FailureWords.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
class CancelToken;
class HttpCancelToken;
} // namespace platform

namespace tesmora {

// The installation's OAuth client and the addresses of Google's services, as the
// settings give them when a sign-in starts.
// What the person reads after "Authentication failed: " for each kind of failure of a
// sign-in step; the step and the client's error go to the trace. Made at each call: a
// setting is named where it is read now.
FailureWords signInFailureWords();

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

// The signed-in user, as the user-information answer gave it.
struct GoogleUser {
    QString userName;
    QString userEmail;
    QString userID;
};

// The sign-in state shared by the main thread and a sign-in worker, and the synchronous
// steps that change it: each request blocks its thread, stops promptly once its cancel
// token turns, and returns its value or a failure whose sentence names the step and why,
// without a secret ("Refresh token error: Http Error #400"). Kinds: Unauthorised for a
// grant or token the service refused (invalid_grant, 401, 403), Unexpected for a client
// the service refused (invalid_client: the client id or secret setting is wrong) and
// another 4xx, Transport, Damaged for an answer that cannot be read, Disk for the token
// file, Cancelled.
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
    // file; gives the access token.
    platform::Outcome<QString> completeFreshSignIn(const GoogleClient& client, const QString& code,
                                                   const QString& redirectUri, const QString& verifier,
                                                   const platform::CancelToken& token);
    // Trades the code for tokens and starts a new record. An answer without a refresh
    // token keeps the one held or saved.
    platform::Outcome<QString> exchangeCodeForToken(const GoogleClient& client, const QString& code,
                                                    const QString& redirectUri, const QString& verifier,
                                                    const platform::CancelToken& token);
    // Fetches the user and puts it, encrypted, into the record.
    platform::Done fetchUserInfo(const GoogleClient& client, const QString& accessToken,
                                 const platform::CancelToken& token);
    // Trades the refresh token for an access token, keeps it and gives it.
    platform::Outcome<QString> refreshAccessToken(const GoogleClient& client, const QString& refreshToken,
                                                  const platform::CancelToken& token);
    // The same for a worker that holds only a request's cancel token (null: none).
    platform::Outcome<QString> refreshAccessToken(const GoogleClient& client, const QString& refreshToken,
                                                  std::shared_ptr<platform::HttpCancelToken> cancel);

    // Writes the record as the token file, mode 0600; throws platform::IoError. Without a
    // record (no machine id, no refresh token) nothing is written, and that is traced.
    void saveRefreshTokens();
    // saveRefreshTokens() with a failure as a Disk failure ("Token file error: ...").
    platform::Done persist();
    // The saved refresh token, decrypted, and the file's record kept; null when none can
    // be read (the record is kept when only the decryption failed). A refresh token held
    // in memory is replaced only by one read from the file, never cleared.
    QString loadRefreshToken();

private:
    // The file's record and its refresh token, without changing anything (but a file too
    // large to be a token file, which is moved aside).
    struct Stored {
        std::optional<platform::JsonValue> record;
        QString refreshToken;
    };
    Stored readTokenFile() const;
    QString encrypt(const QString& plain) const;
};

} // namespace tesmora
