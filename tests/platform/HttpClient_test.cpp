// The synchronous client against the Python/OpenSSL stand-in on 127.0.0.1.
#include "platform/FileIO.h"
#include "platform/HttpClient.h"
#include "platform/HttpRequest.h"
#include "platform/HttpUrl.h"
#include "platform/Outcome.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using testing_support::FakeServer;

namespace {

// The body the stand-in's /bytes, /chunked and /close routes send: byte i is i % 251.
QByteArray pattern(int size)
{
    // Size 0 gives an empty array, which the cases with an empty body compare against.
    QByteArray bytes(size, '\0');
    // 251 is prime, so the pattern does not line up with buffers of a power of two: a lost or
    // repeated block of 4096 bytes shifts all that follows by 4096 % 251 = 80 and the comparison
    // fails.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing_support::startForSuite(server, {"http", "https", "https-wrong-host", "https-expired", "https-unknown-ca"});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    static QString url(const QString& path, const QString& listener = "http") { return server->url(path, listener); }

    static FakeServer* server;
};

// Null until SetUpTestSuite has run, so url() may be called from within a test but not from a
// static initialiser.
FakeServer* HttpClientTest::server = nullptr;

// A port where a listener exists but never accepts and its backlog is full: a connect
// there hangs until it times out. Only 127.0.0.1.
class Blackhole {
public:
    // Sets up the listener, learns its port, then connects the fillers to it. The constructor
    // returns only once a connection sits in the accept queue or the wait for it has failed the
    // test, so a request made afterwards does not race with the fillers.
    Blackhole()
    {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0 and bind picks a free port. getsockname writes that port back
        // into the same struct, which the fillers then connect to.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(_listener, 0);
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
        // Non-blocking, because a filler that finds the queue full would otherwise hold up the
        // constructor in connect, just as it is meant to hold up the requests under test.
        for (int& fd : _fillers) {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        // The first filler's handshake fills the queue of a backlog of 0.
        EXPECT_TRUE(
            testing_support::spinUntil([this] { return testing_support::tcpAcceptQueueLength(_listener) >= 1; }));
    }
    // The listener must stay open while requests use the port: once it is closed, a connect is
    // refused at once instead of hanging. Tests therefore declare the object ahead of the requests
    // aimed at it.
    ~Blackhole()
    {
        for (int fd : _fillers)
            ::close(fd);
        ::close(_listener);
    }
    // In host byte order, ready to be put into a URL.
    quint16 port = 0;

private:
    int _listener = -1;
    int _fillers[3] = {-1, -1, -1};
};

TEST_F(HttpClientTest, BodiesOfEveryFramingArriveWhole)
{
    struct Case {
        const char* path;
        int size;
    };
    const Case cases[] = {
        {"/bytes/70000", 70000},            // Content-Length, several reads
        {"/bytes/9000000", 9000000},        // long enough to be received straight into place
        {"/chunked/70000?size=777", 70000}, // chunked, odd chunk size
        {"/chunked/1?size=1", 1},
        {"/close/70000", 70000},            // read to close
        {"/bytes/0", 0},                    // empty body: success with empty content
        {"/close/0", 0},
    };
    // Seven bodies over two listeners make 14 requests, so each framing is read both from the
    // plain socket and through TLS, where reads are cut at other places.
    for (const QString listener : {"http", "https"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(listener.toStdString() + c.path);
            HttpRequest request(url(c.path, listener));
            const HttpResponse& response = request.send();
            EXPECT_TRUE(response.ok()) << response.errorMessage.toStdString();
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body, pattern(c.size));
        }
    }
}

TEST_F(HttpClientTest, HandlersRunOnTheCallingThreadBeforeSendReturns)
{
    HttpRequest request(url("/text"));
    // A plain vector without a lock will do, as the handlers run on this thread. Its order is the
    // order of the calls.
    std::vector<std::string> calls;
    const auto self = std::this_thread::get_id();
    request.onStatus = [&](int status) {
        EXPECT_EQ(std::this_thread::get_id(), self);
        calls.push_back("status " + std::to_string(status));
    };
    request.onBytes = [&](const QByteArray& bytes) { calls.push_back("bytes " + std::to_string(bytes.size())); };
    request.onData = [&](const QString& text) { calls.push_back("data " + text.toStdString()); };
    request.onError = [&](const QString& message) { calls.push_back("error " + message.toStdString()); };
    request.send();
    // Chosen for its characters of more than one byte: 22 characters take 28 bytes in UTF-8.
    // onBytes must report 28, and onData must hand over the decoded text.
    const std::string text = "Grüße aus Tesmora — ✓\n";
    // Comparing the whole list also rules out a handler that runs twice, an error reported next to
    // a success, and a call that comes only after send() has returned.
    EXPECT_EQ(calls, (std::vector<std::string>{"status 200", "bytes " + std::to_string(text.size()), "data " + text}));
}

TEST_F(HttpClientTest, StatusOutside200To399IsAnErrorWithTheBodyKept)
{
    struct Case {
        int status;
        bool ok;
        const char* body;
    };
    const Case cases[] = {
        {200, true, "{\"message\": \"status 200\"}"},
        {204, true, ""},                           // no content: success, empty
        {301, true, "{\"message\": \"status 301\"}"}, // not followed
        {399, true, "{\"message\": \"status 399\"}"},
        {404, false, "{\"message\": \"status 404\"}"},
        {500, false, "{\"message\": \"status 500\"}"},
    };
    // The bounds count as success at both ends: 200 and 399 are ok, 404 is the first case that is
    // not. A status that is not ok still leaves its number and body in the response.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        HttpRequest request(url(QStringLiteral("/status/%1").arg(c.status)));
        QString error;
        bool gotData = false;
        // The handler reads the response through the request, so status and body must be in place
        // before onError is called, not only when send() returns.
        request.onError = [&](const QString& message) {
            error = message;
            EXPECT_EQ(request.response().body, QByteArray(c.body)) << "the error body is readable in the handler";
        };
        // onData and onError exclude each other here: gotData must equal ok. For 204 this means
        // that onData is called even though its text is empty.
        request.onData = [&](const QString&) { gotData = true; };
        const HttpResponse& response = request.send();
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body, QByteArray(c.body));
        EXPECT_EQ(response.ok(), c.ok);
        EXPECT_EQ(gotData, c.ok);
        if (!c.ok) {
            EXPECT_EQ(response.error, HttpErrorKind::HttpStatus);
            EXPECT_EQ(error, QStringLiteral("Http Error #%1").arg(c.status));
        }
    }
    const auto redirect = server->lastRequest("/status/301");
    ASSERT_TRUE(redirect);
    EXPECT_FALSE(server->lastRequest("/redirected")) << "a redirect is never followed";
}

TEST_F(HttpClientTest, RequestHeadersGoOutInOrderWithDuplicatesKept)
{
    HttpRequest request(url("/echo?case=headers"));
    request.addHeader("X-Tag", "one");
    request.addHeader("Accept", "application/json");
    request.addHeader("X-Tag", "two");
    // What a caller sets for Host or Connection is left out in favour of the client's own value,
    // while the request itself still succeeds.
    request.addHeader("Host", "evil.invalid");       // the client's own
    request.addHeader("Connection", "keep-alive");   // the client's own
    ASSERT_TRUE(request.send().ok());
    const auto seen = server->lastRequest("/echo");
    // Checked with ASSERT because the lines below dereference the result.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "GET");
    EXPECT_EQ(seen->query, "case=headers");
    QList<QByteArray> names;
    for (const auto& header : seen->headers)
        names.append(header.first);
    // Host leads and Connection closes the head, with the caller's headers between them in the
    // order they were added. The two X-Tag lines keep their own places around Accept and are not
    // merged into one.
    EXPECT_EQ(names, (QList<QByteArray>{"Host", "X-Tag", "Accept", "X-Tag", "Connection"}));
    EXPECT_EQ(seen->headerValues("X-Tag"), (QList<QByteArray>{"one", "two"}));
    // The port belongs in the value because it is not the default one for http.
    EXPECT_EQ(seen->headerValues("Host"), (QList<QByteArray>{"127.0.0.1:" + QByteArray::number(server->port())}));
    EXPECT_EQ(seen->headerValues("Connection"), (QList<QByteArray>{"close"}));
    EXPECT_TRUE(seen->headerValues("Content-Length").isEmpty()) << "a GET without body carries no length";
}

TEST_F(HttpClientTest, BodiesGoOutWithExactlyOneContentLength)
{
    QByteArray binary = pattern(300000); // larger than what goes out with the head in one write
    binary[5] = '\0';
    struct Case {
        const char* name;
        QByteArray method;
        // No value and an empty value differ: without a method, an empty body still makes the
        // request a POST, while nullopt means that there is no body at all.
        std::optional<QByteArray> body;
        QByteArray sentMethod;
        // Pieces sent after the body, in this order. An empty piece in the middle adds nothing and
        // must not end the body early.
        std::vector<QByteArray> continued = {};
    };
    const Case cases[] = {
        {"text", {}, QString("Grüße & more").toUtf8(), "POST"},
        {"bytes", {}, binary, "POST"},
        {"a GET with a body goes out as POST", "GET", QByteArray("a=1"), "POST"},
        {"empty body", {}, QByteArray(), "POST"},
        {"POST without body", "POST", std::nullopt, "POST"},
        {"PATCH by name", "PATCH", QByteArray("{}"), "PATCH"},
        {"PUT by name", "PUT", QByteArray("x"), "PUT"},
        {"DELETE by name", "DELETE", std::nullopt, "DELETE"},
        {"in pieces, small and large, two large in a row", {}, QByteArray("--head\r\n"), "POST",
         {binary, QByteArray("\r\n--mid\r\n"), binary, binary.left(70000), QByteArray(), QByteArray("--end")}},
        {"pieces without a body are not sent", "POST", std::nullopt, "POST", {QByteArray("stray")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request(url(QStringLiteral("/echo")));
        request.method = c.method;
        request.body = c.body;
        request.bodyContinued = c.continued;
        QByteArray whole = c.body.value_or(QByteArray());
        // Pieces count only when there is a body to continue. In the case with several pieces the
        // sum is 8 + 300000 + 9 + 300000 + 70000 + 0 + 5 = 670022 bytes, which is also the length
        // that must be announced. For the stray piece it stays 0.
        for (const QByteArray& piece : c.continued)
            whole += c.body ? piece : QByteArray();
        // Three headers that would contradict the real framing. The second length is in lower
        // case, so the client has to compare names without regard to case. Were one of them to go
        // out, the peer would look for the end of the body in the wrong place.
        request.addHeader("Content-Length", "999");
        request.addHeader("content-length", "5");
        request.addHeader("Transfer-Encoding", "chunked");
        ASSERT_TRUE(request.send().ok()) << request.response().errorMessage.toStdString();
        const auto seen = server->lastRequest("/echo");
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->method.toUtf8(), c.sentMethod);
        EXPECT_EQ(seen->body, whole);
        const QList<QByteArray> lengths = seen->headerValues("Content-Length");
        // Only the DELETE without a body goes without a length. A POST without a body announces 0,
        // so that the peer does not have to guess whether a body follows.
        if (c.body || c.sentMethod != "DELETE") {
            EXPECT_EQ(lengths, QList<QByteArray>{QByteArray::number(whole.size())});
        } else {
            EXPECT_TRUE(lengths.isEmpty());
        }
        EXPECT_TRUE(seen->headerValues("Transfer-Encoding").isEmpty());
    }
}

TEST_F(HttpClientTest, HeadReadsNoBodyEvenWhenALengthIsAnnounced)
{
    HttpRequest request(url("/bytes/5000"));
    request.method = "HEAD";
    // Bounds the damage if the client waits for the 5000 announced bytes, which a reply to HEAD
    // does not carry: the test then fails after about two seconds of silence.
    request.readTimeoutMs = 2000;
    const HttpResponse& response = request.send();
    EXPECT_TRUE(response.ok()) << response.errorMessage.toStdString();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("content-length"), "5000");
    EXPECT_TRUE(response.body.isEmpty());
    // The method must reach the server as HEAD. A GET whose body was thrown away would pass the
    // checks above.
    EXPECT_EQ(server->lastRequest("/bytes/5000")->method, "HEAD");
}

TEST_F(HttpClientTest, ReplyHeadersKeepOrderAndDuplicates)
{
    HttpRequest request(url("/status/200?header=X-Dup:a&header=X-Other:b&header=X-Dup:c"));
    const HttpResponse& response = request.send();
    ASSERT_TRUE(response.ok());
    // Only this name is collected, as the reply also carries headers that the test did not ask
    // for. A map from name to value would keep just one of the two.
    QList<QByteArray> dup;
    for (const HttpHeader& h : response.headers)
        if (h.name == "X-Dup")
            dup.append(h.value);
    EXPECT_EQ(dup, (QList<QByteArray>{"a", "c"}));
}

TEST_F(HttpClientTest, TlsVerifiesChainHostNameAndDates)
{
    struct Case {
        const char* listener;
        HttpErrorKind error;
        const char* reason; // part of the message
    };
    // The first listener is the control: it is accepted with the same bundle, so the other three
    // are refused for their own certificates and not because the trust store is unusable.
    const Case cases[] = {
        {"https", HttpErrorKind::None, ""},
        {"https-wrong-host", HttpErrorKind::TlsVerification, "Common Name"},
        {"https-expired", HttpErrorKind::TlsVerification, "expired"},
        {"https-unknown-ca", HttpErrorKind::TlsVerification, "not correctly signed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listener);
        HttpRequest request(url("/text", c.listener));
        const HttpResponse& response = request.send();
        EXPECT_EQ(response.error, c.error) << response.errorMessage.toStdString();
        if (c.error == HttpErrorKind::None) {
            EXPECT_EQ(response.status, 200);
            continue;
        }
        EXPECT_TRUE(response.errorMessage.startsWith("TLS certificate verification failed")) << response.errorMessage.toStdString();
        EXPECT_TRUE(response.errorMessage.contains(c.reason)) << response.errorMessage.toStdString();
        // The status stays 0 because the failure comes in the handshake, before a request is sent
        // or a status line read.
        EXPECT_EQ(response.status, 0);
    }
}

TEST_F(HttpClientTest, TheSystemBundleDoesNotTrustTheTestCa)
{
    qputenv("TESMORA_CA_BUNDLE", "/etc/ssl/certs/ca-certificates.crt");
    HttpRequest request(url("/text", "https"));
    // Verification must fail although earlier tests may have reached this listener: neither the
    // test roots nor a session verified under them may be used once the variable names another
    // bundle.
    const HttpResponse response = request.send();
    // The environment belongs to the process, so the test roots are put back at once for the
    // requests of later tests.
    server->trustTestCa();
    EXPECT_EQ(response.error, HttpErrorKind::TlsVerification) << response.errorMessage.toStdString();
}

namespace {
// At namespace scope because the sink is a lambda without captures and could not reach a local
// list.
QStringList bundleTraces;
} // namespace

TEST_F(HttpClientTest, ABundleThatCannotBeReadIsToldAsSuchAndKeptUntilTheSettingChanges)
{
    const QString dir = testing_support::makeTempDir();
    const QString fifo = dir + "/fifo.pem", huge = dir + "/huge.pem", junk = dir + "/junk.pem";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // qint64(2) << 30 is 2147483648, one more than a 32-bit int can hold, so the conversion has to
    // come before the shift.
    testing_support::makeSparseFile(huge, qint64(2) << 30);
    testing_support::makePaddedFile(junk, "-----BEGIN CERTIFICATE-----\nnot base64\n", 4096);
    const struct {
        QString path;
        const char* why;
    } bundles[] = {
        {fifo, "a FIFO: opening it waits for no writer, reading it for nothing"},
        {QStringLiteral("/dev/zero"), "an endless device"},
        {huge, "2 GiB: over the bound, refused before a byte is read"},
        {dir, "a folder"},
        {dir + "/missing.pem", "nothing there"},
        {junk, "a file that holds no certificate"},
    };
    // The sink stays installed for the whole loop. The list is emptied for each bundle, so that
    // lines about the one before are not counted for the next.
    setTraceSink([](const QString& line) { bundleTraces.append(line); });
    for (const auto& b : bundles) {
        SCOPED_TRACE(b.why);
        bundleTraces.clear();
        qputenv("TESMORA_CA_BUNDLE", QFile::encodeName(b.path));
        // Two requests with the same setting: both must fail with the full message, but the trace
        // may hold only one line about the bundle.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            HttpRequest request(url("/text", "https"));
            const HttpResponse& response = request.send();
            EXPECT_EQ(response.error, HttpErrorKind::TrustStore) << response.errorMessage.toStdString();
            EXPECT_TRUE(response.errorMessage.startsWith(QStringLiteral("The certificate bundle %1 ").arg(b.path)))
                << response.errorMessage.toStdString();
            // Where the value came from is where it is mended: here, the environment.
            EXPECT_TRUE(response.errorMessage.endsWith(
                QStringLiteral("set the environment variable TESMORA_CA_BUNDLE to a file of trusted certificates "
                               "(PEM)")))
                << response.errorMessage.toStdString();
            // A response with this error has to turn into a failure that blames the setting, with
            // its sentence taken over word for word, so the user reads where to mend it.
            const Failure failure = failureOf(response);
            EXPECT_TRUE(failure.settingAtFault);
            EXPECT_EQ(failure.sentence, response.errorMessage);
            // Catches an open that waits on the FIFO or a read that goes on through the endless
            // device. The limit holds for the first attempt, which reads, as well as for the
            // second.
            EXPECT_LT(clock.elapsed(), 3000);
        }
        // Read and told once; the second request fails on what was kept.
        EXPECT_EQ(bundleTraces.filter(QStringLiteral("CA bundle:")).size(), 1) << bundleTraces.join('\n').toStdString();
    }
    setTraceSink(nullptr);

    // Set in the settings file, the sentence names that file whole.
    qunsetenv("TESMORA_CA_BUNDLE");
    // The variable was cleared just before, so the entry in the settings file is what decides here
    // and what the message must point to.
    Settings::setValue(QStringLiteral("ca_bundle"), dir + "/missing.pem");
    HttpRequest fromFile(url("/text", "https"));
    EXPECT_TRUE(fromFile.send().errorMessage.endsWith(
        QStringLiteral("set ca_bundle in %1 to a file of trusted certificates (PEM)").arg(Settings::filePath())))
        << fromFile.response().errorMessage.toStdString();
    Settings::setValue(QStringLiteral("ca_bundle"), QString());

    server->trustTestCa();
    HttpRequest trusted(url("/text", "https"));
    EXPECT_TRUE(trusted.send().ok()) << "another setting is read afresh";
    HttpRequest plain(url("/text"));
    // The same FIFO made a TLS request fail in the loop above. The plain one succeeds with it, so
    // it neither loads the bundle nor reports it.
    qputenv("TESMORA_CA_BUNDLE", QFile::encodeName(fifo));
    EXPECT_TRUE(plain.send().ok()) << "plain HTTP needs no bundle";
    server->trustTestCa();
}

// What is kept of a bundle is kept while its file stays the same (device, inode, size and
// times): a bundle missing for a moment, or replaced, is read again at the next request,
// and a session verified against the old roots is not resumed under the new ones.
TEST_F(HttpClientTest, ABundleIsReadAgainWhenItsFileChanges)
{
    const QString path = testing_support::makeTempDir() + "/roots.pem";
    qputenv("TESMORA_CA_BUNDLE", QFile::encodeName(path));
    // A new request for each step, so that nothing is carried over in the request object. What
    // remains between steps is what the client itself keeps of the bundle and of TLS sessions.
    const auto fetch = [&] {
        HttpRequest request(url("/text", "https"));
        return request.send().error;
    };
    EXPECT_EQ(fetch(), HttpErrorKind::TrustStore) << "not there yet";
    writeFileAtomic(path, readFile(server->caBundle()));
    EXPECT_EQ(fetch(), HttpErrorKind::None) << "there now, without a restart";
    // The file has not changed since the last step, so this request may use the kept roots and
    // must come out the same.
    EXPECT_EQ(fetch(), HttpErrorKind::None);
    writeFileAtomic(path, readFile(QStringLiteral("/etc/ssl/certs/ca-certificates.crt")));
    // A resumed TLS session skips the check of the certificate chain. If the session from the step
    // before were used again, this would wrongly succeed.
    EXPECT_EQ(fetch(), HttpErrorKind::TlsVerification) << "roots without the test CA";
    writeFileAtomic(path, readFile(server->caBundle()));
    EXPECT_EQ(fetch(), HttpErrorKind::None);
    {
        // Rewritten in place: the same inode, another size.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("no certificate here\n");
    }
    // The error kind tells the two apart: roots that do not vouch for the server give
    // TlsVerification, a file without a certificate gives TrustStore.
    EXPECT_EQ(fetch(), HttpErrorKind::TrustStore);
    server->trustTestCa();
}

// The roots are read and parsed before the time to connect starts: ten thousand
// certificates cost their parse once (bench_trust_store measures it), never a connection that
// "times out" on a peer that answered at once.
TEST_F(HttpClientTest, ALargeBundleIsParsedOutsideTheTimeToConnect)
{
    QByteArray bundle = readFile(QStringLiteral("/etc/ssl/certs/ca-certificates.crt")).repeated(40);
    // The test CA goes last, after 40 copies of the system's roots, so verification succeeds only
    // if the bundle is parsed to its very end.
    bundle += readFile(server->caBundle());
    const QString path = testing_support::makeTempDir() + "/large.pem";
    writeFileAtomic(path, bundle);
    qputenv("TESMORA_CA_BUNDLE", QFile::encodeName(path));
    HttpRequest request(url("/text", "https"));
    // Tight enough that a long parse counted as connecting would use it up, yet ample for a
    // connection over loopback.
    request.connectTimeoutMs = 1500;
    const HttpResponse& response = request.send();
    EXPECT_TRUE(response.ok()) << response.errorMessage.toStdString();
    server->trustTestCa();
}

// A peer that answers and then trickles is bounded by the lowest rate over a window, not
// only by the wait for each next byte (which a byte every 100 ms never reaches): a body of
// a byte at a time, or endless one-byte chunks, fails within about a window, plain and over
// TLS; a slow but steady body, above the rate over more than a window, arrives whole.
TEST_F(HttpClientTest, ATricklingReplyFailsAsTooSlowAndASlowSteadyOneArrives)
{
    // Has to live until the last request is done. With the shortened window, 1.4 seconds of steady
    // body last longer than one window, so the case that arrives is really measured against the
    // rate.
    const testing_support::ShortRateWindow window;
    const struct {
        const char* path;
        const char* listener;
        int size; // of a body that arrives; -1: the reply fails
    } cases[] = {
        {"/drip/100000?every=100", "http", -1},
        {"/drip/endless?every=100", "https", -1},
        {"/drip/3500?every=100&piece=250", "https", 3500}, // 2500 bytes a second for 1.4 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.listener) + c.path);
        HttpRequest request(url(c.path, c.listener));
        QElapsedTimer clock;
        clock.start();
        const HttpResponse& response = request.send();
        // The steady case is 3500 / 250 = 14 pieces at 100 ms each. It must arrive whole and has
        // no limit on its time, as only the failing cases have to end early.
        if (c.size >= 0) {
            EXPECT_TRUE(response.ok()) << response.errorMessage.toStdString();
            EXPECT_EQ(response.body, pattern(c.size));
            continue;
        }
        EXPECT_EQ(response.error, HttpErrorKind::TooSlow);
        EXPECT_TRUE(response.errorMessage.startsWith(QStringLiteral("The reply from "))) << response.errorMessage.toStdString();
        EXPECT_TRUE(response.errorMessage.contains(QStringLiteral(" came too slowly")))
            << response.errorMessage.toStdString();
        // At one byte every 100 ms, the 100000 bytes of the first case would take 10000 seconds,
        // and the endless one would not finish at all.
        EXPECT_LT(clock.elapsed(), 8000) << "not the whole trickle";
    }
}

TEST_F(HttpClientTest, ConnectAndReadTimeOutAsConfigured)
{
    Blackhole blackhole;
    struct Case {
        QString url;
        int connectMs;
        int readMs;
        const char* message;
    };
    // In each case the limit under test is 400 ms and the other 5000 ms, so the time taken shows
    // which of the two ended the request. The message must match it: "connecting to" or "waiting
    // for".
    const Case cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/").arg(blackhole.port), 400, 5000, "Timed out connecting to 127.0.0.1:"},
        {QStringLiteral("https://localhost:%1/").arg(blackhole.port), 400, 5000, "Timed out connecting to localhost:"},
        {url("/hang"), 5000, 400, "Timed out waiting for 127.0.0.1:"},
        {url("/hang-body/100"), 5000, 400, "Timed out waiting for 127.0.0.1:"},
        {url("/hang", "https"), 5000, 400, "Timed out waiting for localhost:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        HttpRequest request(c.url);
        request.connectTimeoutMs = c.connectMs;
        request.readTimeoutMs = c.readMs;
        QElapsedTimer clock;
        clock.start();
        const HttpResponse& response = request.send();
        EXPECT_EQ(response.error, HttpErrorKind::Timeout);
        EXPECT_TRUE(response.errorMessage.startsWith(c.message)) << response.errorMessage.toStdString();
        // Shows that the request really waited and did not fail at once. The 50 ms below the limit
        // leave room for the rounding of timers.
        EXPECT_GE(clock.elapsed(), 350);
        // Well under 5000, so applying the wrong one of the two limits fails here.
        EXPECT_LT(clock.elapsed(), 3000);
    }
}

TEST_F(HttpClientTest, RepliesOverTheSizeCapFail)
{
    // With Content-Length the excess can be known from the head. Chunked and read-to-close bodies
    // show it only while the bytes are counted.
    for (const char* path : {"/bytes/100000", "/chunked/100000?size=4000", "/close/100000"}) {
        SCOPED_TRACE(path);
        HttpRequest request(url(path));
        request.maxReplyBytes = 10000;
        const HttpResponse& response = request.send();
        EXPECT_EQ(response.error, HttpErrorKind::TooLarge) << response.errorMessage.toStdString();
        // The part received before the cap was passed is dropped, so no caller can take it for a
        // whole body.
        EXPECT_TRUE(response.body.isEmpty());
    }
    // Chunks of 3000, 3000, 3000 and 1000 bytes add up to the cap exactly. The lines that carry
    // the chunk sizes must not count towards it, or this would fail.
    HttpRequest exact(url("/chunked/10000?size=3000"));
    exact.maxReplyBytes = 10000;
    EXPECT_TRUE(exact.send().ok()) << "a body of exactly the cap is accepted";
}

TEST_F(HttpClientTest, CancelFromAnotherThreadReturnsPromptly)
{
    Blackhole blackhole;
    // Three different waits have to be broken off: for a plain reply, for a reply through TLS, and
    // for a connection that does not come about.
    for (const QString& target : {url("/hang"), url("/hang", "https"),
                                  QStringLiteral("http://127.0.0.1:%1/").arg(blackhole.port)}) {
        SCOPED_TRACE(target.toStdString());
        HttpRequest request(target);
        // Set before the worker starts, so both threads find the same token. After that, this
        // thread touches nothing of the request but the token until the join.
        request.cancelToken = std::make_shared<HttpCancelToken>();
        // Written by the worker and read here only after join(), which puts the write before the
        // read without a lock.
        HttpResponse response;
        QElapsedTimer clock;
        clock.start();
        // 0 means that the worker has not started yet. Its id is needed to see when that thread
        // blocks, so it is stored before send() is called.
        std::atomic<int> workerThread{0};
        std::thread worker([&] {
            workerThread = testing_support::currentThreadId();
            response = request.send();
        });
        // Cancelled while the request waits for its peer, not before it began.
        EXPECT_TRUE(testing_support::spinUntil([&] { return workerThread != 0; }));
        EXPECT_TRUE(testing_support::waitUntilThreadBlocks(workerThread));
        request.cancelToken->cancel();
        worker.join();
        EXPECT_EQ(response.error, HttpErrorKind::Cancelled);
        EXPECT_EQ(response.errorMessage, "Request cancelled");
        EXPECT_LT(clock.elapsed(), 1500);
    }
}

TEST_F(HttpClientTest, MessagesNeverCarryQueriesHeadersOrBodies)
{
    const QString secret = QStringLiteral("s3cr3t-T0KEN");
    Blackhole blackhole;
    // Each target fails at another stage, since each builds its own message: error status, read
    // timeout, refused connection, connect timeout, certificate check and size cap.
    const QString targets[] = {
        url("/status/404?token=") + secret,
        url("/hang?token=") + secret,
        QStringLiteral("http://127.0.0.1:1/?token=") + secret,
        QStringLiteral("http://127.0.0.1:%1/?token=").arg(blackhole.port) + secret,
        url("/text?token=", "https-unknown-ca") + secret,
        url("/bytes/100000?token=") + secret,
    };
    for (const QString& target : targets) {
        HttpRequest request(target);
        request.addHeader("Authorization", "Bearer " + secret.toUtf8());
        request.setBody(QStringLiteral("code=") + secret);
        request.connectTimeoutMs = 300;
        request.readTimeoutMs = 300;
        // Small enough for the last target, with its 100000 bytes, to fail on the cap. Without it
        // that reply would be a success with no message to check.
        request.maxReplyBytes = 1000;
        const HttpResponse& response = request.send();
        // A success would leave no error message, and the two checks below would then pass without
        // having tested anything.
        ASSERT_FALSE(response.ok()) << target.toStdString();
        EXPECT_FALSE(response.errorMessage.contains(secret)) << response.errorMessage.toStdString();
        // The name of the parameter must be missing too: the query is left out whole, not just its
        // value.
        EXPECT_FALSE(response.errorMessage.contains("token")) << response.errorMessage.toStdString();
    }
}

TEST_F(HttpClientTest, RefusedConnectionsAndBadRequestsFailCleanly)
{
    // Relies on nothing listening on port 1 of the loopback address, so that the connect is
    // refused at once and does not run into a timeout.
    HttpRequest refused(QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_EQ(refused.send().error, HttpErrorKind::Network);
    EXPECT_TRUE(refused.response().errorMessage.startsWith("Cannot connect to 127.0.0.1:1"));

    // Counted ahead of the malformed requests. An equal count at the end shows that they were
    // turned down before anything was sent, not answered with an error by the server.
    const size_t before = server->requests().size();
    HttpRequest injected(url("/echo"));
    // Written out as it stands, this value would end its line and add a second header.
    injected.addHeader("X-Note", "a\r\nX-Injected: 1");
    EXPECT_EQ(injected.send().error, HttpErrorKind::InvalidRequest);
    HttpRequest badMethod(url("/echo"));
    // The method opens the request line, so a space and a line break in it would let it replace
    // the path and the rest of that line.
    badMethod.method = "GET /x HTTP/1.1\r\n";
    EXPECT_EQ(badMethod.send().error, HttpErrorKind::InvalidRequest);
    // In turn: a scheme that is not supported, no host, a user name and password in the URL, and
    // text that is no URL.
    for (const char* bad : {"ftp://127.0.0.1/", "http://", "http://user:pw@127.0.0.1/", "not a url"}) {
        HttpRequest request(QString::fromUtf8(bad));
        EXPECT_EQ(request.send().error, HttpErrorKind::InvalidRequest) << bad;
    }
    EXPECT_EQ(server->requests().size(), before) << "nothing reached the server";
}

// The head is written whole before anything is sent: a value that could end a header line
// refuses the request, whichever header carries it.
TEST(HttpClientHead, NoLineBreakOrNulReachesTheHead)
{
    // A line break in the URL does not refuse the request, as one in a header does: it is
    // percent-encoded and so cannot end the request line. The IPv6 address keeps its brackets in
    // Host, where they set it apart from the port.
    const auto url = HttpUrl::parse(QStringLiteral("http://[::1]:8080/x.jpg?a=\r\nb"));
    ASSERT_TRUE(url);
    HttpRequest plain;
    plain.addHeader("Accept", "*/*");
    const auto head = HttpClient::requestHead(plain, *url);
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, "GET /x.jpg?a=%0D%0Ab HTTP/1.1\r\nHost: [::1]:8080\r\nAccept: */*\r\nConnection: close\r\n\r\n");
    // The third value needs its length of 3 given: built from the literal alone, it would stop at
    // the NUL and be a harmless "a".
    for (const QByteArray& value : {QByteArray("a\rX: 1"), QByteArray("a\nX: 1"), QByteArray("a\0X", 3)}) {
        // The client replaces Host and Content-Length with its own, yet a bad value in them still
        // refuses the request. The check therefore has to come before such headers are left out.
        for (const QByteArray& name : {QByteArray("Accept"), QByteArray("Host"), QByteArray("Content-Length")}) {
            HttpRequest request;
            request.addHeader(name, value);
            EXPECT_FALSE(HttpClient::requestHead(request, *url)) << name.constData() << " " << value.toPercentEncoding().constData();
        }
    }
}

TEST_F(HttpClientTest, ProgressReportsBytesAndTheAnnouncedTotal)
{
    HttpRequest request(url("/bytes/600000"));
    // Starts below zero so that a first report of 0 bytes passes. Later reports may repeat a
    // number but not go back.
    qint64 last = -1;
    qint64 total = 0;
    int calls = 0;
    request.onProgress = [&](qint64 received, qint64 expected) {
        EXPECT_GE(received, last);
        last = received;
        total = expected;
        ++calls;
    };
    ASSERT_TRUE(request.send().ok());
    // The last report must be the complete one, so that a progress bar ends full.
    EXPECT_EQ(last, 600000);
    EXPECT_EQ(total, 600000);
    EXPECT_GE(calls, 1);
}

} // namespace

TEST_F(HttpClientTest, BodySinkTakesEveryFramingInPiecesAndTheResponseHoldsNone)
{
    for (const char* path : {"/bytes/300000", "/chunked/300000?size=7000", "/close/300000"}) {
        SCOPED_TRACE(path);
        HttpRequest request(url(path, "https"));
        QByteArray sunk;
        int pieces = 0;
        // Returning true asks for more. The data is copied out during the call, as the sink is
        // handed just a pointer and a size.
        request.bodySink = [&](const char* data, qsizetype size) {
            sunk.append(data, size);
            ++pieces;
            return true;
        };
        // Tells apart a call of onBytes with nothing in it, which is allowed here, and one that
        // hands over the body a second time.
        bool handedBody = false;
        request.onBytes = [&](const QByteArray& bytes) { handedBody = !bytes.isEmpty(); };
        const HttpResponse& response = request.send();
        ASSERT_TRUE(response.ok()) << response.errorMessage.toStdString();
        EXPECT_EQ(sunk, pattern(300000));
        EXPECT_GT(pieces, 1) << "handed over as it arrives, not whole";
        EXPECT_TRUE(response.body.isEmpty());
        EXPECT_FALSE(handedBody);
    }
}

TEST_F(HttpClientTest, BodySinkKeepsTheCapLeavesErrorPagesAndCanStopTheReply)
{
    // One counter for the first two requests, set back to 0 between them.
    qint64 sunk = 0;
    const auto count = [&](const char*, qsizetype size) {
        sunk += size;
        return true;
    };
    HttpRequest capped(url("/chunked/100000?size=4000"));
    capped.maxReplyBytes = 10000;
    capped.bodySink = count;
    EXPECT_EQ(capped.send().error, HttpErrorKind::TooLarge);
    // Bytes may reach the sink before the cap is found to be passed: two chunks of 4000 fit, the
    // third would make 12000. A sink must be ready to discard what it took when the request then
    // fails.
    EXPECT_LE(sunk, 10000);

    sunk = 0;
    HttpRequest notFound(url("/status/404?body=missing"));
    // The sink is set but passed over for a 404, so a download does not write the text of an error
    // page into its file.
    notFound.bodySink = count;
    EXPECT_EQ(notFound.send().body, QByteArray("missing")) << "an error page stays readable";
    EXPECT_EQ(sunk, 0);

    HttpRequest refused(url("/bytes/300000"));
    // Refusing the first piece ends the request with the same error kind as a cancel token does,
    // and the message must not be empty.
    refused.bodySink = [&](const char*, qsizetype) { return false; };
    const HttpResponse& response = refused.send();
    EXPECT_EQ(response.error, HttpErrorKind::Cancelled);
    EXPECT_FALSE(response.errorMessage.isEmpty());
}

TEST_F(HttpClientTest, NumbersFromSettingsOutOfRangeStayWithinTheirBounds)
{
    // Seconds and mebibytes that would overflow once turned into milliseconds and bytes,
    // and values that are no number: each request still runs, within the limits' bounds.
    const char* const cases[][2] = {
        {"2147484", "512"}, {"99999999999", "512"}, {"-5", "0"}, {"30", "9999999"}, {"thirty", "lots"},
    };
    // 2147484 seconds are 2147484000 ms, just over the 2147483647 that an int holds; one second
    // less would fit. Likewise 9999999 MiB come to about 10^13 bytes, far beyond 32 bits.
    for (const auto& [timeout, megabytes] : cases) {
        SCOPED_TRACE(std::string(timeout) + " s, " + megabytes + " MiB");
        qputenv("TESMORA_HTTP_READ_TIMEOUT", timeout);
        qputenv("TESMORA_HTTP_MAX_REPLY_MB", megabytes);
        HttpRequest request(url("/bytes/1000"));
        const HttpResponse& response = request.send();
        EXPECT_TRUE(response.ok()) << response.errorMessage.toStdString();
        EXPECT_EQ(response.body, pattern(1000));
    }
    // Below the least: the least (one MiB), not the default of 512.
    qputenv("TESMORA_HTTP_MAX_REPLY_MB", "0");
    // One byte more than a mebibyte (1048576), so it fails under the least cap but would pass
    // under the default.
    HttpRequest over(url("/bytes/1048577"));
    EXPECT_EQ(over.send().error, HttpErrorKind::TooLarge) << over.response().errorMessage.toStdString();
    // Both variables hold for the whole process and would otherwise set the limits of requests in
    // later tests.
    qunsetenv("TESMORA_HTTP_READ_TIMEOUT");
    qunsetenv("TESMORA_HTTP_MAX_REPLY_MB");
}
