/*
 * Pins down the static helpers of the Google sign-in protocol by comparing their results with
 * literal text. One group reads a request line: it takes out the code and the state, and cuts the
 * query before the line is traced. Another builds what goes to Google: the redirect address, the
 * sign-in address, the two form bodies and the nonces. Most tests walk a table of cases and share
 * only the constants below. The service address test also works through the process environment
 * and removes its variable again.
 */
#include "scripts/services/GoogleAuthProtocol.h"

#include "platform/Crypto.h"

#include <QSet>
#include <gtest/gtest.h>

using tesmora::GoogleAuthProtocol;

namespace {

// Every character here passes urlEncode unchanged, so the expected texts below can append it raw.
const QString kClient = QStringLiteral("123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com");
const QString kScope = QStringLiteral("https://www.googleapis.com/auth/drive.file");
// RFC 7636 appendix B: a verifier and its S256 challenge.
const QString kVerifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
// 43 characters: the 32 bytes of a SHA-256 digest in Base64url without padding.
const QString kChallenge = QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

} // namespace

TEST(GoogleAuthProtocol, ExtractsTheCodeAndTheState)
{
    const struct {
        const char* line;
        // An empty string means the parameter is there without a value, nullopt that it is not
        // there. QString's == takes null and empty as equal, so only the optional keeps the two
        // apart.
        std::optional<QString> code;
        std::optional<QString> state;
    } cases[] = {
        {"GET /callback?state=s1&code=4%2F0Axy&scope=a HTTP/1.1", QStringLiteral("4%2F0Axy"), QStringLiteral("s1")},
        // the first parameter named exactly "code"; "codex" and "xcode" are other names
        {"GET /callback?codex=1&xcode=2&code=3&code=4 HTTP/1.1", QStringLiteral("3"), std::nullopt},
        {"GET /callback?state=a&state=b&code=c HTTP/1.1", QStringLiteral("c"), QStringLiteral("a")},
        // an empty code is a code; "code" without "=" is not
        {"GET /callback?code=&state=s HTTP/1.1", QStringLiteral(""), QStringLiteral("s")},
        {"GET /callback?code&state= HTTP/1.1", std::nullopt, QStringLiteral("")},
        // without the protocol the query runs to the end of the line
        {"GET /callback?code=abc", QStringLiteral("abc"), std::nullopt},
        // the query ends at the first blank
        {"GET /callback?code=abc HTTP/1.1 code=zzz", QStringLiteral("abc"), std::nullopt},
        {"GET /callback?error=access_denied&state=s HTTP/1.1", std::nullopt, QStringLiteral("s")},
        {"POST /callback?code=abc HTTP/1.1", std::nullopt, std::nullopt},
        {"GET /favicon.ico HTTP/1.1", std::nullopt, std::nullopt},
        {"GET /callbackx?code=abc HTTP/1.1", std::nullopt, std::nullopt},
        {"GET /callback HTTP/1.1", std::nullopt, std::nullopt},
        {"get /callback?code=abc HTTP/1.1", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(GoogleAuthProtocol::extractCodeFromRequest(line), c.code) << c.line;
        EXPECT_EQ(GoogleAuthProtocol::queryParameter(line, QStringLiteral("state")), c.state) << c.line;
    }
}

TEST(GoogleAuthProtocol, TracedLineHasNoQuery)
{
    // The path and the protocol stay for the trace. In the last row the escape byte 0x1b comes out
    // as "?", so a request cannot send control sequences to a terminal that shows the trace.
    const struct {
        const char* line;
        const char* traced;
    } cases[] = {
        {"GET /callback?state=s&code=4%2F0A HTTP/1.1", "GET /callback HTTP/1.1"},
        {"GET /callback?code=secret", "GET /callback"},
        {"GET /favicon.ico HTTP/1.1", "GET /favicon.ico HTTP/1.1"},
        {"GET /\x1b[31mred HTTP/1.1", "GET /?[31mred HTTP/1.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoogleAuthProtocol::withoutQuery(QString::fromLatin1(c.line)), QString::fromLatin1(c.traced));
}

TEST(GoogleAuthProtocol, AddressAndBodiesAreExact)
{
    // The same redirect goes into authUrl and exchangeBody below: OAuth wants the exchange to
    // repeat the redirect address of the sign-in request.
    const QString redirect = GoogleAuthProtocol::redirectUri(8080);
    EXPECT_EQ(redirect, QStringLiteral("http://localhost:8080/callback"));
    EXPECT_EQ(GoogleAuthProtocol::codeChallenge(kVerifier), kChallenge);

    // The verifier is passed in, but only its challenge shows in the address; the verifier itself
    // first travels in the exchange body. The openid, profile and email scopes are added to the
    // caller's scope.
    EXPECT_EQ(GoogleAuthProtocol::authUrl(QStringLiteral("https://accounts.google.com"), kClient, kScope, redirect,
                                          QStringLiteral("st4te"), kVerifier),
              QStringLiteral("https://accounts.google.com/o/oauth2/auth?client_id=") + kClient +
                  QStringLiteral("&redirect_uri=http%3A%2F%2Flocalhost%3A8080%2Fcallback"
                                 "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file%20openid%20profile%20email"
                                 "&response_type=code&access_type=offline&prompt=consent&state=st4te"
                                 "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
                                 "&code_challenge_method=S256"));

    // The code goes in as received, still percent-encoded.
    EXPECT_EQ(GoogleAuthProtocol::exchangeBody(kClient, QStringLiteral("TESTSEC-xyz"), QStringLiteral("4%2F0Axy"),
                                               redirect, kVerifier),
              "client_id=" + kClient.toUtf8() +
                  "&client_secret=TESTSEC-xyz&code=4%2F0Axy&grant_type=authorization_code"
                  "&redirect_uri=http%3A%2F%2Flocalhost%3A8080%2Fcallback"
                  "&code_verifier=dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    // The refresh token goes in as held: its slashes stay, while those of the redirect address
    // above are encoded.
    EXPECT_EQ(GoogleAuthProtocol::refreshBody(kClient, QStringLiteral("TESTSEC-xyz"), QStringLiteral("1//0gRT")),
              "client_id=" + kClient.toUtf8() + "&client_secret=TESTSEC-xyz&refresh_token=1//0gRT&grant_type=refresh_token");
}

TEST(GoogleAuthProtocol, UrlEncodingKeepsOnlyItsOwnCharacters)
{
    // Encoding works on UTF-8 bytes with upper-case hex: "é" is C3 A9 and gives %C3%A9. A blank
    // becomes %20, not "+", and "~" is encoded too.
    const struct {
        QString text;
        const char* encoded;
    } cases[] = {
        {QStringLiteral("AZaz09-_.!*'()"), "AZaz09-_.!*'()"},
        {QStringLiteral("~ /:?&=+%#"), "%7E%20%2F%3A%3F%26%3D%2B%25%23"},
        {QStringLiteral("é✓"), "%C3%A9%E2%9C%93"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoogleAuthProtocol::urlEncode(c.text), QString::fromLatin1(c.encoded));
}

TEST(GoogleAuthProtocol, NoncesAreFreshAndUrlSafe)
{
    QSet<QString> seen;
    for (int i = 0; i < 32; ++i) {
        const QString nonce = GoogleAuthProtocol::newNonce();
        // 43 is also the shortest length RFC 7636 allows for a code verifier.
        EXPECT_EQ(nonce.size(), 43);
        EXPECT_EQ(GoogleAuthProtocol::urlEncode(nonce), nonce) << "travels unencoded";
        seen.insert(nonce);
    }
    // The set drops duplicates, so 32 entries mean that no nonce came twice.
    EXPECT_EQ(seen.size(), 32);
}

TEST(GoogleAuthProtocol, ServiceAddressesMustBeHttps)
{
    // The key in upper case after "TESMORA_" names the variable that overrides the address.
    const QString key = QStringLiteral("google_token_host");
    const struct {
        const char* value;
        std::optional<QString> host;
    } cases[] = {
        {"https://oauth2.googleapis.com", QStringLiteral("https://oauth2.googleapis.com")},
        {"https://localhost:4443/", QStringLiteral("https://localhost:4443")},
        {"http://oauth2.googleapis.com", std::nullopt},
        {"oauth2.googleapis.com", std::nullopt},
        {"https://", std::nullopt},
        {"https://host/path", std::nullopt},
        {"https://user@host", std::nullopt},
    };
    for (const auto& c : cases) {
        qputenv("TESMORA_GOOGLE_TOKEN_HOST", c.value);
        QString error;
        // A refused override gives nullopt and a reason, never the fallback, so a mistyped address
        // cannot go unnoticed. A single slash at the end is dropped.
        EXPECT_EQ(GoogleAuthProtocol::host(key, QStringLiteral("https://fallback"), &error), c.host) << c.value;
        EXPECT_EQ(error.isEmpty(), c.host.has_value()) << c.value;
    }
    // Without the variable the default passed in is returned. The error pointer may be null.
    qunsetenv("TESMORA_GOOGLE_TOKEN_HOST");
    EXPECT_EQ(GoogleAuthProtocol::host(key, GoogleAuthProtocol::DEFAULT_TOKEN_HOST, nullptr),
              QStringLiteral("https://oauth2.googleapis.com"));
}

TEST(GoogleAuthProtocol, ListenerAnswersAreByteExact)
{
    EXPECT_EQ(GoogleAuthProtocol::SUCCESS_ANSWER.size(), 281);
    // The body starts after the blank line: 281 bytes in all less 203 of body leave 78 for the
    // head.
    const qsizetype body = GoogleAuthProtocol::SUCCESS_ANSWER.indexOf("\r\n\r\n") + 4;
    EXPECT_EQ(GoogleAuthProtocol::SUCCESS_ANSWER.size() - body, 203);
    EXPECT_TRUE(GoogleAuthProtocol::SUCCESS_ANSWER.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; "
                                                              "charset=UTF-8\r\nConnection: close\r\n\r\n<!DOCTYPE"));
    // With no length given, the end of the connection marks the end of the body, which is why the
    // head says "Connection: close".
    EXPECT_FALSE(GoogleAuthProtocol::SUCCESS_ANSWER.contains("Content-Length"));
    EXPECT_EQ(GoogleAuthProtocol::NOT_FOUND_ANSWER, QByteArray("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n"));
}
