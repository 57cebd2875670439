// TLS session resumption, seen from the Python/OpenSSL stand-in: which connections resume,
// and that a kept session never stands in for a certificate check it was not made with.
#include "platform/HttpRequest.h"
#include "platform/HttpTlsStream.h"
#include "platform/Json.h"
#include "support/FakeServer.h"

#include <gtest/gtest.h>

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

} // namespace
