// A fresh sign-in against the Google stand-in: the browser, the listener, the code
// exchange, the token file, cancelling and the failures that reach the caller.
#include "GoogleAuthFixture.h"

#include "platform/TcpListener.h"
#include "scripts/services/GoogleAuthProtocol.h"
#include "support/Browser.h"

#include <QElapsedTimer>
#include <thread>

using namespace google_auth_test;
using tesmora::GoogleAuthProtocol;
using testing_support::Browser;
using testing_support::waitUntil;

namespace {

// Spins the event loop for ms, so that a timer that should not fire has had its chance.
void settle(int ms)
{
    // The condition is never true, so the wait lasts the full time and its result means nothing.
    waitUntil([] { return false; }, ms);
}

class FreshSignIn : public GoogleAuthTest {
protected:
    // Lives as long as the test, so "opened" grows over several attempts; code that starts a
    // further attempt must compare with an earlier size.
    Browser browser;

    // Starts a sign-in and plays the browser up to the listener's answer.
    QByteArray signIn(GoogleAuth& auth, Reports& reports)
    {
        // Taken before startAuth(), so that a second sign-in in one test waits for its own
        // address. With one address already recorded, the wait ends at two and last() is the new
        // one.
        const qsizetype before = browser.opened.size();
        auth.startAuth(reports.completion());
        if (!waitUntil([&] { return browser.opened.size() > before; }))
            return "(browser never opened)";
        // The listener answers before the code is exchanged. A caller that needs the tokens or the
        // file must still wait for the completion.
        return followToListener(browser.opened.last());
    }
};

} // namespace

TEST_F(FreshSignIn, SignsInEndToEnd)
{
    auto auth = makeAuth();
    Reports reports(*auth);
    EXPECT_EQ(signIn(*auth, reports), GoogleAuthProtocol::SUCCESS_ANSWER);
    ASSERT_TRUE(waitUntil([&] { return !reports.completions.isEmpty(); }));
    // Gives a second completion or a late failure the time to arrive before the lists are checked.
    settle(100);

    const QStringList access = issuedOf("access");
    ASSERT_EQ(access.size(), 1);
    // Comparing the whole list checks two things at once: the completion came exactly once, and it
    // carried the access token that was issued.
    EXPECT_EQ(reports.completions, QStringList{access.first()});
    // The exchange runs on a worker, so the completion has to be brought back to the main thread
    // before the caller sees it.
    EXPECT_FALSE(reports.completedOffMain);
    EXPECT_TRUE(reports.failures.isEmpty());
    EXPECT_EQ(auth->accessToken(), access.first());
    EXPECT_TRUE(auth->isAuthenticated());
    ASSERT_TRUE(auth->userRedableInfo());
    EXPECT_EQ(auth->userRedableInfo()->userName, kUserName);
    EXPECT_EQ(auth->userRedableInfo()->userEmail, kUserEmail);
    EXPECT_EQ(auth->userRedableInfo()->userID, kUserId);

    // The listener is gone: a late callback finds nobody.
    EXPECT_FALSE(auth->isListening());
    const QUrlQuery query(browser.opened.first());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("prompt")), QStringLiteral("consent"));
    // The redirect address is percent-encoded inside the query. FullyDecoded gives back its colons
    // and slashes, without which QUrl could not find the port.
    const quint16 port = quint16(QUrl(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port());
    EXPECT_EQ(sendToListener(port, "GET /callback?code=x HTTP/1.1\r\n\r\n"), "(no connection)");

    // The token file: owner-only, five keys, the user keys and the refresh token decrypt
    // to what the stand-in gave.
    EXPECT_EQ(fileMode(), 0600u);
    const platform::JsonValue record = readTokenFile();
    // The five keys are the four decrypted below and the timestamp, so the count also shows that
    // the access token is not written to the file.
    EXPECT_EQ(record.size(), 5u);
    EXPECT_EQ(decrypted(record, "refresh_token"), issuedOf("refresh").value(0));
    EXPECT_EQ(decrypted(record, "userName"), kUserName);
    EXPECT_EQ(decrypted(record, "userEmail"), kUserEmail);
    EXPECT_EQ(decrypted(record, "userID"), kUserId);
    // The timestamp is a plain number in milliseconds, not an encrypted text; 60000 allows a
    // minute between saving and checking.
    EXPECT_NEAR(double(record["timestamp"].get<qint64>()), double(QDateTime::currentMSecsSinceEpoch()), 60000.0);
}

TEST_F(FreshSignIn, ReplacesTheRecordAndTheFileBecomesOwnerOnly)
{
    // Starts from a file that others may read and that holds a key the sign-in does not write.
    // Merging into the old record would keep "extra", and keeping the old file's mode would leave
    // 0644.
    platform::writeFileAtomic(tokenFile(), R"({"extra": 1, "refresh_token": "old"})", 0644u);
    auto auth = makeAuth();
    Reports reports(*auth);
    signIn(*auth, reports);
    ASSERT_TRUE(waitUntil([&] { return !reports.completions.isEmpty(); }));
    EXPECT_EQ(fileMode(), 0600u);
    const platform::JsonValue record = readTokenFile();
    EXPECT_FALSE(record.contains("extra"));
    EXPECT_EQ(decrypted(record, "refresh_token"), issuedOf("refresh").value(0));
}

TEST_F(FreshSignIn, OnlyTheAttemptsOwnCallbackIsExchanged)
{
    auto auth = makeAuth();
    Reports reports(*auth);
    auth->startAuth(reports.completion());
    // The port is known as soon as startAuth() returns, before the browser opens, so requests can
    // reach the listener in between.
    const quint16 port = auth->listeningPort();
    ASSERT_NE(port, 0);
    // Another program that knows the port but not the state gets nowhere.
    EXPECT_EQ(sendToListener(port, "GET /callback?state=guess&code=4%2F0Aforged HTTP/1.1\r\n\r\n"),
              GoogleAuthProtocol::NOT_FOUND_ANSWER);
    EXPECT_EQ(sendToListener(port, "GET /callback?code=4%2F0Aforged HTTP/1.1\r\n\r\n"),
              GoogleAuthProtocol::NOT_FOUND_ANSWER);
    // The user refuses, and the stand-in redirects with another state: the listener stays.
    control(R"({"deny": true})");
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_EQ(followToListener(browser.opened.first()), GoogleAuthProtocol::NOT_FOUND_ANSWER);
    control(R"({"deny": false, "other_state": true})");
    EXPECT_EQ(followToListener(browser.opened.first()), GoogleAuthProtocol::NOT_FOUND_ANSWER);
    EXPECT_TRUE(auth->isListening());
    // None of the refused callbacks, not even those with a code, may have led to a request for a
    // token.
    EXPECT_EQ(requestsTo(QStringLiteral("/token")), 0);

    control(R"({"other_state": false})");
    // The same address is followed for the third time. The two answers with a wrong state have not
    // used the attempt up, so its own callback still completes it.
    EXPECT_EQ(followToListener(browser.opened.first()), GoogleAuthProtocol::SUCCESS_ANSWER);
    ASSERT_TRUE(waitUntil([&] { return !reports.completions.isEmpty(); }));
    EXPECT_EQ(requestsTo(QStringLiteral("/token")), 1);
    EXPECT_TRUE(reports.failures.isEmpty());
}

TEST_F(FreshSignIn, StartingAgainLeavesOneListenerAndOneCompletion)
{
    auto auth = makeAuth();
    Reports first(*auth);
    auth->startAuth(first.completion());
    // Read before the second start, because listeningPort() gives the new attempt's port
    // afterwards.
    const quint16 firstPort = auth->listeningPort();
    // A separate recorder for each attempt shows which of the two was called.
    Reports second(*auth);
    auth->startAuth(second.completion());
    EXPECT_EQ(sendToListener(firstPort, "GET / HTTP/1.1\r\n\r\n"), "(no connection)") << "the first listener is closed";

    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_EQ(followToListener(browser.opened.first()), GoogleAuthProtocol::SUCCESS_ANSWER);
    ASSERT_TRUE(waitUntil([&] { return !second.completions.isEmpty(); }));
    // The browser opens about half a second after a start; 600 ms outlasts that, so a delayed
    // opening left over from the first attempt would be seen.
    settle(600);
    EXPECT_EQ(browser.opened.size(), 1) << "the first attempt's browser never opens";
    EXPECT_TRUE(first.completions.isEmpty());
    EXPECT_TRUE(first.failures.isEmpty());
}

TEST_F(FreshSignIn, CancelWithinHalfASecondOpensNothingAndFreesThePort)
{
    auto auth = makeAuth();
    Reports reports(*auth);
    auth->startAuth(reports.completion());
    const quint16 port = auth->listeningPort();
    ASSERT_NE(port, 0);
    // Cancelled before the event loop has run, so the delayed opening of the browser is still
    // pending and has to be dropped as well.
    auth->cancelAuth();
    // Checked without a wait in between: the listener must be closed by the time cancelAuth()
    // returns.
    EXPECT_FALSE(auth->isListening());
    settle(800);
    EXPECT_TRUE(browser.opened.isEmpty());
    platform::TcpListener next;
    // Listening on the same port succeeds only if the cancelled attempt's socket no longer holds
    // it.
    EXPECT_TRUE(next.listen(port)) << next.errorString().toStdString();
    EXPECT_TRUE(reports.completions.isEmpty());
    EXPECT_TRUE(reports.failures.isEmpty());
}

TEST_F(FreshSignIn, CancelAfterTheCodeStillSavesButNeitherCallsNorReports)
{
    auto auth = makeAuth();
    Reports reports(*auth);
    // The token answer is held back for a second, so the cancel below falls while the exchange is
    // under way.
    control(R"({"delay": {"/token": 1.0}})");
    EXPECT_EQ(signIn(*auth, reports), GoogleAuthProtocol::SUCCESS_ANSWER);
    auth->cancelAuth();
    // Waits for the file itself, since after a cancel neither a completion nor a failure will tell
    // when the work has ended.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(tokenFile()); }, 10000));
    settle(300);
    EXPECT_TRUE(reports.completions.isEmpty());
    EXPECT_TRUE(reports.failures.isEmpty());
    EXPECT_EQ(decrypted(readTokenFile(), "refresh_token"), issuedOf("refresh").value(0));
    // Once the code has been accepted, a cancel only silences the attempt: the tokens are still
    // kept and saved.
    EXPECT_TRUE(auth->isAuthenticated());
}

// Run under the sanitizers: attempts that start and stop while a client connects leave
// no thread, socket or late callback behind.
TEST_F(FreshSignIn, StartAndCancelInALoopWhileAClientConnects)
{
    auto auth = makeAuth();
    Reports reports(*auth);
    // Both variables are shared with the client thread, hence atomic. A port of 0 means that no
    // attempt has started yet, and the client then sends nothing.
    std::atomic<quint16> port{0};
    std::atomic<bool> stop{false};
    // The client captures locals by reference, so it must be joined before they go. Its state is a
    // guess, which means its callbacks may disturb the listener but not complete an attempt.
    std::thread client([&] {
        while (!stop)
            if (const quint16 p = port)
                sendToListener(p, "GET /callback?state=x&code=y HTTP/1.1\r\n\r\n");
    });
    for (int i = 0; i < 30; ++i) {
        auth->startAuth(reports.completion());
        port = auth->listeningPort();
        // 5 ms lets the client connect but stays far below the half second after which the browser
        // would open.
        settle(5);
        // The port variable keeps the old number after the cancel, so the client also tries a
        // listener that is closing or already closed.
        auth->cancelAuth();
    }
    // Must come before join(): the client loops until it sees the flag, and join() would otherwise
    // wait forever.
    stop = true;
    client.join();
    auth.reset();
    // The sign-in is already destroyed here. Running the loop past the browser's delay gives a
    // callback left behind its chance to show itself.
    settle(600);
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_TRUE(reports.completions.isEmpty());
    EXPECT_TRUE(reports.failures.isEmpty());
}

// The program's end cancels every background job and joins it: an attempt's worker
// stops at once, whether it waits for the browser, for a silent connection or for Google.
TEST_F(FreshSignIn, TheProgramsEndStopsTheWorkerWhereverItWaits)
{
    auto auth = makeAuth();
    Reports reports(*auth);
    auth->startAuth(reports.completion());
    const quint16 port = auth->listeningPort();
    QElapsedTimer clock;
    clock.start();
    // First wait: the worker is waiting for a callback and the browser has not opened yet. The
    // limit of 2 s below is well under the 5 s allowed here, so using up the allowance would fail
    // the test.
    EXPECT_EQ(platform::stopBackgroundWork(std::chrono::seconds(5)), 0);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(sendToListener(port, "GET / HTTP/1.1\r\n\r\n"), "(no connection)");

    // The same object starts a new attempt after the stop, so stopping the background work must
    // not prevent later jobs.
    auth->startAuth(reports.completion());
    // Second wait: a client that connects but sends no request line.
    auto silent = platform::TcpSocket::connectTo("127.0.0.1", auth->listeningPort(), 3000, nullptr);
    settle(200); // accepted, and the worker waits for its line
    clock.restart();
    EXPECT_EQ(platform::stopBackgroundWork(std::chrono::seconds(5)), 0);
    EXPECT_LT(clock.elapsed(), 2000) << "not the 10 s read time-out";
    // Closed only after the stop has been measured; closing it earlier could end the worker's read
    // and hide a missing cancel.
    silent.reset();

    // Third wait: 8 s is longer than both the 5 s allowance and the 2 s limit, so only a cancelled
    // request can end in time.
    control(R"({"delay": {"/token": 8}})");
    EXPECT_EQ(signIn(*auth, reports), GoogleAuthProtocol::SUCCESS_ANSWER);
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/token")) == 1; }));
    clock.restart();
    EXPECT_EQ(platform::stopBackgroundWork(std::chrono::seconds(5)), 0);
    EXPECT_LT(clock.elapsed(), 2000) << "the exchange under way was cancelled";
    settle(200);
    EXPECT_TRUE(reports.completions.isEmpty());
    EXPECT_TRUE(reports.failures.isEmpty());
}

TEST_F(FreshSignIn, FailuresAreReportedWithoutSecrets)
{
    // Each case expects two texts for one failure: the technical reason in the trace and the
    // advice the user reads. The checks look for parts of them, since the rest can vary, as with
    // the system's reason for a port that cannot be used.
    struct Case {
        const char* why;
        QByteArray control;
        std::function<void(GoogleAuthTest&)> prepare;
        QString reason; // in the trace
        QString said;   // in the report the user reads
        bool browserOpens;
        // True where the failure comes after a successful exchange: with the user information
        // refused or the file not written, the tokens are still held for this run.
        bool authenticated; // what survives
    };
    // Port 0 lets the system choose a free port. The listener then holds it for the whole test, so
    // the first case meets a port that is really in use.
    platform::TcpListener taken;
    ASSERT_TRUE(taken.listen(0));
    const QByteArray takenPort = QByteArray::number(taken.port());
    // The last case blocks the token folder by dropping two parts of the file's path:
    // /s/#data/f.json gives /s, and a plain file is then written as /s/#data, where the folder
    // belongs.
    const Case cases[] = {
        {"port taken", "{}", [&](GoogleAuthTest&) { qputenv("TESMORA_GOOGLE_OAUTH_PORT", takenPort); },
         QStringLiteral("The sign-in listener cannot start: "),
         QStringLiteral("on port %1: close the program that uses it, or set the environment variable "
                        "TESMORA_GOOGLE_OAUTH_PORT to another port")
             .arg(taken.port()),
         false, false},
        // A setting to mend is named where its value came from: here, the environment.
        {"client id unset", "{}", [](GoogleAuthTest&) { qputenv("TESMORA_GOOGLE_CLIENT_ID", ""); },
         QStringLiteral("TESMORA_GOOGLE_CLIENT_ID"), QStringLiteral("the environment variable TESMORA_GOOGLE_CLIENT_ID"),
         false, false},
        {"token host not https", "{}",
         [](GoogleAuthTest&) { qputenv("TESMORA_GOOGLE_TOKEN_HOST", "http://127.0.0.1:1"); },
         QStringLiteral("TESMORA_GOOGLE_TOKEN_HOST"), QStringLiteral("the environment variable TESMORA_GOOGLE_TOKEN_HOST"),
         false, false},
        {"exchange 400", R"({"fail": {"/token": 400}})", {}, QStringLiteral("Token exchange error: Http Error #400"),
         QStringLiteral("Google refused the sign-in: check the environment variables TESMORA_GOOGLE_CLIENT_ID and "
                        "TESMORA_GOOGLE_CLIENT_SECRET"),
         true, false},
        {"exchange not JSON", R"({"fail": {"/token": "nonjson"}})", {},
         QStringLiteral("Token exchange error: the answer is not a JSON object"),
         QStringLiteral("Google's answer could not be used"), true, false},
        {"user information 401", R"({"fail": {"/oauth2/v2/userinfo": 401}})", {},
         QStringLiteral("User information error: Http Error #401"),
         QStringLiteral("Google no longer accepts this sign-in: sign in again"), true, true},
        {"token folder not writable", "{}",
         [](GoogleAuthTest& t) { platform::writeFileAtomic(t.tokenFile().section('/', 0, -3) + "/#data", "a file"); },
         QStringLiteral("Token file error: "), QStringLiteral("could not be saved in the storage folder"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Gives each case a fresh fixture state, with TearDown() at the end of the loop as its
        // counterpart. The preparation follows it and comes before makeAuth(), so the sign-in
        // meets the changed environment.
        SetUp();
        control(c.control);
        if (c.prepare)
            c.prepare(*this);
        auto auth = makeAuth();
        Reports reports(*auth);
        // The recorded addresses outlive a case, so only the growth from here on belongs to this
        // one.
        const qsizetype opened = browser.opened.size();
        auth->startAuth(reports.completion());
        if (c.browserOpens) {
            ASSERT_TRUE(waitUntil([&] { return browser.opened.size() > opened; }));
            EXPECT_EQ(followToListener(browser.opened.last()), GoogleAuthProtocol::SUCCESS_ANSWER)
                << "the user sees success before the exchange";
        }
        ASSERT_TRUE(waitUntil([&] { return !reports.failures.isEmpty(); }, 10000));
        // Without a browser the wait must outlast its delay of half a second, to show that it
        // stays closed. With one, 100 ms is enough to notice a second report.
        settle(c.browserOpens ? 100 : 600);
        EXPECT_EQ(browser.opened.size(), opened + (c.browserOpens ? 1 : 0));
        ASSERT_EQ(reports.failures.size(), 1);
        EXPECT_TRUE(reports.failures.first().contains(c.said)) << reports.failures.first().toStdString();
        EXPECT_FALSE(reports.failedOffMain);
        EXPECT_TRUE(tracedContains(c.reason));
        EXPECT_TRUE(reports.completions.isEmpty());
        EXPECT_EQ(auth->isAuthenticated(), c.authenticated);
        // isFile() asks for a regular file, so the check is about a saved record and not about
        // some other entry at that path.
        EXPECT_FALSE(QFileInfo(tokenFile()).isFile());
        EXPECT_FALSE(auth->isListening());
        // The sign-in goes before the fixture's state is torn down, so it cannot use that state
        // afterwards.
        auth.reset();
        TearDown();
    }
}

TEST_F(FreshSignIn, AnAnswerWithoutRefreshTokenKeepsTheEarlierOne)
{
    auto auth = makeAuth();
    Reports reports(*auth);
    signIn(*auth, reports);
    ASSERT_TRUE(waitUntil([&] { return reports.completions.size() == 1; }));
    // Remembered before the second sign-in, which is answered without a refresh token; this is the
    // one that must survive.
    const QString earlier = issuedOf("refresh").value(0);
    const qint64 firstStamp = readTokenFile()["timestamp"].get<qint64>();

    // A later run: the token is only in the file.
    auth = makeAuth();
    Reports again(*auth);
    control(R"({"omit_refresh": true})");
    // Lets the clock move on a little between the two records; the check below still accepts equal
    // timestamps.
    settle(5);
    signIn(*auth, again);
    ASSERT_TRUE(waitUntil([&] { return again.completions.size() == 1; }));
    // Still a single refresh token issued: the second sign-in got none, so the one in the new
    // record can only have come from the old file.
    EXPECT_EQ(issuedOf("refresh"), QStringList{earlier});
    const platform::JsonValue record = readTokenFile();
    EXPECT_EQ(decrypted(record, "refresh_token"), earlier);
    EXPECT_GE(record["timestamp"].get<qint64>(), firstStamp);
    // Decrypting to the right text is not the whole proof; the kept token must also be accepted
    // for a renewal.
    EXPECT_EQ(auth->renewAccessToken().isEmpty(), false) << "the kept token still works";
}

TEST_F(FreshSignIn, WithoutAnyRefreshTokenTheSignInLastsForTheRun)
{
    // Set before the first sign-in, so there is no earlier refresh token to fall back on, neither
    // held nor in a file.
    control(R"({"omit_refresh": true})");
    auto auth = makeAuth();
    Reports reports(*auth);
    signIn(*auth, reports);
    ASSERT_TRUE(waitUntil([&] { return reports.completions.size() == 1; }));
    // A missing refresh token is not a failure for the caller: the completion arrives as usual,
    // and the trace tells that nothing was saved.
    EXPECT_TRUE(reports.failures.isEmpty());
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_FALSE(QFile::exists(tokenFile()));
    EXPECT_TRUE(tracedContains(QStringLiteral("No refresh token: the sign-in is not saved")));
}

TEST_F(FreshSignIn, WithoutAMachineIdNothingIsSavedOrLoaded)
{
    // A null machine id leaves nothing to derive a key from. The sign-in must still succeed, but
    // only in memory.
    auto auth = makeAuth(QString());
    Reports reports(*auth);
    signIn(*auth, reports);
    ASSERT_TRUE(waitUntil([&] { return reports.completions.size() == 1; }));
    EXPECT_TRUE(reports.failures.isEmpty());
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_FALSE(QFile::exists(tokenFile()));

    // A file from elsewhere is not read either: there is no key, and never a built-in one.
    auto withKey = makeAuth();
    Reports saved(*withKey);
    signIn(*withKey, saved);
    ASSERT_TRUE(waitUntil([&] { return saved.completions.size() == 1; }));
    // The file must exist before the last check; otherwise a null result could simply mean that
    // there was nothing to read, and not that the key was lacking.
    ASSERT_TRUE(QFile::exists(tokenFile()));
    EXPECT_TRUE(makeAuth(QString())->loadRefreshToken().isNull());
}

// The connection view looks for a saved sign-in each time it opens: finding none must not
// take the run's sign-in away, which Drive renews its access token with.
TEST_F(FreshSignIn, LookingForASavedSignInKeepsTheOneHeldForTheRun)
{
    // Without a machine id nothing is written, so the refresh token exists only in this object and
    // a lookup that cleared it could not be made good from a file.
    auto auth = makeAuth(QString());
    Reports reports(*auth);
    signIn(*auth, reports);
    ASSERT_TRUE(waitUntil([&] { return reports.completions.size() == 1; }));
    ASSERT_TRUE(auth->isAuthenticated());

    EXPECT_TRUE(auth->checkIfSavedAuthExists().isNull()) << "nothing was saved";
    const QString renewed = auth->renewAccessToken();
    EXPECT_FALSE(renewed.isEmpty()) << "the refresh token held was lost";
    EXPECT_EQ(auth->accessToken(), renewed);
    // One access token from the sign-in and one from the renewal: the lookup in between asked for
    // none.
    EXPECT_EQ(issuedOf("access").size(), 2);
}

