/*
 * Signs a person in either afresh, with a worker that waits on a loopback port for the browser's
 * redirect, or silently on the calling thread from a stored refresh token. startAuth builds an
 * Attempt and shares it with a browser timer and a background job, whose outcome comes back to
 * finishAttempt for the completion or the failure event. Tokens and the current attempt sit in a
 * shared session behind one mutex, so a worker can end its work after its attempt was cancelled.
 * Completions and events run with that mutex released, because they may ask this class for its
 * state.
 */
#include "scripts/services/GoogleAuth.h"

#include "kit/core/Background.h"
#include "kit/core/System.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/HttpRequest.h"
#include "platform/Storage.h"
#include "platform/TcpListener.h"
#include "platform/Trace.h"
#include "scripts/data/MachineID.h"
#include "scripts/services/GoogleAuthListener.h"
#include "scripts/services/GoogleAuthProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <system_error>

namespace tesmora {
namespace {

// The constructor fills this when it is null and the destructor clears it only for the recorded
// object. No lock guards it, so instances are to be made and destroyed on one thread.
GoogleAuth* theGoogleAuth = nullptr;

// The browser opens a moment after the listener, as the connect view expects.
constexpr double kBrowserDelayMs = 500;
// How long the end of the object waits for a worker still trading a code.
constexpr auto kWorkerWait = std::chrono::seconds(15);

// What the person reads for an error nobody foresaw; its words go to the trace.
platform::Failure notCompleted(const std::exception& e)
{
    platform::trace(QStringLiteral("Sign-in error: ") + QString::fromUtf8(e.what()));
    return {platform::FailureKind::Unexpected, QStringLiteral("The sign-in could not be completed: try again"), 0};
}

// A saved sign-in's steps, on the calling thread: a new access token, the user, the token
// file written back. Nothing of it may escape to the event loop.
platform::Outcome<QString> renewSaved(GoogleAuthSession& session, const QString& refresh)
{
    // The main thread waits for it; nothing cancels it but the client's time-outs.
    const platform::CancelToken waited;
    try {
        QString error;
        const std::optional<GoogleClient> client = GoogleClient::fromSettings(&error);
        if (!client)
            return platform::Failure{platform::FailureKind::Refused, error, 0};
        // Each step needs the one before: the user request carries the new access token, and
        // persist comes last so that the file is not rewritten when either request failed.
        platform::Outcome<QString> access = session.refreshAccessToken(*client, refresh, waited);
        if (!access.ok())
            return access;
        if (platform::Done user = session.fetchUserInfo(*client, access.value(), waited); !user.ok())
            return user.failure();
        if (platform::Done saved = session.persist(); !saved.ok())
            return saved.failure();
        return access;
    } catch (const std::exception& e) {
        return notCompleted(e);
    }
}

} // namespace

// One fresh sign-in: its own listener, state, verifier, timer and completion, so that a
// later attempt never meets an earlier one's leftovers.
struct GoogleAuth::Attempt {
    // Opened on the main thread, waited on by the worker; closing it from either side is what ends
    // the worker's wait.
    platform::TcpListener listener;
    GoogleClient client;
    QString state;
    QString verifier;
    QString redirectUri;
    // Cut only when the job itself is cancelled. cancelAuth leaves it alone and just closes the
    // listener.
    std::shared_ptr<platform::HttpCancelToken> http = std::make_shared<platform::HttpCancelToken>();
    kit::TimeoutId timer;
    // Behind the session's mutex.
    Completion completion;
    // Set under the session's mutex and not taken back. The timer and the worker's result can
    // still reach an attempt that has left the session, and this flag tells them to do nothing.
    bool cancelled = false;
};

// Adds the attempt to the token state so that one mutex covers both, and a worker holding the
// session needs nothing from GoogleAuth itself.
struct GoogleAuth::Session : GoogleAuthSession {
    using GoogleAuthSession::GoogleAuthSession;
    std::shared_ptr<Attempt> attempt; // the current one; behind mutex
};

QString GoogleAuth::CLIENT_ID()
{
    return platform::Settings::secret(CLIENT_ID_SETTING);
}

QString GoogleAuth::CLIENT_SECRET()
{
    return platform::Settings::secret(CLIENT_SECRET_SETTING);
}

QString GoogleAuth::REDIRECT_URI()
{
    // The bounds match what quint16 can hold. With the setting at 0 this address names port 0,
    // which is why startAuth builds its own from the port the listener got.
    return GoogleAuthProtocol::redirectUri(quint16(platform::Settings::intValue(PORT_SETTING, DEFAULT_PORT, 0, 65535)));
}

QString GoogleAuth::apiHost(QString* error)
{
    return GoogleAuthProtocol::host(GoogleAuthProtocol::API_HOST_SETTING, GoogleAuthProtocol::DEFAULT_API_HOST, error)
        .value_or(QString());
}

GoogleAuth* GoogleAuth::getInstance()
{
    // An instance recorded earlier by its own constructor is returned as it is and gets no post
    // routine, so whoever made it still has to delete it.
    if (!theGoogleAuth) {
        new GoogleAuth(); // records itself
        // Ends with the application object, while the timers and workers it owns can
        // still be stopped; a static would end after the kit's own statics.
        qAddPostRoutine([] { delete theGoogleAuth; });
    }
    return theGoogleAuth;
}

// A machineID that is present but null is passed on as null; only an absent one is looked up. A
// given folder gets its slash here, so "/tmp/a" leads to "/tmp/a/#data/user_tokens.json", while
// storageDirectory() is joined without one.
GoogleAuth::GoogleAuth(Options options)
    : _session(std::make_shared<Session>(options.machineID ? *options.machineID : MachineID::getMachineID(),
                                         (options.storageFolder.isEmpty() ? platform::storageDirectory()
                                                                          : options.storageFolder + QLatin1Char('/')) +
                                             TOKEN_FILE)),
      _owner(std::make_unique<QObject>())
{
    if (!theGoogleAuth)
        theGoogleAuth = this;
}

GoogleAuth::~GoogleAuth()
{
    // Comes first so that the current attempt is marked cancelled and can no longer call back
    // while the object is being taken down.
    cancelAuth();
    // Closes the listeners and stops requests under way; their results are dropped.
    for (platform::BackgroundJob& job : _jobs)
        job.cancel();
    // Every job has been told to stop before the first wait, so they wind down side by side. The
    // limit is per job: two stuck workers can hold this up for 30 seconds.
    for (const platform::BackgroundJob& job : _jobs)
        if (!job.waitFinished(kWorkerWait))
            platform::trace(QStringLiteral("A sign-in worker did not stop"));
    // Timers and job results capture this, so their owner goes while the members they use still
    // exist. A worker that outlasted its wait holds the session and attempt itself.
    _owner.reset();
    if (theGoogleAuth == this)
        theGoogleAuth = nullptr;
}

QString GoogleAuth::accessToken() const
{
    std::lock_guard lock(_session->mutex);
    return _session->accessToken;
}

bool GoogleAuth::isAuthenticated() const
{
    return !accessToken().isNull();
}

std::optional<GoogleAuth::UserInfo> GoogleAuth::userRedableInfo() const
{
    std::lock_guard lock(_session->mutex);
    return _session->userRedableInfo;
}

void GoogleAuth::startAuth(Completion onComplete)
{
    // The earlier listener has to close before the new one opens, since both would ask for the
    // same configured port, 8080 by default.
    cancelAuth();
    // Only finished jobs are dropped. A cancelled attempt's worker may still be trading its code,
    // and the destructor has to find it here to stop it.
    std::erase_if(_jobs, [](const platform::BackgroundJob& job) { return job.isFinished(); });

    auto attempt = std::make_shared<Attempt>();
    attempt->completion = std::move(onComplete);
    {
        // The attempt is recorded before anything can fail, so that cancelAuth also silences a
        // failure that is still waiting to be delivered.
        std::lock_guard lock(_session->mutex);
        _session->attempt = attempt;
    }
    QString error;
    platform::FailureKind kind = platform::FailureKind::Refused;
    std::optional<GoogleClient> client = GoogleClient::fromSettings(&error);
    if (client) {
        attempt->client = *client;
        const int port = platform::Settings::intValue(PORT_SETTING, DEFAULT_PORT, 0, 65535);
        if (!attempt->listener.listen(quint16(port), GoogleAuthListener::BACKLOG)) {
            platform::trace(QStringLiteral("The sign-in listener cannot start: ") + attempt->listener.errorString());
            error = QStringLiteral("The sign-in cannot wait for Google's answer on port %1: close the program that "
                                   "uses it, or set %2 to another port")
                        .arg(QString::number(port), platform::Settings::mention(PORT_SETTING));
            kind = platform::FailureKind::Transport;
        }
    }
    // Covers both causes: a client that could not be read, known by the text fromSettings put in
    // error, and a port that could not be opened. The report goes through a zero timeout, so the
    // caller gets no failure event before startAuth has returned.
    if (!error.isEmpty()) {
        platform::trace(error);
        std::weak_ptr<Attempt> weak = attempt;
        const platform::Failure failure{kind, error, 0};
        kit::setTimeout([this, weak, failure] { finishAttempt(weak.lock(), failure); }, 0, _owner.get());
        return;
    }
    // The listener compares state with the one in the redirect; the verifier is handed over again
    // when the code is traded. Both are registered as secrets before a later trace could show
    // them.
    attempt->state = GoogleAuthProtocol::newNonce();
    attempt->verifier = GoogleAuthProtocol::newNonce();
    platform::registerSecret(attempt->state);
    platform::registerSecret(attempt->verifier);
    attempt->redirectUri = GoogleAuthProtocol::redirectUri(attempt->listener.port());
    platform::trace(QStringLiteral("OAuth server listening on port %1...").arg(attempt->listener.port()));

    std::weak_ptr<Attempt> weak = attempt;
    // The timer holds the attempt weakly, so a browser start still pending does not keep a dropped
    // attempt and its listener alive.
    attempt->timer = kit::setTimeout([this, weak] { launchBrowser(weak.lock()); }, kBrowserDelayMs, _owner.get());

    // The worker gets the session and the attempt but not this, which may be gone before it ends.
    // Only the result callback uses this, and _owner ends that one in time.
    std::shared_ptr<Session> session = _session;
    _jobs.push_back(kit::runInBackground<platform::Outcome<QString>>(
        _owner.get(),
        [session, attempt](const platform::CancelToken& token) -> platform::Outcome<QString> {
            // The end of the program (or of this object) stops whatever the worker waits for.
            token.onCancel([attempt] {
                attempt->listener.close();
                attempt->http->cancel();
            });
            // There is no limit on how long the person may take on Google's page; the time-out
            // passed here is for a single connection to send its request line.
            GoogleAuthListener::Outcome served = GoogleAuthListener::serve(
                attempt->listener, attempt->state, GoogleAuthListener::READ_TIMEOUT_MS, attempt->http.get());
            if (!served.code) {
                // Closed on purpose (cancelled) says nothing; a listener that broke says why.
                if (served.error.isEmpty())
                    return platform::Failure::cancelled();
                platform::trace(served.error);
                return platform::Failure{platform::FailureKind::Transport,
                                         QStringLiteral("The sign-in stopped waiting for Google's answer: try again"),
                                         0};
            }
            try {
                // A cancel from here on still saves the sign-in; only the completion is
                // dropped. Only the program's end stops the requests (the job's token).
                platform::Outcome<QString> signedIn = session->completeFreshSignIn(
                    attempt->client, *served.code, attempt->redirectUri, attempt->verifier, token);
                // Traced on the worker because finishAttempt drops the result of a cancelled
                // attempt, and the failure would then leave no record.
                if (!signedIn.ok() && !signedIn.is(platform::FailureKind::Cancelled))
                    platform::trace(signedIn.failure().sentence);
                return signedIn;
            } catch (const std::exception& e) {
                return notCompleted(e);
            }
        },
        [this, weak](platform::Outcome<QString> result) { finishAttempt(weak.lock(), result); }));
}

void GoogleAuth::launchBrowser(const std::shared_ptr<Attempt>& attempt)
{
    if (!attempt)
        return;
    {
        // The attempt may have been cancelled or replaced during the delay, and a page opened now
        // would send its redirect to a listener that expects another state.
        std::lock_guard lock(_session->mutex);
        if (attempt->cancelled || _session->attempt != attempt)
            return;
    }
    // A listener that stopped would leave the redirect to whoever takes the port next.
    if (!attempt->listener.isListening())
        return;
    const QString url = GoogleAuthProtocol::authUrl(attempt->client.authHost, attempt->client.id, SCOPE,
                                                    attempt->redirectUri, attempt->state, attempt->verifier);
    platform::trace(QStringLiteral("Opening browser for authentication..."));
    if (!kit::System::openURL(url)) {
        // Cancelling before reporting closes the listener, so the worker ends as cancelled and
        // finishAttempt ignores it: the person reads one failure, not two.
        cancelAuth();
        reportFailure(QStringLiteral("The browser cannot be opened for the sign-in: make sure a web browser is set as "
                                     "this computer's default"));
    }
}

void GoogleAuth::finishAttempt(const std::shared_ptr<Attempt>& attempt, const platform::Outcome<QString>& result)
{
    if (!attempt)
        return;
    Completion completion;
    {
        std::lock_guard lock(_session->mutex);
        if (attempt->cancelled)
            return;
        // Taken out under the lock and called after it, so it runs at most once and may itself
        // call accessToken(), which locks the same mutex.
        completion = std::exchange(attempt->completion, {});
        // A newer attempt may hold the place by now, and must not be removed by an older one's
        // result.
        if (_session->attempt == attempt)
            _session->attempt.reset();
    }
    attempt->listener.close();
    if (result.ok()) {
        if (completion && !result.value().isEmpty())
            completion(result.value());
    } else if (!result.is(platform::FailureKind::Cancelled)) {
        reportFailure(result.failure().sentence);
    }
}

void GoogleAuth::cancelAuth()
{
    std::shared_ptr<Attempt> attempt;
    {
        std::lock_guard lock(_session->mutex);
        // Taking the attempt out makes a second call return at once. The job is left running on
        // purpose, so a code that has already arrived is still traded and saved.
        attempt = std::exchange(_session->attempt, nullptr);
        if (!attempt)
            return;
        attempt->cancelled = true;
        attempt->completion = {};
    }
    kit::clearTimeout(attempt->timer);
    attempt->listener.close();
}

void GoogleAuth::reportFailure(const QString& reason)
{
    // Failures from startAuth, launchBrowser and loadSaved all leave through here, so masking at
    // this point covers each of their sentences.
    kit::ErrorEvent event(EVENT_AUTH_FAILED, platform::redactSecrets(reason));
    dispatchEvent(event);
}

QString GoogleAuth::checkIfSavedAuthExists()
{
    return loadRefreshToken();
}

void GoogleAuth::loadSaved(Completion onComplete)
{
    QString refresh;
    {
        // The token in memory is preferred and the file read only without one. The lock ends
        // before loadRefreshToken, which works on the same session.
        std::lock_guard lock(_session->mutex);
        refresh = _session->refreshToken;
    }
    if (refresh.isEmpty())
        refresh = loadRefreshToken();
    if (refresh.isEmpty()) {
        if (onComplete)
            onComplete(QString());
        return;
    }
    // Announced only once there is a token to try, and before renewSaved, which holds this thread
    // until its requests are done.
    kit::Event connecting(EVENT_AUTH_CONNECTING, true, true);
    dispatchEvent(connecting);
    const platform::Outcome<QString> access = renewSaved(*_session, refresh);
    if (!access.ok()) {
        platform::trace(access.failure().sentence);
        reportFailure(access.failure().sentence);
        return;
    }
    if (onComplete)
        onComplete(access.value());
}

namespace {

// Takes the session rather than a GoogleAuth, so the member function and the detached Renewal
// share it. The refresh token is copied under the lock and the request sent without it, so threads
// asking for the access token are not held up by the network. Each failure gives a null text, and
// only the trace tells them apart.
QString renewWith(GoogleAuthSession& session, const std::shared_ptr<platform::HttpCancelToken>& cancel)
{
    QString refresh;
    {
        std::lock_guard lock(session.mutex);
        refresh = session.refreshToken;
    }
    if (refresh.isEmpty()) {
        platform::trace(QStringLiteral("Refresh token error: no refresh token is held"));
        return {};
    }
    QString error;
    const std::optional<GoogleClient> client = GoogleClient::fromSettings(&error);
    if (!client) {
        platform::trace(QStringLiteral("Refresh token error: ") + error);
        return {};
    }
    const platform::Outcome<QString> renewed = session.refreshAccessToken(*client, refresh, cancel);
    if (!renewed.ok()) {
        platform::trace(renewed.failure().sentence);
        return {};
    }
    return renewed.value();
}

} // namespace

QString GoogleAuth::renewAccessToken(const std::shared_ptr<platform::HttpCancelToken>& cancel)
{
    return renewWith(*_session, cancel);
}

GoogleAuth::Renewal GoogleAuth::renewal() const
{
    // The copied pointer keeps the session alive for as long as the function exists. Called after
    // clearSavedAuth, it finds no refresh token and returns null.
    return [session = _session](const std::shared_ptr<platform::HttpCancelToken>& cancel) {
        return renewWith(*session, cancel);
    };
}

platform::Done GoogleAuth::clearSavedAuth()
{
    {
        // Memory is cleared before the file is touched, so even when the removal fails this run is
        // signed out and only the next start is affected.
        std::lock_guard lock(_session->mutex);
        _session->refreshToken.clear();
        _session->userOAuthInfo.reset();
        _session->userRedableInfo.reset();
        // Signing out means no token is used any more, not only that none is stored.
        _session->accessToken = QString();
    }
    // Whatever stands at the path goes (a link as a link): a file left there would sign
    // the next start in again without a word.
    const QString& path = _session->tokenFile;
    QString why;
    if (platform::removeEntry(path, &why))
        return {};
    platform::trace(QStringLiteral("Token file not removed: %1: %2").arg(path, why));
    return platform::Failure{platform::FailureKind::Disk,
                             QStringLiteral("The saved authentication could not be removed: delete the file %1 "
                                            "yourself, or Google Drive will be connected again at the next start.")
                                 .arg(QDir::toNativeSeparators(path)),
                             0};
}

void GoogleAuth::saveRefreshTokens()
{
    _session->saveRefreshTokens();
}

QString GoogleAuth::loadRefreshToken()
{
    return _session->loadRefreshToken();
}

QString GoogleAuth::tokenFilePath() const
{
    return _session->tokenFile;
}

bool GoogleAuth::isListening() const
{
    std::lock_guard lock(_session->mutex);
    return _session->attempt && _session->attempt->listener.isListening();
}

quint16 GoogleAuth::listeningPort() const
{
    std::lock_guard lock(_session->mutex);
    // The attempt is tested for null before its listener is asked. With the port setting at 0 this
    // is where the port actually taken can be read.
    return _session->attempt && _session->attempt->listener.isListening() ? _session->attempt->listener.port() : 0;
}

} // namespace tesmora
