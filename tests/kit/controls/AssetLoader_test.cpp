// Picture loaders: asset ids, local paths (with "#"), http(s) addresses through the URL
// loader, their events, superseded loads, sizing in proportion, and bitmaps of one's own.
#include "ControlsFixture.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/display/Bitmap.h"
#include "kit/time/Timeout.h"
#include "support/FakeServer.h"

#include <QImage>

using namespace kit;
using kit::test::ControlsFixture;
using testing_support::FakeServer;
using testing_support::waitUntil;

namespace {

// Runs picture loaders on the fixture's stage against bundled assets, files written for the test
// and a fake server. The usual path is to attach a log with record, set a source, wait until the
// log has an entry, then validate the stage before reading sizes. The server is started once and
// shared by the whole suite, so its list of requests grows from test to test. The assets are
// initialised and unloaded around each single test. A load that should report nothing is checked
// after settle, since an empty log proves little while work is still under way.
struct AssetLoaderTest : ControlsFixture {
    static void SetUpTestSuite()
    {
        testing_support::startForSuite(server, {"http", "https", "https-unknown-ca"}, {"pictures"});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    AssetLoaderTest() { Assets::init(testing_support::testData(QStringLiteral("kit/assets/"))); }
    ~AssetLoaderTest() override { Assets::unloadAll(); }

    // Records the loader's events by type.
    static std::shared_ptr<QStringList> record(AssetLoader& loader)
    {
        // The listeners hold the log by shared pointer, so an event that arrives after the test
        // body has dropped its own copy still writes to a live list.
        auto log = std::make_shared<QStringList>();
        for (const QString& type : {Event::COMPLETE, ErrorEvent::IO_ERROR, ErrorEvent::SECURITY_ERROR})
            loader.addEventListener(type, [log, type](Event&) { *log << type; });
        return log;
    }

    static QString writePicture(const QString& name, int w, int h)
    {
        const QString path = testing_support::makeTempDir() + QLatin1Char('/') + name;
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x66, 0xCC));
        // The file is a real PNG in one flat colour, so a test can tell the picture from its
        // surroundings by reading a single pixel.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Waits until every load has ended and what it reported has been delivered: the
    // hand-overs of the background work, then the failures the loader reports a turn later.
    static void settle()
    {
        // The order matters: the timer is set only once the background work has been handed over,
        // so its turn comes after the failures which that work queued. The ASSERT macros need a
        // function returning void, and a failed one leaves settle alone; the calling test goes on.
        ASSERT_TRUE(testing_support::waitForBackgroundWork());
        // The flag is shared with the timer's callback, which may still run after a wait that gave
        // up and left this function.
        auto turned = std::make_shared<bool>(false);
        setTimeout([turned] { *turned = true; }, 0);
        ASSERT_TRUE(waitUntil([turned] { return *turned; }));
    }

    static FakeServer* server;
};

// Null until SetUpTestSuite has run, so the server's addresses can be built inside test bodies but
// not in static data.
FakeServer* AssetLoaderTest::server = nullptr;

} // namespace

TEST_F(AssetLoaderTest, AssetAtHandCompletesDuringTheAssignment)
{
    // The log is attached before the source is set. With an asset at hand the event is sent inside
    // set_source, and a listener added afterwards would miss it.
    auto* loader = place(new AssetLoader);
    auto log = record(*loader);
    loader->set_source(QStringLiteral("images/dot.png"));
    EXPECT_EQ(*log, QStringList({"complete"})) << "synchronous for an asset at hand";
    ASSERT_NE(loader->content(), nullptr);
    // The expected size is read from the asset itself, so the picture can be replaced without
    // touching the test.
    const BitmapData dot = Assets::getBitmapData(QStringLiteral("images/dot.png"));
    stage->validateNow();
    EXPECT_DOUBLE_EQ(loader->width(), dot.width()) << "measures the picture";
    EXPECT_DOUBLE_EQ(loader->height(), dot.height());

    // The log still holds the entry from the first assignment; a second load of the same source
    // would make it two.
    loader->set_source(QStringLiteral("images/dot.png"));
    EXPECT_EQ(log->size(), 1) << "the same source again does nothing";
    loader->set_source(QString());
    EXPECT_EQ(loader->content(), nullptr) << "no source: no picture";
    stage->validateNow();
    EXPECT_DOUBLE_EQ(loader->width(), 0);
}

TEST_F(AssetLoaderTest, CompleteListenerOfTheConstructorHearsIt)
{
    int completes = 0;
    // The event is sent while the constructor runs, before any addEventListener call could be made
    // on the object. Passing the listener to the constructor is what lets it hear an asset that is
    // at hand.
    AssetLoader loader(QStringLiteral("images/dot.png"), [&](Event&) { ++completes; });
    EXPECT_EQ(completes, 1);
}

TEST_F(AssetLoaderTest, FailuresComeLaterAsIoErrors)
{
    // Three ways to fail: an asset id that is not known, an asset whose bytes do not decode, and
    // an absolute path to a file that is not there. All of them must end in the same single event
    // and leave no content.
    for (const QString& source : {QStringLiteral("images/unknown.png"), QStringLiteral("images/broken.png"),
                                  QStringLiteral("/no/such/folder/cover.png")}) {
        auto* loader = place(new AssetLoader);
        auto log = record(*loader);
        loader->set_source(source);
        // Success with an asset at hand is reported at once, but failure is not. A caller may thus
        // set the source first and add its error listener right after.
        EXPECT_TRUE(log->isEmpty()) << "never during the assignment: " << source.toStdString();
        EXPECT_TRUE(waitUntil([&] { return !log->isEmpty(); }, 3000)) << source.toStdString();
        EXPECT_EQ(*log, QStringList({"ioError"})) << source.toStdString();
        EXPECT_EQ(loader->content(), nullptr);
    }
}

TEST_F(AssetLoaderTest, LocalPathWithAHash)
{
    // In a URL a "#" starts the fragment. Were the path treated as one, the file name would be cut
    // to "cover " and the load would fail.
    const QString path = writePicture(QStringLiteral("cover #1.png"), 40, 30);
    auto* loader = place(new AssetLoader(path));
    // Attaching the log after the constructor was given the path is early enough here: a file's
    // result is delivered in a later turn, unlike that of an asset at hand.
    auto log = record(*loader);
    ASSERT_TRUE(waitUntil([&] { return !log->isEmpty(); }, 3000));
    EXPECT_EQ(*log, QStringList({"complete"}));
    EXPECT_DOUBLE_EQ(loader->originalSourceWidth(), 40);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(loader->width(), 40);
    EXPECT_DOUBLE_EQ(loader->height(), 30);
}

// A loader given both sides decodes a larger picture at that size (the offscreen screen's
// scale is 1), not at its own; without a size it keeps the picture's own.
TEST_F(AssetLoaderTest, ASizedLoaderDecodesAtItsSize)
{
    const QString path = writePicture(QStringLiteral("large.png"), 2000, 1000);
    auto* sized = place(new AssetLoader);
    // The size is set before the source so that it is already known when the load starts. The
    // picture must fit 100 by 100: the scale is the smaller of 100/2000 and 100/1000, which is
    // 0.05, giving 100 by 50.
    sized->setSize(100, 100);
    sized->set_source(path);
    auto* natural = place(new AssetLoader(path));
    ASSERT_TRUE(waitUntil([&] { return sized->content() && natural->content(); }, 5000));
    // originalSourceWidth gives the size of the decoded bitmap, not that of the file, which is how
    // the test can see that less was decoded.
    EXPECT_DOUBLE_EQ(sized->originalSourceWidth(), 100);
    EXPECT_DOUBLE_EQ(sized->originalSourceHeight(), 50);
    EXPECT_DOUBLE_EQ(natural->originalSourceWidth(), 2000);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(sized->content()->width(), 100) << "shown as before: fitted to the loader";
}

// A loader held only by its limits (a zoomed picture, say) decodes a larger picture no
// larger than they let it show; a limit on one side alone holds that side.
TEST_F(AssetLoaderTest, ALoaderWithLimitsDecodesWithinThem)
{
    const QString path = writePicture(QStringLiteral("large.png"), 2000, 1000);
    // With both limits at 300 the width decides: 300/2000 is 0.15, so 2000 by 1000 becomes 300 by
    // 150. With maxWidth 500 alone the scale is 0.25, and the height follows to 250 though nothing
    // limits it.
    auto* boxed = place(new AssetLoader);
    boxed->set_maxWidth(300);
    boxed->set_maxHeight(300);
    boxed->set_source(path);
    auto* narrow = place(new AssetLoader, 10, 400);
    narrow->set_maxWidth(500);
    narrow->set_source(path);
    ASSERT_TRUE(waitUntil([&] { return boxed->content() && narrow->content(); }, 5000));
    EXPECT_DOUBLE_EQ(boxed->originalSourceWidth(), 300);
    EXPECT_DOUBLE_EQ(boxed->originalSourceHeight(), 150);
    EXPECT_DOUBLE_EQ(narrow->originalSourceWidth(), 500);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(boxed->width(), 300) << "shown as before: the limits hold it";
    EXPECT_DOUBLE_EQ(boxed->height(), 150);
    EXPECT_DOUBLE_EQ(narrow->height(), 250);
}

TEST_F(AssetLoaderTest, RemotePicturesAndTheirFailures)
{
    struct Case {
        QString source;
        QString event;
        const char* why;
    };
    // A certificate that cannot be verified has its own event, so a caller can tell it from a
    // picture that is missing or unreadable. Those last two both arrive as an I/O error.
    const Case cases[] = {
        {server->url("/picture/64x48.png", "https"), Event::COMPLETE, "a picture over https"},
        {server->url("/picture/20x20.png", "https-unknown-ca"), ErrorEvent::SECURITY_ERROR, "unverified certificate"},
        {server->url("/not-a-picture.png", "https"), ErrorEvent::IO_ERROR, "bytes that are no picture"},
        {server->url("/status/404", "https"), ErrorEvent::IO_ERROR, "a missing picture"},
    };
    for (const Case& c : cases) {
        auto* loader = place(new AssetLoader(c.source));
        auto log = record(*loader);
        ASSERT_TRUE(waitUntil([&] { return !log->isEmpty(); }, 5000)) << c.why;
        EXPECT_EQ(*log, QStringList({c.event})) << c.why;
    }
    // The table checks events only; this load checks that a remote picture also gives the loader
    // its size.
    auto* loader = place(new AssetLoader(server->url("/picture/64x48.png", "https")));
    auto log = record(*loader);
    ASSERT_TRUE(waitUntil([&] { return !log->isEmpty(); }, 5000));
    stage->validateNow();
    EXPECT_DOUBLE_EQ(loader->width(), 64);
    EXPECT_DOUBLE_EQ(loader->height(), 48);
}

// The loader's source setter decides what is fetched, whoever sets it: a plain http address
// sends nothing and fails as an unreadable picture would.
TEST_F(AssetLoaderTest, APlainHttpAddressSendsNothing)
{
    // Earlier tests have left requests on the shared server, so the count is compared with its
    // value at the start rather than with zero.
    const size_t before = server->requests().size();
    // URL schemes ignore case. The second address, with its scheme in capitals, fails the test if
    // the check for plain http looks for lower-case letters only.
    for (const QString& source : {server->url("/picture/8x8.png?plain-http"),
                                  server->url("/picture/8x8.png?upper").replace("http://", "HTTP://")}) {
        auto* loader = place(new AssetLoader);
        auto log = record(*loader);
        loader->set_source(source);
        EXPECT_TRUE(log->isEmpty()) << "never during the assignment";
        ASSERT_TRUE(waitUntil([&] { return !log->isEmpty(); }, 3000)) << source.toStdString();
        EXPECT_EQ(*log, QStringList({ErrorEvent::IO_ERROR})) << source.toStdString();
        EXPECT_EQ(loader->content(), nullptr);
    }
    // The error event alone does not prove that nothing was sent. The count is read only after
    // pending work has ended, when a late request would have shown up.
    settle();
    EXPECT_EQ(server->requests().size(), before) << "no request reached the server";
}

TEST_F(AssetLoaderTest, RemoteLoadsSendTheRequestHeadersGivenOnce)
{
    // The query strings "plain" and "headers" do nothing to the picture; they mark the two
    // requests so that they can be found in the server's list.
    auto* plain = place(new AssetLoader(server->url("/picture/8x8.png?plain", "https")));
    auto plainLog = record(*plain);
    auto* loader = place(new AssetLoader);
    EXPECT_TRUE(loader->requestHeaders().empty());
    // The headers are set before the source, because the request they belong to starts with the
    // source.
    loader->set_requestHeaders({{"User-Agent", "Probe/2.0 +https://example.org"}, {"X-Extra", "1"}});
    auto log = record(*loader);
    loader->set_source(server->url("/picture/8x8.png?headers", "https"));
    ASSERT_TRUE(waitUntil([&] { return !log->isEmpty() && !plainLog->isEmpty(); }, 5000));
    EXPECT_EQ(*log, QStringList({Event::COMPLETE}));
    std::optional<testing_support::RecordedRequest> withHeaders, without;
    for (const auto& r : server->requests()) {
        if (r.query == "headers")
            withHeaders = r;
        if (r.query == "plain")
            without = r;
    }
    // Both requests must have been found before the optionals are dereferenced below.
    ASSERT_TRUE(withHeaders && without);
    // The server returns every value sent under a name. A list of exactly one shows that the given
    // User-Agent stands in place of any default instead of beside it.
    EXPECT_EQ(withHeaders->headerValues("User-Agent"), QList<QByteArray>{"Probe/2.0 +https://example.org"});
    EXPECT_EQ(withHeaders->headerValues("X-Extra"), QList<QByteArray>{"1"});
    EXPECT_TRUE(without->headerValues("X-Extra").isEmpty()) << "none by default";
}

TEST_F(AssetLoaderTest, ASupersededLoadReportsNothing)
{
    // The reply is held back for 300 ms, so the file set next takes over while this load is still
    // running. Without the settle below, the test could end before the old reply had a chance to
    // report.
    auto* loader = place(new AssetLoader(server->url("/slow/10?delay=300", "https")));
    auto log = record(*loader);
    const QString path = writePicture(QStringLiteral("later.png"), 10, 10);
    loader->set_source(path);
    ASSERT_TRUE(waitUntil([&] { return !log->isEmpty(); }, 3000));
    settle(); // the slow reply's end has come and gone
    EXPECT_EQ(*log, QStringList({"complete"}));
    EXPECT_DOUBLE_EQ(loader->originalSourceWidth(), 10);
}

TEST_F(AssetLoaderTest, KeepsProportionsWithinLimitsAndSizes)
{
    // The bitmaps are shown directly, with no loading, so only the sizing is tested. Here maxWidth
    // 100 halves 200 by 100 to 100 by 50.
    auto* limited = place(new AssetLoader);
    limited->showBitmap(BitmapData(200, 100, false, 0xFF3366CC));
    limited->set_maxWidth(100);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(limited->width(), 100);
    EXPECT_DOUBLE_EQ(limited->height(), 50) << "shrunk in proportion";

    // Height 120 against a limit of 60 gives a scale of one half, so the width drops from 60 to 30
    // although no width limit is set.
    auto* tall = place(new AssetLoader, 200, 10);
    tall->showBitmap(BitmapData(60, 120, false, 0xFF3366CC));
    tall->set_maxHeight(60);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(tall->width(), 30) << "a tall picture is held by maxHeight";
    EXPECT_DOUBLE_EQ(tall->height(), 60);

    // Only the width is given: 50/200 is a quarter, and the height becomes 100/4 = 25.
    auto* oneSide = place(new AssetLoader, 10, 100);
    oneSide->showBitmap(BitmapData(200, 100, false, 0xFF3366CC));
    oneSide->set_width(50);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(oneSide->height(), 25) << "the other side follows";

    // Given both sides, the loader keeps its box and the picture inside is enlarged to fit. The
    // scale is the smaller of 300/200 and 300/100, so 1.5, which gives 300 by 150. The 150 left
    // over is split evenly, hence y = 75.
    auto* boxed = place(new AssetLoader, 10, 200);
    boxed->showBitmap(BitmapData(200, 100, false, 0xFF3366CC));
    boxed->setSize(300, 300);
    stage->validateNow();
    DisplayObject* content = boxed->content();
    EXPECT_DOUBLE_EQ(content->width(), 300);
    EXPECT_DOUBLE_EQ(content->height(), 150);
    EXPECT_DOUBLE_EQ(content->y(), 75) << "centred";
}

TEST_F(AssetLoaderTest, ShowBitmapReplacesARunningLoadAndDispatchesNothing)
{
    auto* loader = place(new AssetLoader(server->url("/picture/64x48.png", "https")));
    auto log = record(*loader);
    // The bitmap is put in while the remote load is still running. Neither the bitmap nor the
    // replaced load may send an event, and the load must not overwrite the bitmap when it ends.
    loader->showBitmap(BitmapData(12, 12, false, 0xFF000000));
    settle(); // the replaced load's end has come and gone
    EXPECT_TRUE(log->isEmpty());
    EXPECT_DOUBLE_EQ(loader->originalSourceWidth(), 12);
    // Showing a bitmap leaves the source property as it was, so source does not tell what is on
    // display.
    EXPECT_EQ(loader->source(), server->url("/picture/64x48.png", "https"));
    loader->clearContent();
    EXPECT_EQ(loader->content(), nullptr);
}

TEST_F(AssetLoaderTest, Screenshot)
{
    kit::test::Sheet sheet;
    auto* natural = place(new AssetLoader(writePicture(QStringLiteral("a.png"), 60, 40)));
    ASSERT_TRUE(waitUntil([&] { return natural->content() != nullptr; }, 3000));
    stage->validateNow();
    sheet.add("60x40", *natural);
    auto* boxed = place(new AssetLoader, 100, 10);
    boxed->showBitmap(BitmapData(200, 100, false, 0xFF0969DA));
    boxed->setSize(80, 80);
    // The outline marks the loader's 80 by 80 box on the sheet, so that the empty space above and
    // below the picture can be seen.
    boxed->graphics().lineStyle(1, 0xAEB6BE);
    boxed->graphics().drawRect(0, 0, 80, 80);
    stage->validateNow();
    sheet.add("200x100 in 80x80", *boxed);
    sheet.save(QStringLiteral("AssetLoader"));

    // Its own size when none is given; otherwise fitted, in proportion and centred: a band
    // of 80 by 40 across the middle, nothing of the picture above or below it.
    const QImage shown = sheet.image("60x40");
    // The mask in the pixel checks drops the alpha byte, leaving the colour alone to be compared.
    EXPECT_EQ(shown.size(), QSize(60, 40));
    EXPECT_EQ(shown.pixel(30, 20) & 0xFFFFFF, 0x3366CCu);
    const QImage fitted = sheet.image("200x100 in 80x80").convertToFormat(QImage::Format_ARGB32);
    // Guards the pixel reads below, which go down to row 70. The picture is 40 high in a box of
    // 80, so it covers rows 20 to 60: 22 and 40 lie inside it, 10 and 70 outside.
    ASSERT_GE(fitted.height(), 80);
    EXPECT_EQ(fitted.pixel(40, 40) & 0xFFFFFF, 0x0969DAu) << "the middle";
    EXPECT_EQ(fitted.pixel(40, 22) & 0xFFFFFF, 0x0969DAu) << "just inside the band";
    EXPECT_NE(fitted.pixel(40, 10) & 0xFFFFFF, 0x0969DAu) << "above the band";
    EXPECT_NE(fitted.pixel(40, 70) & 0xFFFFFF, 0x0969DAu) << "below the band";
}
