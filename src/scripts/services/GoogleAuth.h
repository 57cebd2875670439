#pragma once

#include "kit/events/EventDispatcher.h"
#include "platform/Background.h"
#include "platform/Outcome.h"
#include "scripts/services/GoogleAuthProtocol.h"
#include "scripts/services/GoogleAuthSession.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tesmora {

// Google sign-in (OAuth 2.0 for installed applications) and the sign-in state of the
// process. A fresh sign-in opens Google's page in the browser and receives the code on a
// loopback listener (http://localhost:<port>/callback) on a worker; the code is bound to
// the attempt by a random state and a PKCE verifier, so no other program or page can
// complete it. The code is traded for tokens, the user's identity fetched and the
// refresh token kept encrypted in the token file "#data/user_tokens.json" (mode 0600),
// from which a saved sign-in gets a new access token without the browser.
//
// Failures are dispatched here as a kit::ErrorEvent of type EVENT_AUTH_FAILED, on the
// main thread, with a reason that names no secret; the completion is then not called.
// A cancelled attempt reports nothing. Every token, code, state, verifier and the client
// secret is registered with platform::registerSecret as it arrives.
//
// Settings: google_client_id and google_client_secret (nothing is built in), the service
// addresses google_auth_host, google_token_host and google_api_host (https only), and
// google_oauth_port (default 8080; 0 takes a free port).
class GoogleAuth : public kit::EventDispatcher {
public:
    inline static const QString EVENT_AUTH_FOUND = QStringLiteral("event-saved-auth-found");
    inline static const QString EVENT_AUTH_CONNECTING = QStringLiteral("event-auth-connecting");
    inline static const QString EVENT_AUTH_CONNECTED = QStringLiteral("event-auth-connected");
    inline static const QString EVENT_AUTH_FAILED = QStringLiteral("event-auth-failed");

    inline static const QString SCOPE = QStringLiteral("https://www.googleapis.com/auth/drive.file");
    inline static const QString& CLIENT_ID_SETTING = GoogleAuthProtocol::CLIENT_ID_SETTING;
    inline static const QString& CLIENT_SECRET_SETTING = GoogleAuthProtocol::CLIENT_SECRET_SETTING;
    inline static const QString& PORT_SETTING = GoogleAuthProtocol::PORT_SETTING;
    static constexpr int DEFAULT_PORT = 8080;
    // The token file, relative to the storage folder.
    inline static const QString TOKEN_FILE = QStringLiteral("#data/user_tokens.json");

    // The installation's client, from the settings (masked in traces); empty when unset.
    static QString CLIENT_ID();
    static QString CLIENT_SECRET();
    // The redirect address for the configured port: "http://localhost:8080/callback" by
    // default. An attempt on a free port (setting 0) names the port it got.
    static QString REDIRECT_URI();
    // Google's API address ("https://www.googleapis.com" unless set), also Drive's; null
    // with the reason in error when the setting is not an https address.
    static QString apiHost(QString* error = nullptr);

    // The signed-in user, as the user-information answer gave it.
    using UserInfo = GoogleUser;

    // Called with the access token when a sign-in succeeded, or with a null text when
    // loadSaved finds no saved sign-in.
    using Completion = std::function<void(const QString& accessToken)>;

    struct Options {
        // The key of the token file; read from MachineID when absent. A null text: the
        // sign-in works for the run, nothing is saved or loaded.
        std::optional<QString> machineID;
        // Default: the program's storage folder.
        QString storageFolder;
    };

    // The sign-in of the process, created on first use.
    static GoogleAuth* getInstance();

    // Becomes the instance when none is recorded yet; tests make their own.
    explicit GoogleAuth(Options options = {});
    // Cancels a running attempt and waits for its worker; late results are dropped.
    ~GoogleAuth() override;

    // From any thread.
    QString accessToken() const;
    bool isAuthenticated() const;
    std::optional<UserInfo> userRedableInfo() const;

    // Main thread. Starts a fresh sign-in, cancelling an earlier attempt first. The
    // browser opens 500 ms later, only if this attempt is still on and listening. The
    // completion runs on the main thread.
    void startAuth(Completion onComplete);
    // Main thread. Stops the current attempt: its listener closes, its browser does not
    // open, it neither calls back nor reports. A code already received is still traded
    // and saved.
    void cancelAuth();
    // Main thread. Loads the saved refresh token into memory and returns it, or null.
    QString checkIfSavedAuthExists();
    // Main thread, blocking. A silent sign-in with the saved refresh token: announces
    // EVENT_AUTH_CONNECTING, renews the access token, fetches the user, rewrites the token
    // file and calls the completion before it returns. Without a saved sign-in the
    // completion gets a null text at once and nothing is sent.
    void loadSaved(Completion onComplete);
    // Main thread. Forgets the tokens and the user (isAuthenticated() is false afterwards)
    // and deletes the token file. A file that cannot be deleted is a Disk failure whose
    // sentence names it, so the user can delete it: it would sign the next start in.
    platform::Done clearSavedAuth();
    // Any thread, blocking. Trades the refresh token held for a new access token, keeps it
    // and returns it; null on any failure (traced) and when cancel is cut. No event, no
    // file, no completion. For Drive, whose requests renew the token once when it expired.
    QString renewAccessToken(const std::shared_ptr<platform::HttpCancelToken>& cancel = nullptr);
    // renewAccessToken for a worker that may outlive this object: it holds the sign-in
    // state, not the object, so the program's exit can delete the object under it.
    using Renewal = std::function<QString(const std::shared_ptr<platform::HttpCancelToken>& cancel)>;
    Renewal renewal() const;

    // The token file: written from the record held, with mode 0600 (throws
    // platform::IoError; writes nothing without a machine id or a refresh token).
    void saveRefreshTokens();
    // The saved refresh token, decrypted; null when there is none or it cannot be read.
    QString loadRefreshToken();
    QString tokenFilePath() const;

    // Whether the current attempt's listener is listening, and on which port (0: none).
    bool isListening() const;
    quint16 listeningPort() const;

private:
    struct Attempt;
    struct Session;

    void launchBrowser(const std::shared_ptr<Attempt>& attempt);
    void finishAttempt(const std::shared_ptr<Attempt>& attempt, const platform::Outcome<QString>& result);
    void reportFailure(const QString& reason);

    // Tokens, user and token file record, shared with the attempts' workers, which may
    // outlive a step of this object; every field behind its mutex.
    std::shared_ptr<Session> _session;
    // Owns the attempts' timers and workers: its end cancels them and drops late results.
    std::unique_ptr<QObject> _owner;
    std::vector<platform::BackgroundJob> _jobs;
};

} // namespace tesmora
