// TLS session resumption, seen from the Python/OpenSSL stand-in: which connections resume,
// and that a kept session never stands in for a certificate check it was not made with.
#include "platform/Background.h"
#include "platform/HttpRequest.h"
#include "platform/HttpTlsStream.h"
#include "platform/Json.h"
#include "support/FakeServer.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

using namespace platform;
using testing_support::FakeServer;

namespace {

class HttpTlsStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new FakeServer({"https"});
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        server->trustTestCa();
        HttpTlsStream::forgetSessions();
    }
    void TearDown() override { server->trustTestCa(); }

    // Whether the stand-in saw the connection of this request resume; nullopt when it failed.
    static std::optional<bool> resumed(const QString& base)
    {
        HttpRequest request(base + "/tls/resumed");
        const HttpResponse& response = request.send();
        if (!response.ok())
            return std::nullopt;
        return parseJson(response.body).value("resumed", false);
    }
    static QString localhost() { return server->url(QString(), "https"); }

    static FakeServer* server;
};

FakeServer* HttpTlsStreamTest::server = nullptr;

TEST_F(HttpTlsStreamTest, ASecondConnectionToTheSamePeerResumes)
{
    EXPECT_EQ(resumed(localhost()), false); // nothing kept yet: a full handshake
    EXPECT_EQ(resumed(localhost()), true);
    EXPECT_EQ(resumed(localhost()), true);
    HttpTlsStream::forgetSessions();
    EXPECT_EQ(resumed(localhost()), false);
}

TEST_F(HttpTlsStreamTest, AKeptSessionIsOfferedToNoOtherHostNameOrRoots)
{
    ASSERT_EQ(resumed(localhost()), false);
    ASSERT_EQ(resumed(localhost()), true);

    // Same address and port, another name: the certificate names only localhost, so only a
    // full handshake (which fails) is right; the kept session would have skipped the check.
    HttpRequest byAddress(QStringLiteral("https://127.0.0.1:%1/tls/resumed").arg(server->port("https")));
    EXPECT_EQ(byAddress.send().error, HttpErrorKind::TlsVerification);

    // Same peer, roots that do not hold the test CA: verified again, and refused.
    qputenv("TESMORA_CA_BUNDLE", "/etc/ssl/certs/ca-certificates.crt");
    HttpRequest otherRoots(localhost() + "/tls/resumed");
    EXPECT_EQ(otherRoots.send().error, HttpErrorKind::TlsVerification);
    server->trustTestCa();

    EXPECT_EQ(resumed(localhost()), true); // neither failure cost localhost its session
}

TEST_F(HttpTlsStreamTest, ARefusedResumptionFallsBackToAFullHandshake)
{
    ASSERT_EQ(resumed(localhost()), false);
    ASSERT_EQ(HttpRequest(localhost() + "/tls/tickets?on=0").send().status, 200);
    EXPECT_EQ(resumed(localhost()), false); // the kept ticket is declined; the request still succeeds
    // Tickets again (from the connection after this one). The session kept from the last
    // handshake must not carry the declined ticket: the peer would take it, with its old
    // secret, and the handshake would fail.
    ASSERT_EQ(HttpRequest(localhost() + "/tls/tickets?on=1").send().status, 200);
    EXPECT_TRUE(resumed(localhost()).has_value());
    EXPECT_EQ(resumed(localhost()), true);
}

TEST_F(HttpTlsStreamTest, StreamsOnSeveralThreadsAtOnceAllGetThrough)
{
    // Every stream draws from one random generator; full handshakes (no session kept yet)
    // and resumed ones from four threads at once must neither fail nor break each other.
    constexpr int kThreads = 4;
    constexpr int kRequests = 8;
    std::atomic<int> good{0}, resumedOnes{0};
    std::vector<BackgroundJob> jobs;
    for (int t = 0; t < kThreads; ++t)
        jobs.push_back(startInBackground([&](const CancelToken&) {
            for (int i = 0; i < kRequests; ++i) {
                const std::optional<bool> wasResumed = resumed(localhost());
                good += wasResumed.has_value();
                resumedOnes += wasResumed.value_or(false);
            }
        }));
    for (const BackgroundJob& job : jobs)
        ASSERT_TRUE(job.waitFinished(std::chrono::seconds(60)));
    EXPECT_EQ(good, kThreads * kRequests);
    EXPECT_GT(resumedOnes, 0);
    EXPECT_LT(resumedOnes, kThreads * kRequests) << "the first connections had no session to resume";
}

} // namespace
