// The asynchronous loader against the Python/OpenSSL stand-in on 127.0.0.1.
#include "kit/core/Application.h"
#include "kit/net/HTTPStatusEvent.h"
#include "kit/net/URLLoader.h"
#include "platform/Background.h"
#include "platform/HttpRequest.h"
#include "platform/MainThread.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace kit;
using testing_support::FakeServer;
using testing_support::waitUntil;

namespace {

// Records what a loader dispatches, in order, and checks it happens on the main thread.
struct Recorder {
    // The listeners capture this and are not removed, so a recorder must stay where it was built
    // and no event may reach it after its end. The tests declare it after its loader.
    explicit Recorder(URLLoader& loader)
    {
        for (const QString& type : {HTTPStatusEvent::HTTP_STATUS, ProgressEvent::PROGRESS, Event::COMPLETE,
                                    ErrorEvent::IO_ERROR, ErrorEvent::SECURITY_ERROR}) {
            loader.addEventListener(type, [this](Event& e) {
                EXPECT_TRUE(platform::isMainThread());
                types.append(e.type());
                // The casts give null for events of another kind, so the status and the error
                // fields keep their values when progress or completion events follow.
                if (auto* status = e.as<HTTPStatusEvent>())
                    httpStatus = status->status();
                if (auto* error = e.as<ErrorEvent>()) {
                    errorText = error->text();
                    errorID = error->errorID();
                }
            });
        }
    }
    // A load ends in one of these three types. The list only grows, so once this is true it stays
    // true, which makes it fit as a condition to wait on.
    bool finished() const
    {
        return types.contains(Event::COMPLETE) || types.contains(ErrorEvent::IO_ERROR) ||
               types.contains(ErrorEvent::SECURITY_ERROR);
    }
    QString last() const { return types.isEmpty() ? QString() : types.last(); }

    QStringList types;
    int httpStatus = 0;
    QString errorText;
    // Starts at -1 because 0 is a real value here: errors without an HTTP status carry 0, and a
    // test expecting 0 must not pass when no error event came.
    int errorID = -1;
};

// One server serves the whole suite, so what it has recorded survives from test to test. A test
// reads lastRequest() only after its own load has finished.
class URLLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing_support::startForSuite(server, {"http", "https", "https-unknown-ca"});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    // Static because the suite hooks are static and gtest builds a new fixture object for each
    // test.
    static FakeServer* server;
};

FakeServer* URLLoaderTest::server = nullptr;

TEST_F(URLLoaderTest, CompletesWithTextOrBytesAfterStatusAndProgress)
{
    URLLoader text;
    Recorder textEvents(text);
    text.load(URLRequest(server->url("/text", "https")));
    // load() returns before the reply is in, so the loader still counts as loading here.
    EXPECT_TRUE(text.isLoading());
    ASSERT_TRUE(waitUntil([&] { return textEvents.finished(); }));
    EXPECT_EQ(textEvents.types.first(), HTTPStatusEvent::HTTP_STATUS);
    EXPECT_EQ(textEvents.last(), Event::COMPLETE);
    EXPECT_TRUE(textEvents.types.contains(ProgressEvent::PROGRESS));
    EXPECT_EQ(textEvents.httpStatus, 200);
    EXPECT_EQ(text.data().typeId(), QMetaType::QString);
    // The umlaut, the dash and the tick take several bytes each in UTF-8, so a wrong decoding of
    // the reply would show.
    EXPECT_EQ(text.data().toString(), QString::fromUtf8("Grüße aus Tesmora — ✓\n"));
    EXPECT_FALSE(text.isLoading());

    URLLoader binary;
    // The format is chosen before load() and decides whether data() holds a QByteArray or, as
    // above, a QString.
    binary.set_dataFormat(URLLoaderDataFormat::BINARY);
    Recorder binaryEvents(binary);
    binary.load(URLRequest(server->url("/chunked/300000?size=65536")));
    ASSERT_TRUE(waitUntil([&] { return binaryEvents.finished(); }));
    EXPECT_EQ(binaryEvents.last(), Event::COMPLETE);
    EXPECT_EQ(binary.data().typeId(), QMetaType::QByteArray);
    const QByteArray bytes = binary.data().toByteArray();
    ASSERT_EQ(bytes.size(), 300000);
    // The last byte is 299999 - 1195 * 251 = 54. The cast is needed because char may be signed,
    // and pattern values above 127 would then compare as negative. The ASSERT on the size must
    // come first, or this index could lie outside the array.
    EXPECT_EQ(static_cast<unsigned char>(bytes[299999]), 299999 % 251);
    EXPECT_EQ(binary.bytesLoaded(), 300000);
}

TEST_F(URLLoaderTest, SendsVariablesAsAnEncodedQueryAndHeadersAsGiven)
{
    URLRequest request(server->url("/echo?fixed=1"));
    // The value holds what would break a query if sent raw: a space becomes %20, & becomes %26, =
    // becomes %3D, and ü becomes its two UTF-8 bytes, %C3%BC.
    request.data.set("q", QString::fromUtf8("Blue Note & Co = jazz ü"));
    request.data.set("per_page", 25);
    request.data.set("type", "release");
    request.requestHeaders = {{"User-Agent", "Tesmora/1.0 +https://example.invalid"}};
    URLLoader loader;
    Recorder events(loader);
    loader.load(request);
    ASSERT_TRUE(waitUntil([&] { return events.finished(); }));
    // Checked before the server's record is read, so that a failed load is reported with its own
    // error text.
    ASSERT_EQ(events.last(), Event::COMPLETE) << events.errorText.toStdString();
    const auto seen = server->lastRequest("/echo");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "GET");
    // The query already in the URL stays in front and the variables follow after an &, in the
    // order they were set: q comes before per_page, so they are not sorted.
    EXPECT_EQ(seen->query, "fixed=1&q=Blue%20Note%20%26%20Co%20%3D%20jazz%20%C3%BC&per_page=25&type=release");
    // Comparing the whole list proves that the header arrived once, with no second User-Agent
    // beside the given one.
    EXPECT_EQ(seen->headerValues("User-Agent"), QList<QByteArray>{"Tesmora/1.0 +https://example.invalid"});
    EXPECT_TRUE(seen->body.isEmpty());
}

TEST_F(URLLoaderTest, PostsVariablesAsAForm)
{
    URLRequest request(server->url("/echo"));
    // The method alone moves the variables from the query into the body. The test sets no header,
    // so the form content type below has to come from the request itself.
    request.method = URLRequestMethod::POST;
    request.data.set("grant_type", "refresh_token");
    request.data.set("note", "a b");
    URLLoader loader;
    Recorder events(loader);
    loader.load(request);
    ASSERT_TRUE(waitUntil([&] { return events.finished(); }));
    const auto seen = server->lastRequest("/echo");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "POST");
    // A space is sent as %20 in the form body too, not as +.
    EXPECT_EQ(seen->body, "grant_type=refresh_token&note=a%20b");
    EXPECT_EQ(seen->headerValues("Content-Type"), QList<QByteArray>{"application/x-www-form-urlencoded"});
}

// What a worker that fetches on its own sends must be what the loader sends.
TEST(URLRequestForTheClient, CarriesTheMethodVariablesHeadersAndLimits)
{
    struct Case {
        QString method;
        std::vector<URLRequestHeader> headers;
        QString url;               // what goes out
        // An absent body and an empty one are different values: GET must give nullopt, not an
        // empty array.
        std::optional<QByteArray> body;
        QList<QByteArray> contentTypes;
        const char* why;
    } cases[] = {
        {URLRequestMethod::GET, {{"User-Agent", "T/1"}}, "https://h.test/s?q=a%20b&n=2", std::nullopt, {},
         "GET: the variables are the query, no body"},
        {"post", {}, "https://h.test/s", QByteArray("q=a%20b&n=2"), {"application/x-www-form-urlencoded"},
         "POST: the variables are a form body with the request's content type"},
        {URLRequestMethod::POST, {{"content-type", "text/plain"}}, "https://h.test/s", QByteArray("q=a%20b&n=2"),
         {"text/plain"}, "a header naming the type is the only one"},
    };
    for (const Case& c : cases) {
        URLRequest request(QStringLiteral("https://h.test/s"));
        // The second case gives the method as "post", and the client's request must still say
        // POST.
        request.method = c.method;
        request.data.set("q", "a b");
        request.data.set("n", 2);
        request.requestHeaders = c.headers;
        request.maxBytes = 4096;
        request.idleTimeout = 1500;
        const platform::HttpRequest http = request.toHttpRequest();
        EXPECT_EQ(http.url, c.url) << c.why;
        EXPECT_EQ(http.method, c.method.toUpper().toLatin1()) << c.why;
        EXPECT_EQ(http.body, c.body) << c.why;
        QList<QByteArray> types;
        // Collects each header of that name whatever its case, so a "Content-Type" added beside
        // the caller's "content-type" would give two entries and fail the third case.
        for (const platform::HttpHeader& h : http.headers)
            if (h.name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                types << h.value;
        EXPECT_EQ(types, c.contentTypes) << c.why;
        // Nothing is added but the default content type, and only for a body: the cases give 1 +
        // 0, 0 + 1 and 1 + 0 headers.
        EXPECT_EQ(http.headers.size(), c.headers.size() + (c.body && c.headers.empty() ? 1 : 0)) << c.why;
        EXPECT_EQ(http.maxReplyBytes, 4096) << c.why;
        // The idle timeout goes over unchanged as the client's read timeout in milliseconds.
        EXPECT_EQ(http.readTimeoutMs, 1500) << c.why;
    }
}

TEST_F(URLLoaderTest, ErrorsCarryStatusAndBodyOrSaySecurity)
{
    struct Case {
        const char* name;
        QString url;
        // The cases with 0 still receive their error bodies whole, so 0 does not mean a cap of
        // zero bytes.
        qint64 maxBytes;
        QString type;
        int errorID;
        QString textStart;
        QVariant data;
    };
    // An HTTP error status becomes the errorID and its body stays readable in data(). Failures
    // without a usable reply give errorID 0 and an invalid QVariant. An empty error body is still
    // a QString, which does not compare equal to the invalid QVariant. The capped case asks for
    // 5000 bytes with 1000 allowed.
    const Case cases[] = {
        {"service error", server->url("/status/401?body=%7B%22message%22%3A%22Invalid%20token%22%7D"), 0,
         ErrorEvent::IO_ERROR, 401, "Http Error #401", QVariant(QStringLiteral("{\"message\":\"Invalid token\"}"))},
        {"empty error body", server->url("/status/500?body="), 0, ErrorEvent::IO_ERROR, 500, "Http Error #500",
         QVariant(QString())},
        {"refused", QStringLiteral("http://127.0.0.1:1/x"), 0, ErrorEvent::IO_ERROR, 0, "Cannot connect", QVariant()},
        {"over the cap", server->url("/bytes/5000"), 1000, ErrorEvent::IO_ERROR, 0, "The reply from", QVariant()},
        {"untrusted certificate", server->url("/text", "https-unknown-ca"), 0, ErrorEvent::SECURITY_ERROR, 0,
         "TLS certificate verification failed", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        URLRequest request(c.url);
        request.maxBytes = c.maxBytes;
        URLLoader loader;
        Recorder events(loader);
        loader.load(request);
        ASSERT_TRUE(waitUntil([&] { return events.finished(); }));
        EXPECT_EQ(events.last(), c.type);
        EXPECT_EQ(events.errorID, c.errorID);
        EXPECT_TRUE(events.errorText.startsWith(c.textStart)) << events.errorText.toStdString();
        EXPECT_EQ(loader.data(), c.data);
        // An error replaces the completion; a load must not report both.
        EXPECT_FALSE(events.types.contains(Event::COMPLETE));
    }
}

TEST_F(URLLoaderTest, CloseStopsTheTransferAndNoEventFollows)
{
    // Closed at once, and closed after the status arrived but before the body ended.
    for (const bool afterStatus : {false, true}) {
        SCOPED_TRACE(afterStatus);
        URLLoader loader;
        Recorder events(loader);
        loader.load(URLRequest(server->url("/slow/1000?delay=400")));
        if (afterStatus) {
            ASSERT_TRUE(waitUntil([&] { return events.types.contains(HTTPStatusEvent::HTTP_STATUS); }));
        }
        // Events that came before the close are allowed, so the count is taken just before close()
        // and only growth after it fails the test.
        const qsizetype before = events.types.size();
        loader.close();
        EXPECT_FALSE(loader.isLoading());
        // Without this wait the unchanged count would prove nothing, since the closed transfer
        // might not have ended yet.
        EXPECT_TRUE(testing_support::waitForBackgroundWork()) << "the closed transfer's end has come and gone";
        EXPECT_EQ(events.types.size(), before) << events.types.join(",").toStdString();
    }
    // The loader can load again after a close.
    URLLoader loader;
    Recorder events(loader);
    // No close() stands between these two loads: the second load() itself has to drop the transfer
    // that still hangs.
    loader.load(URLRequest(server->url("/hang")));
    loader.load(URLRequest(server->url("/text")));
    ASSERT_TRUE(waitUntil([&] { return events.finished(); }));
    // Both transfers share one recorder, so an end reported for the dropped one would show up in
    // these counts.
    EXPECT_EQ(events.types.count(Event::COMPLETE), 1);
    EXPECT_EQ(events.types.count(ErrorEvent::IO_ERROR), 0) << "the first transfer reports nothing";
}

TEST_F(URLLoaderTest, ALoaderDestroyedInFlightIsNeverCalledBack)
{
    // The wait below looks for exactly one running job, so a transfer left over from an earlier
    // test would spoil the count.
    ASSERT_TRUE(testing_support::waitForBackgroundWork()) << "transfers of earlier tests";
    int events = 0;
    {
        // Giving the request to the constructor starts the load at once. The listeners can still
        // be added afterwards because events are dispatched later, on the main thread.
        auto hanging = std::make_unique<URLLoader>(URLRequest(server->url("/hang")));
        hanging->addEventListener(ErrorEvent::IO_ERROR, [&](Event&) { ++events; });
        auto quick = std::make_unique<URLLoader>(URLRequest(server->url("/text")));
        quick->addEventListener(Event::COMPLETE, [&](Event&) { ++events; });
        // Let the quick one's reply be posted to the main thread (its work has ended; the
        // hanging one's has not), then destroy both before the posted callbacks run.
        EXPECT_TRUE(testing_support::spinUntil([] { return platform::runningBackgroundJobs() == 1; }));
    }
    // Gives the callbacks of both transfers their chance to run, so a loader that was still called
    // back would raise the counter.
    EXPECT_TRUE(testing_support::waitForBackgroundWork());
    EXPECT_EQ(events, 0);
}

TEST_F(URLLoaderTest, QuittingRightAfterTheOwnerWentJoinsEveryTransfer)
{
    // A view that owns a load goes, and the application quits in the same turn; another
    // load still runs at the exit. The exit cancels and joins both; nothing is called back.
    Application app;
    int events = 0;
    auto view = std::make_unique<QObject>();
    auto owned = std::make_unique<URLLoader>(URLRequest(server->url("/hang")));
    owned->addEventListener(ErrorEvent::IO_ERROR, [&](Event&) { ++events; });
    // This loader lives until the end of the test, so at the exit its transfer has an owner, while
    // the one of the view has none any more.
    URLLoader running(URLRequest(server->url("/slow/1000?delay=400")));
    running.addEventListener(HTTPStatusEvent::HTTP_STATUS, [&](Event&) { ++events; });
    running.addEventListener(ErrorEvent::IO_ERROR, [&](Event&) { ++events; });
    // Destroying the view emits destroyed, which resets the loader in the same call; view.reset()
    // therefore returns with the loader gone and its transfer abandoned.
    QObject::connect(view.get(), &QObject::destroyed, [&] { owned.reset(); });
    view.reset();
    // The timer can fire only once exec() runs the event loop, so the exit is asked for from
    // inside the loop.
    QTimer::singleShot(0, [&] { app.exit(0); });
    EXPECT_EQ(app.exec(), 0);
    // Read straight after exec() with no wait between, so exec() itself must have joined the
    // transfers before it returned.
    EXPECT_EQ(platform::runningBackgroundJobs(), 0) << "a transfer outlived the exit";
    // Runs whatever was still posted, so that a callback arriving after the exit would be counted
    // below.
    platform::runPostedCallbacks();
    EXPECT_EQ(events, 0);
}

TEST_F(URLLoaderTest, AListenerMayDestroyTheLoaderOrLoadAgain)
{
    auto* loader = new URLLoader;
    int completes = 0;
    bool deleted = false;
    loader->addEventListener(Event::COMPLETE, [&](Event&) {
        // The first completion, of /bytes/10, starts a second load from inside the dispatch; the
        // second, of /text, deletes the loader.
        if (++completes == 1) {
            loader->load(URLRequest(server->url("/text")));
        } else {
            // The loader goes away while it is dispatching COMPLETE, so the dispatching code must
            // not touch the loader after this listener returns.
            delete loader;
            deleted = true;
        }
    });
    loader->load(URLRequest(server->url("/bytes/10")));
    ASSERT_TRUE(waitUntil([&] { return deleted; }));
    EXPECT_EQ(completes, 2);
}

} // namespace
