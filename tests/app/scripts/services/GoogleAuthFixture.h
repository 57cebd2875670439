#pragma once
// What the sign-in tests share: the Google stand-in, the settings that point at it, a
// browser that follows the authorisation address to the loopback listener, and a record
// of what a GoogleAuth reported.

#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "platform/HttpRequest.h"
#include "platform/Json.h"
#include "platform/TcpSocket.h"
#include "platform/Trace.h"
#include "scripts/services/GoogleAuth.h"
#include "scripts/utils/Encryptions.h"
#include "support/Browser.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

namespace google_auth_test {

using tesmora::GoogleAuth;

// The stand-in's client (tests/fakes/routes/google.py) and its user.
inline const QByteArray kClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
inline const QByteArray kClientSecret = "TESTSEC-abcdefghijklmnopqrstuvwxyz01";
inline const QString kMachine = QStringLiteral("0f3c9a17d2e84b6c9a51e0b7c3d2f4a8");
inline const QString kUserName = QStringLiteral("Zoë Šarić");
inline const QString kUserEmail = QStringLiteral("zoe.saric@example.org");
inline const QString kUserId = QStringLiteral("108234567890123456789");

// Traces come from the workers too.
inline std::mutex traceMutex;
inline QStringList tracedLines;

inline void collect(const QString& line)
{
    std::lock_guard lock(traceMutex);
    tracedLines << line;
}

inline QStringList traced()
{
    std::lock_guard lock(traceMutex);
    return tracedLines;
}

inline void clearTraced()
{
    std::lock_guard lock(traceMutex);
    tracedLines.clear();
}

inline bool tracedContains(const QString& text)
{
    const QStringList lines = traced();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
}

// The browser's part, for tests beyond the sign-in's own: follows the authorisation
// address to the Google stand-in and sends its redirect, as it came (the code is
// percent-encoded in it), to the loopback listener. The listener's answer, or the reason
// there was none.
inline QByteArray followAuthorisation(const QUrl& authorisation)
{
    platform::HttpRequest page(authorisation.toString(QUrl::FullyEncoded));
    const platform::HttpResponse& reply = page.send();
    if (reply.status != 302)
        return "(no redirect: " + reply.errorMessage.toUtf8() + ")";
    const QByteArray location = reply.header("Location");
    const QUrl redirect(QString::fromUtf8(location));
    const QByteArray target = location.mid(location.indexOf('/', location.indexOf("//") + 2));
    QByteArray answer;
    try {
        auto socket = platform::TcpSocket::connectTo("127.0.0.1", quint16(redirect.port()), 3000, nullptr);
        socket->writeAll("GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n", 3000);
        char buffer[4096];
        for (qsizetype n; (n = socket->readSome(buffer, sizeof buffer, 5000)) > 0;)
            answer.append(buffer, n);
    } catch (const platform::TcpSocket::Error&) {
        return "(no connection)";
    }
    return answer;
}

// Points the sign-in's settings at the stand-in server (authorisation, token and API on its
// https listener), with the stand-in's client, and lets the listener take a free port.
inline void pointAtStandIn(const testing_support::FakeServer& server)
{
    const QByteArray host = server.url(QString(), QStringLiteral("https")).toUtf8();
    qputenv("TESMORA_GOOGLE_AUTH_HOST", host);
    qputenv("TESMORA_GOOGLE_TOKEN_HOST", host);
    qputenv("TESMORA_GOOGLE_API_HOST", host);
    qputenv("TESMORA_GOOGLE_CLIENT_ID", kClientId);
    qputenv("TESMORA_GOOGLE_CLIENT_SECRET", kClientSecret);
    qputenv("TESMORA_GOOGLE_OAUTH_PORT", "0");
}

// Signs auth in as a person would: the sign-in opens the browser, which follows the
// authorisation to the stand-in and on to the loopback listener. Fails the test otherwise.
inline void signInThroughTheBrowser(GoogleAuth& auth, int timeoutMs = 5000)
{
    testing_support::Browser browser;
    bool done = false;
    auth.startAuth([&](const QString&) { done = true; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return !browser.opened.isEmpty(); }, timeoutMs));
    const QByteArray answer = followAuthorisation(browser.opened.last());
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    ASSERT_TRUE(testing_support::waitUntil([&] { return done; }, timeoutMs));
}

// What one GoogleAuth reported: completions (and on which thread), failures, connecting events.
struct Reports {
    QStringList completions;
    bool completedOffMain = false;
    QStringList failures;
    bool failedOffMain = false;
    int connecting = 0;

    explicit Reports(GoogleAuth& auth)
    {
        auth.addEventListener(GoogleAuth::EVENT_AUTH_FAILED, [this](kit::Event& e) {
            failures << e.as<kit::ErrorEvent>()->text();
            failedOffMain |= QThread::currentThread() != QCoreApplication::instance()->thread();
        });
        auth.addEventListener(GoogleAuth::EVENT_AUTH_CONNECTING, [this](kit::Event&) { ++connecting; });
    }
    GoogleAuth::Completion completion()
    {
        return [this](const QString& token) {
            completions << token;
            completedOffMain |= QThread::currentThread() != QCoreApplication::instance()->thread();
        };
    }
};

class GoogleAuthTest : public ::testing::Test {
public:
    QString tokenFile() const { return storage + QLatin1Char('/') + GoogleAuth::TOKEN_FILE; }

protected:
    static inline testing_support::FakeServer* server = nullptr;

    static void SetUpTestSuite()
    {
        testing_support::startForSuite(server, {QStringLiteral("https")}, {QStringLiteral("google")});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }

    void SetUp() override
    {
        pointAtStandIn(*server);
        post(QStringLiteral("/__google/reset"), "{}");
        baseline = server->requests().size();
        storage = testing_support::makeTempDir(QStringLiteral("storage"));
        clearTraced();
        platform::setTraceSink(collect);
    }

    void TearDown() override
    {
        platform::setTraceSink(nullptr);
        // Nothing the stand-in handed out, and no client secret, ever reached a trace.
        const platform::JsonValue all = issued();
        QStringList secrets = {QString::fromLatin1(kClientSecret), QString::fromLatin1(kClientId)};
        secrets << statesSeen;
        for (const char* kind : {"codes", "access", "refresh"})
            for (const auto& value : all[kind])
                secrets << QString::fromStdString(value.get<std::string>());
        // A code reaches the listener percent-encoded.
        for (const auto& value : all["codes"])
            secrets << QString::fromLatin1(QByteArray::fromStdString(value.get<std::string>()).toPercentEncoding());
        for (const auto& request : server->requests())
            if (request.path == QLatin1String("/token"))
                for (const QByteArray& pair : request.body.split('&'))
                    if (pair.startsWith("code_verifier="))
                        secrets << QString::fromLatin1(pair.mid(14));
        for (const QString& line : traced())
            for (const QString& secret : std::as_const(secrets))
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }

    std::unique_ptr<GoogleAuth> makeAuth(std::optional<QString> machine = kMachine)
    {
        return std::make_unique<GoogleAuth>(GoogleAuth::Options{std::move(machine), storage});
    }
    static platform::JsonValue post(const QString& path, const QByteArray& json)
    {
        platform::HttpRequest request(server->url(path, QStringLiteral("https")));
        request.addHeader("Content-Type", "application/json");
        request.setBody(json);
        return platform::parseJson(request.send().body);
    }
    static void control(const QByteArray& json) { post(QStringLiteral("/__google/control"), json); }
    static platform::JsonValue issued()
    {
        platform::HttpRequest request(server->url(QStringLiteral("/__google/issued"), QStringLiteral("https")));
        return platform::parseJson(request.send().body);
    }
    static QStringList issuedOf(const char* kind)
    {
        QStringList out;
        const platform::JsonValue all = issued();
        for (const auto& value : all[kind])
            out << QString::fromStdString(value.get<std::string>());
        return out;
    }
    // Requests to path since the test began.
    int requestsTo(const QString& path) const
    {
        const auto all = server->requests();
        return int(std::count_if(all.begin() + qsizetype(std::min(baseline, all.size())), all.end(),
                                 [&](const auto& r) { return r.path == path; }));
    }

    // The browser's part: follows the authorisation address to the stand-in and sends its
    // redirect to the loopback listener as a browser would. Returns the listener's answer.
    QByteArray followToListener(const QUrl& authorisation)
    {
        const QUrlQuery query(authorisation);
        statesSeen << query.queryItemValue(QStringLiteral("state"));
        platform::HttpRequest request(authorisation.toString(QUrl::FullyEncoded));
        const platform::HttpResponse& reply = request.send();
        EXPECT_EQ(reply.status, 302) << reply.text().toStdString();
        const QByteArray location = reply.header("Location");
        const QUrl redirect(QString::fromUtf8(location));
        const qsizetype pathAt = location.indexOf('/', location.indexOf("//") + 2);
        return sendToListener(quint16(redirect.port()), "GET " + location.mid(pathAt) + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    }

    static QByteArray sendToListener(quint16 port, const QByteArray& request)
    {
        QByteArray answer;
        try {
            auto socket = platform::TcpSocket::connectTo("127.0.0.1", port, 3000, nullptr);
            socket->writeAll(request, 3000);
            char buffer[4096];
            for (qsizetype n; (n = socket->readSome(buffer, sizeof buffer, 5000)) > 0;)
                answer.append(buffer, n);
        } catch (const platform::TcpSocket::Error&) {
            return "(no connection)";
        }
        return answer;
    }

    platform::JsonValue readTokenFile() const { return platform::parseJson(platform::readFile(tokenFile())); }
    QString decrypted(const platform::JsonValue& record, const char* key) const
    {
        return tesmora::Encryptions::decryptString(kMachine, QString::fromStdString(record[key].get<std::string>()));
    }
    unsigned fileMode() const
    {
        struct stat st {};
        ::stat(QFile::encodeName(tokenFile()).constData(), &st);
        return st.st_mode & 07777;
    }

    QString storage;
    QStringList statesSeen;
    size_t baseline = 0;
};

} // namespace google_auth_test
