// The sign-in's synchronous steps against the Google stand-in: what kind of failure each
// answer gives, so that a caller knows whether to sign in again, retry or report the disk.
#include "GoogleAuthFixture.h"

#include "platform/Background.h"
#include "scripts/services/GoogleAuthSession.h"

#include <QDir>

using namespace google_auth_test;
using platform::FailureKind;
using tesmora::GoogleAuthSession;
using tesmora::GoogleClient;

namespace {

// Each test here builds its own session over tokenFile() and calls one step at a time. The calls
// block and hand back a result, so no test needs a browser, a listener or a wait on the event
// loop.
class SignInSteps : public GoogleAuthTest {
protected:
    // Settings are read anew on each call. A missing setting fails the expectation and then yields
    // a default client, so the empty optional is not dereferenced; ASSERT_TRUE could not stand
    // here, because it returns without a value.
    GoogleClient client() const
    {
        QString error;
        const auto found = GoogleClient::fromSettings(&error);
        EXPECT_TRUE(found) << error.toStdString();
        return found.value_or(GoogleClient{});
    }
};

} // namespace

TEST_F(SignInSteps, EachAnswerGivesItsKindAndTheTraceNamesTheStep)
{
    // Picks the call that the switch below makes, so one table can hold all three steps and the
    // same checks follow each of them.
    enum class Step { Exchange, Refresh, User };
    struct Case {
        const char* why;
        QByteArray control;
        Step step;
        FailureKind kind;
        QString sentence;
    } cases[] = {
        {"a used or unknown code: invalid_grant", "{}", Step::Exchange, FailureKind::Unauthorised,
         "Token exchange error: Http Error #400"},
        {"a revoked refresh token: invalid_grant", "{}", Step::Refresh, FailureKind::Unauthorised,
         "Refresh token error: Http Error #400"},
        {"another 400 is no refusal of the grant", R"({"fail": {"/token": 400}})", Step::Refresh,
         FailureKind::Unexpected, "Refresh token error: Http Error #400"},
        {"an access token the service does not know", "{}", Step::User, FailureKind::Unauthorised,
         "User information error: Http Error #401"},
        {"the service broke", R"({"fail": {"/oauth2/v2/userinfo": 500}})", Step::User, FailureKind::Transport,
         "User information error: Http Error #500"},
        {"a token answer that is not JSON", R"({"fail": {"/token": "nonjson"}})", Step::Refresh, FailureKind::Damaged,
         "Refresh token error: the answer is not a JSON object"},
        {"an exchange answer that is not JSON", R"({"fail": {"/token": "nonjson"}})", Step::Exchange,
         FailureKind::Damaged, "Token exchange error: the answer is not a JSON object"},
        {"a user answer that is not JSON", R"({"fail": {"/oauth2/v2/userinfo": "nonjson"}})", Step::User,
         FailureKind::Damaged, "User information error: the answer is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        control(c.control);
        // A new session for each case: the empty access token and user information checked below
        // then speak for this step alone.
        GoogleAuthSession session(kMachine, tokenFile());
        const platform::CancelToken token;
        platform::Failure failure;
        switch (c.step) {
        // The braces give each case its own "got". Without them a jump to a later label would
        // cross its initialisation, which C++ does not allow.
        case Step::Exchange: {
            const auto got = session.exchangeCodeForToken(client(), "4%2Funknown", "http://localhost:1/callback",
                                                          QString(43, QLatin1Char('v')), token);
            ASSERT_FALSE(got.ok());
            failure = got.failure();
            break;
        }
        case Step::Refresh: {
            const auto got = session.refreshAccessToken(client(), "1//revoked-or-unknown", token);
            ASSERT_FALSE(got.ok());
            failure = got.failure();
            break;
        }
        case Step::User: {
            const auto got = session.fetchUserInfo(client(), "ya29.unknown", token);
            ASSERT_FALSE(got.ok());
            failure = got.failure();
            break;
        }
        }
        // Names are compared instead of enumerators so that a mismatch prints readable words;
        // EXPECT_STREQ compares the characters, not the pointers.
        EXPECT_STREQ(platform::failureKindName(failure.kind), platform::failureKindName(c.kind));
        // The person's sentence follows from the kind alone, while the trace keeps the step and
        // status. A 500 from the user information is told in the Transport words but traced as
        // "User information error: Http Error #500".
        EXPECT_EQ(failure.sentence, tesmora::signInFailureWords().sentenceFor(c.kind)) << "the person's words";
        EXPECT_TRUE(tracedContains(c.sentence)) << "the step and the client's error go to the trace";
        EXPECT_TRUE(session.accessToken.isNull()) << "a failed step holds nothing";
        EXPECT_FALSE(session.userRedableInfo);
        // Takes the failure back with an empty table, so that it does not answer a later case that
        // asks for something else.
        control(R"({"fail": {}})");
    }
}

// A wrong client secret is answered 401 invalid_client: not this sign-in refused (signing
// in again fails the same way) but the installation's client, whose settings the person
// must fix, and which the sentence names where they are set (here, the environment).
TEST_F(SignInSteps, AClientRefusedNamesTheClientSettingsNotSigningInAgain)
{
    // A copy with only the secret changed: the client id and the settings in the environment stay
    // valid, so the refusal can come from nothing but the secret.
    GoogleClient wrong = client();
    wrong.secret = QStringLiteral("not-the-secret-of-this-client");
    const platform::CancelToken token;
    GoogleAuthSession session(kMachine, tokenFile());
    // Both steps that go to /token are tried. The code and the refresh token are unknown as well,
    // which gives 400 with the right client; the 401 therefore shows that the client is judged
    // before the grant.
    const platform::Failure failures[] = {
        session.exchangeCodeForToken(wrong, "4%2Funknown", "http://localhost:1/callback", QString(43, QLatin1Char('v')),
                                     token)
            .failure(),
        session.refreshAccessToken(wrong, "1//revoked-or-unknown", token).failure(),
    };
    for (const platform::Failure& failure : failures) {
        EXPECT_EQ(failure.status, 401);
        // The status alone does not decide the kind: a 401 from the user information is
        // Unauthorised in the test above, while a 401 from /token must not be.
        EXPECT_STRNE(platform::failureKindName(failure.kind), platform::failureKindName(FailureKind::Unauthorised))
            << "not a sign-in to drop and start again";
        EXPECT_EQ(failure.sentence,
                  QStringLiteral("Google refused the sign-in: check the environment variables TESMORA_GOOGLE_CLIENT_ID "
                                 "and TESMORA_GOOGLE_CLIENT_SECRET, then sign in again"));
    }
}

// The token is cancelled before the calls, and each step has to notice that before it opens a
// request.
TEST_F(SignInSteps, ACancelledTokenSendsNothing)
{
    GoogleAuthSession session(kMachine, tokenFile());
    const platform::CancelToken token;
    // cancel() is a const method, so even a token declared const can be cancelled.
    token.cancel();
    EXPECT_TRUE(session.refreshAccessToken(client(), "1//x", token).is(FailureKind::Cancelled));
    EXPECT_TRUE(session.fetchUserInfo(client(), "ya29.x", token).is(FailureKind::Cancelled));
    EXPECT_TRUE(session.exchangeCodeForToken(client(), "4/x", "http://localhost:1/callback", "v", token)
                    .is(FailureKind::Cancelled));
    // Counts cannot be negative, so a sum of 0 means 0 for both paths: the steps did not send a
    // request and then drop its answer.
    EXPECT_EQ(requestsTo("/token") + requestsTo("/oauth2/v2/userinfo"), 0);
}

TEST_F(SignInSteps, AnUnwritableTokenFileIsADiskFailureAndLeavesNothingBehind)
{
    // A file where the token file's folder belongs: nothing can be written under it.
    const QString blocker = storage + QStringLiteral("/blocked");
    platform::writeFileAtomic(blocker, "a file");
    GoogleAuthSession session(kMachine, blocker + QStringLiteral("/user_tokens.json"));
    // The record is filled in by hand so that persist() can be tried without a sign-in before it.
    // The value only has to be present; it is no real ciphertext.
    session.userOAuthInfo = platform::JsonValue::object();
    (*session.userOAuthInfo)["refresh_token"] = "encrypted";
    const platform::Done saved = session.persist();
    ASSERT_FALSE(saved.ok());
    EXPECT_STREQ(platform::failureKindName(saved.failure().kind), platform::failureKindName(FailureKind::Disk));
    EXPECT_EQ(saved.failure().sentence, tesmora::signInFailureWords().disk);
    EXPECT_TRUE(tracedContains(QStringLiteral("Token file error: ")));
    EXPECT_EQ(platform::readFile(blocker), "a file");
    // Hidden entries are listed too, so a temporary file with a leading dot would also show up.
    // Only the blocking file may remain, with its content unchanged.
    EXPECT_EQ(QDir(storage).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"blocked"});
}
