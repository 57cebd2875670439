// Google's token and user-information answers on arbitrary bytes, through the sign-in's
// own steps against a local server that gives the input as every answer: the code's
// exchange, the user's information, the token file written and read back, the renewal.
// The first byte says whether a refresh token is held from before. Checks, besides the
// sanitizers' own:
// - a step succeeds exactly when the answer is a JSON object with the texts it needs, and
//   then holds what the answer gave (an answer without a refresh token keeps the one held);
// - a failure names its step and a fixed reason, never anything of the answer, and is
//   Damaged (an answer arrived but cannot be used);
// - what is saved (mode 0600) reads back, decrypted, as the refresh token held.
#include "LocalReplyServer.h"
#include "ScratchFolder.h"
#include "platform/Background.h"
#include "platform/Json.h"
#include "platform/Trace.h"
#include "scripts/services/GoogleAuthSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

using namespace tesmora;

namespace {

const QString kHeldRefresh = QStringLiteral("held-refresh-token-0123");
const QString kMachine = QStringLiteral("3f2a9c0d5e7b41a8b6c4d2e0f1a3b5c7");

[[noreturn]] void fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_google_answer: %s %s\n", what, qPrintable(detail));
    std::abort();
}

struct Fixture {
    fuzz_support::LocalReplyServer server;
    fuzz_support::ScratchFolder folder;
    GoogleClient client;
    QString tokenFile;
    Fixture()
    {
        client = {QStringLiteral("client-id.apps"), QStringLiteral("client-secret-xyz"), server.origin(),
                  server.origin(), server.origin()};
        QDir().mkpath(folder.path() + QStringLiteral("/#data"));
        tokenFile = folder.path() + QStringLiteral("/#data/user_tokens.json");
    }
};

// The member as the sign-in reads it: a string as it is, a number in its JSON form.
QString memberText(const platform::JsonValue& object, const char* name)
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

// The trace lines of the step being tried.
QStringList& traced()
{
    static QStringList lines;
    return lines;
}

// A failure says the one plain sentence for an answer that cannot be used, and the trace
// names its step and one of the fixed reasons: nothing of the answer (which holds tokens)
// reaches either. A reply of status 200 that cannot be used is Damaged.
void checkFailure(const platform::Failure& failure, const QString& step)
{
    if (failure.kind != platform::FailureKind::Damaged)
        fail("a readable reply's failure is not Damaged:", failure.sentence);
    if (failure.sentence != signInFailureWords().sentenceFor(platform::FailureKind::Damaged))
        fail("a failure with another sentence than the one for an unusable answer:", failure.sentence);
    for (const QString& line : traced())
        for (const char* reason : {"the answer is not a JSON object", "the answer holds no access token"})
            if (line.endsWith(step + QLatin1String(reason)))
                return;
    fail("a failure traced without its step's own reason:", traced().join(u'|'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // No settings of this machine (timeouts, reply limits) take part.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    platform::setTraceSink([](const QString& line) { traced() << line; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture* fixture = new Fixture;
    if (size < 1)
        return 0;
    const bool held = data[0] & 1;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    fixture->server.setReply(200, body);
    QFile::remove(fixture->tokenFile);

    std::optional<platform::JsonValue> object;
    try {
        platform::JsonValue parsed = platform::parseJson(body);
        if (parsed.is_object())
            object = std::move(parsed);
    } catch (const platform::JsonError&) {
    }
    const QString access = object ? memberText(*object, "access_token") : QString();
    const QString refresh = object ? memberText(*object, "refresh_token") : QString();

    GoogleAuthSession session(kMachine, fixture->tokenFile);
    if (held)
        session.refreshToken = kHeldRefresh;
    const QString expectedRefresh = !refresh.isEmpty() ? refresh : held ? kHeldRefresh : QString();
    const platform::CancelToken token;
    traced().clear();
    const platform::Outcome<QString> got = session.exchangeCodeForToken(
        fixture->client, QStringLiteral("4/code"), QStringLiteral("http://localhost:1/callback"),
        QStringLiteral("verifier"), token);
    if (got.ok()) {
        if (access.isEmpty())
            fail("an exchange without an access token succeeded");
        if (got.value() != access || session.accessToken != access || session.refreshToken != expectedRefresh)
            fail("the exchange holds other tokens than the answer gave");
        if (session.userOAuthInfo.has_value() == expectedRefresh.isEmpty())
            fail("a record without a refresh token, or none with one");
    } else {
        checkFailure(got.failure(), QStringLiteral("Token exchange error: "));
        if (!access.isEmpty())
            fail("an exchange with an access token failed:", got.failure().sentence);
        if (!session.accessToken.isEmpty() || session.refreshToken != (held ? kHeldRefresh : QString()))
            fail("a failed exchange changed the tokens held");
    }

    traced().clear();
    const platform::Done fetched = session.fetchUserInfo(fixture->client, QStringLiteral("access"), token);
    if (fetched.ok()) {
        if (!object)
            fail("user information from an answer that is no object");
        const auto& user = session.userRedableInfo;
        if (!user || user->userName != memberText(*object, "name") || user->userEmail != memberText(*object, "email") ||
            user->userID != memberText(*object, "id"))
            fail("the user is not the one the answer named");
    } else {
        checkFailure(fetched.failure(), QStringLiteral("User information error: "));
        if (object)
            fail("user information from an object failed:", fetched.failure().sentence);
    }

    if (const platform::Done saved = session.persist(); !saved.ok())
        fail("the token file was not written:", saved.failure().sentence);
    if (session.userOAuthInfo) {
        struct stat info{};
        if (::stat(QFile::encodeName(fixture->tokenFile).constData(), &info) != 0 || (info.st_mode & 0777) != 0600)
            fail("the token file is missing or readable by others");
        GoogleAuthSession reader(kMachine, fixture->tokenFile);
        if (reader.loadRefreshToken() != session.refreshToken)
            fail("the saved refresh token does not read back");
    } else if (QFile::exists(fixture->tokenFile)) {
        fail("a token file without a record");
    }

    traced().clear();
    const platform::Outcome<QString> renewed = session.refreshAccessToken(fixture->client, kHeldRefresh, token);
    if (renewed.ok()) {
        if (access.isEmpty() || renewed.value() != access || session.accessToken != access)
            fail("the renewal holds another token than the answer gave");
    } else {
        checkFailure(renewed.failure(), QStringLiteral("Refresh token error: "));
        if (!access.isEmpty())
            fail("a renewal with an access token failed:", renewed.failure().sentence);
    }
    platform::forgetSecrets();
    return 0;
}
