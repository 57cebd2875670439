// The Discogs result cell: artist, title and description from a result, the thumbnail
// through the loader (cache, stand-in, failure, reset, destruction), the magnifier on a
// reused cell, the release page it opens and the YAML it copies.
#include "views/renderers/TitleDescDiscogsColumnRenderer.h"

#include "../../CellGeometry.h"
#include "../../scripts/services/DiscogsStandIn.h"
#include "app/ui/UiTest.h"
#include "app/views/core/PopupFixture.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/core/System.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/testing/Screenshot.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "scripts/data/Constants.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "support/ServiceViews.h"
#include "ui/BorderedThumbnail.h"
#include "ui/CoverImagePopup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTest>
#include <QDir>
#include <QPointer>
#include <QUrl>

using namespace tesmora;
using Loader = DiscogsThumbnailLoader;
using testing_support::parsedByPyYaml;
using testing_support::waitUntil;

namespace {

// Takes over https links for as long as an instance lives. QDesktopServices::openUrl then calls
// open() on this object instead of starting a browser, so a test can compare the exact address.
// The handler belongs to the whole process, so two instances must not overlap: the destructor of
// either one removes the handler for both.
class DiscogsCellOpenedUrls : public QObject {
    Q_OBJECT
public:
    // Qt finds "open" by name through the meta-object. The method must therefore stay Q_INVOKABLE,
    // and the .moc include further down must stay too.
    DiscogsCellOpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~DiscogsCellOpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    Q_INVOKABLE void open(const QUrl& url) { opened.append(url.toString()); }
    QStringList opened;
};

// The colour a rendering of root shows at the middle of part, one of its descendants.
QColor discogsCellColourAtMiddleOf(const QImage& image, const kit::DisplayObject& root, const kit::DisplayObject& part)
{
    // The image starts at root's corner, while localToGlobal gives stage positions, so root's own
    // origin is subtracted. With root at x 300 and a part 100 wide at x 310, the middle is 360
    // globally and 60 in the image.
    const kit::Point at = part.localToGlobal({part.width() / 2, part.height() / 2});
    const kit::Point base = root.localToGlobal({0, 0});
    return ui_test::colourAt(image, root, at.x - base.x, at.y - base.y);
}

std::shared_ptr<DiscogsResultsItem> resultOf(const char* json)
{
    return std::make_shared<DiscogsResultsItem>(
        DiscogsResultsItem::objectFromString(platform::parseJson(std::string_view(json))));
}

// A complete result that most tests start from. The description takes the first label, the year,
// the country, format_quantity with the first format, then the descriptions of the first formats
// record: "Acme, 1969, US, 1 Vinyl, LP, Album". The thumb is empty, so a cell given this result
// unchanged starts no download.
const char* const FULL = R"({
  "country": "US", "year": "1969", "format": ["Vinyl", "LP", "Album"], "label": ["Acme", "Other"],
  "type": "release", "genre": ["Rock"], "style": ["Prog Rock"], "id": 1234561,
  "barcode": ["5 012345 678901"], "user_data": {"in_wantlist": false, "in_collection": true},
  "master_id": 98001, "master_url": "https://api.discogs.com/masters/98001",
  "uri": "/release/1234561-Artist-Album", "catno": "TSM 001", "title": "Artist - Album - Live",
  "thumb": "", "cover_image": "https://img.example/cover-1.jpg",
  "resource_url": "https://api.discogs.com/releases/1234561", "community": {"want": 11, "have": 41},
  "format_quantity": 1,
  "formats": [{"name": "Vinyl", "qty": "1", "descriptions": ["LP", "Album"], "text": "Gatefold"}]
})";

struct DiscogsCellTest : test::PopupFixture {
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        server = discogs_testing::startStandIn().release();
        testing_support::giveZoomItsPopup();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // The loader's delays are static and outlive a test, so they are shortened here and put back
    // in the destructor. With 400 ms as the time-out, a hanging download ends within a test's
    // waits. The cache folder has to exist because tests save pictures straight into it, and
    // QImage::save creates no folders.
    DiscogsCellTest()
    {
        Loader::THROTTLE_DELAY_MS = 20;
        Loader::LOAD_TIMEOUT_MS = 400;
        QDir().mkpath(Constants::getSearchThumbCachePath());
    }
    // The queue is emptied first, so that only a download already running is left to wait for. The
    // normal delays return after that wait, and the next test does not inherit this one's
    // requests. The site address is unset here so that it goes whichever way the test ended.
    ~DiscogsCellTest() override
    {
        Loader::clearQueue();
        waitUntil([] { return !Loader::isProcessing(); }, 5000);
        Loader::THROTTLE_DELAY_MS = 1000;
        Loader::LOAD_TIMEOUT_MS = 15000;
        qunsetenv("TESMORA_DISCOGS_SITE_ADDRESS");
    }
    // Builds a cell on the stage and gives it its data. validateNow() runs the pending update at
    // once, so a caller can read labels and sizes without waiting for the event loop.
    TitleDescDiscogsColumnRenderer* cell(const std::shared_ptr<DiscogsResultsItem>& result)
    {
        auto* c = new TitleDescDiscogsColumnRenderer;
        c->setSize(700, 170);
        top->addChild(c);
        c->set_data(result);
        stage->validateNow();
        return c;
    }
    // Starts from FULL and replaces both picture addresses. Leaving out the cover clears it;
    // FULL's own cover address is not kept.
    static std::shared_ptr<DiscogsResultsItem> withThumb(const QString& thumb, const QString& cover = {})
    {
        auto r = resultOf(FULL);
        r->set_thumb(thumb);
        r->set_cover_image(cover);
        return r;
    }
    static QString picture(const QString& kindAndName)
    {
        return server->url("/discogs/picture/" + kindAndName, "https");
    }
    static inline testing_support::FakeServer* server = nullptr;
};

TEST_F(DiscogsCellTest, ArtistTitleAndDescriptionFromTheResult)
{
    struct Case {
        const char* json;
        const char* artist;
        const char* title;
        const char* description;
        const char* why;
    } cases[] = {
        {FULL, "Artist", "Album", "Acme, 1969, US, 1 Vinyl, LP, Album", "a third piece is not shown"},
        {R"({"title": "Only One Name", "label": ["Acme"], "year": "1969", "country": "US", "format_quantity": 1,
             "format": ["Vinyl"], "formats": [{"descriptions": ["LP", "Album"]}]})",
         "Only One Name", "", "Acme, 1969, US, 1 Vinyl, LP, Album", "no separator: the whole title, no title line"},
        {R"({"title": "A - B", "label": ["Acme"], "country": "US", "format_quantity": 1, "format": ["Vinyl"],
             "formats": [{"descriptions": ["LP", "Album"]}]})",
         "A", "B", "Acme, null, US, 1 Vinyl, LP, Album", "a missing year reads null"},
        {R"({"title": "A - B", "label": ["Acme"], "year": "1969", "country": "US", "format_quantity": 1,
             "format": ["Vinyl"], "formats": [{"text": "Gatefold"}]})",
         "A", "B", "Acme, 1969, US, 1 Vinyl, ", "a format record without descriptions ends in a comma"},
        {R"({"title": "A-B"})", "A-B", "", "null, null, null, null null, ", "a hyphen without blanks is no separator"},
    };
    // One cell goes through all the cases, so a text left over from the previous result would show
    // up as a mismatch.
    auto* c = cell(resultOf(FULL));
    for (const Case& k : cases) {
        c->set_data(resultOf(k.json));
        stage->validateNow();
        EXPECT_EQ(c->lblArtist()->text(), QString::fromUtf8(k.artist)) << k.why;
        EXPECT_EQ(c->lblTitle()->text(), QString::fromUtf8(k.title)) << k.why;
        EXPECT_EQ(c->lblDescription()->text(), QString::fromUtf8(k.description)) << k.why;
    }
    // Depends on the table's order: the last case left "A-B" in the artist label, and that is the
    // text expected to survive here.
    c->set_data(QStringLiteral("not a result"));
    EXPECT_EQ(c->stateData(), nullptr) << "another type is no result";
    stage->validateNow();
    EXPECT_EQ(c->lblArtist()->text(), QStringLiteral("A-B")) << "no data leaves the cell as it was";
}

TEST_F(DiscogsCellTest, OpensOnlyAPathOnTheSiteAndTracesTheRest)
{
    DiscogsCellOpenedUrls urls;
    // The cell shares this object. The loop below changes only its uri and never calls set_data
    // again, so the button has to read the uri at the moment it is pressed.
    auto result = resultOf(FULL);
    auto* c = cell(result);
    struct Case {
        const char* uri;
        const char* opened; // null: nothing opens
        const char* why;
    } cases[] = {
        {"/release/1", "https://www.discogs.com/release/1", "the site and the path"},
        {"/release/1?x=1#y", "https://www.discogs.com/release/1%3Fx=1%23y", "query marks stay in the path"},
        {"//x.example/y", nullptr, "another host"},
        {"@x.example/y", nullptr, "user information"},
        {"release/1", nullptr, "no leading slash"},
        {"", nullptr, "empty"},
    };
    for (const Case& k : cases) {
        // Both records are emptied for each case, so neither an address nor a trace line from an
        // earlier one can satisfy the checks.
        urls.opened.clear();
        test::tracedLines().clear();
        result->set_uri(QString::fromUtf8(k.uri));
        c->btnOpen()->dispatchEvent(*std::make_unique<kit::Event>(kit::Button::TRIGGER));
        if (k.opened) {
            EXPECT_EQ(urls.opened, QStringList{QString::fromUtf8(k.opened)}) << k.why;
        } else {
            EXPECT_TRUE(urls.opened.isEmpty()) << k.why;
            EXPECT_TRUE(traced(QStringLiteral("Open in Discogs"))) << k.why;
        }
    }
    // releasePage() picks up the variable at the call, so no new cell is needed. The setting ends
    // in a slash and the uri begins with one, yet the expected address has a single slash between
    // "discogs" and "release".
    qputenv("TESMORA_DISCOGS_SITE_ADDRESS", "https://mirror.example/discogs/");
    EXPECT_EQ(TitleDescDiscogsColumnRenderer::releasePage(QStringLiteral("/release/1")).toString(),
              QStringLiteral("https://mirror.example/discogs/release/1"))
        << "the site setting's own path is kept";
    qputenv("TESMORA_DISCOGS_SITE_ADDRESS", "http://plain.example");
    EXPECT_FALSE(TitleDescDiscogsColumnRenderer::releasePage(QStringLiteral("/release/1")).isValid())
        << "only an https site";
}

// The steps run on one cell and build on each other: each set_data must also replace the state
// that the step before left in the frame.
TEST_F(DiscogsCellTest, ThumbnailFromCacheStandInAndFailure)
{
    // Cached: shown during the call, nothing pending.
    const QString cached = picture("ok/cached-1.jpg");
    // Placing a file at the cache path is what makes the address count as cached. The pixels are
    // never set, because this test only looks at states and paths.
    QImage(4, 4, QImage::Format_RGB32).save(Loader::getCachePath(cached), "JPG");
    auto* c = cell(withThumb(cached));
    EXPECT_EQ(c->currentRequest(), nullptr);
    EXPECT_EQ(c->alThumb()->currentUrl(), Loader::getCachePath(cached));
    // Only "not idle" is checked: without a request, the cached file itself may still be loading
    // or may already be shown.
    EXPECT_NE(c->alThumb()->loadState(), BorderedThumbnail::STATE_IDLE);

    // No address: no request, an empty frame, the magnifier still there.
    c->set_data(withThumb(QString()));
    stage->validateNow();
    EXPECT_EQ(c->currentRequest(), nullptr);
    EXPECT_EQ(c->alThumb()->loadState(), BorderedThumbnail::STATE_IDLE);
    EXPECT_TRUE(c->zoom()->visible());
    EXPECT_EQ(Loader::queueLength(), 0);

    // From the stand-in.
    ASSERT_TRUE(server->isRunning());
    const QString remote = picture("ok/remote-1.jpg");
    c->set_data(withThumb(remote));
    stage->validateNow();
    EXPECT_NE(c->currentRequest(), nullptr);
    EXPECT_EQ(c->alThumb()->loadState(), BorderedThumbnail::STATE_LOADING);
    ASSERT_TRUE(waitUntil([&] { return c->alThumb()->loadState() == BorderedThumbnail::STATE_LOADED; }, 10000));
    EXPECT_EQ(c->currentRequest(), nullptr);
    // A downloaded picture is shown from its cache file, so the frame's address is the local path
    // and not the remote one.
    EXPECT_EQ(c->alThumb()->currentUrl(), Loader::getCachePath(remote));

    // A picture that is not there: the failed look; a click on it asks again.
    const QString missing = picture("missing/gone-1.jpg");
    c->set_data(withThumb(missing));
    stage->validateNow();
    ASSERT_TRUE(waitUntil([&] { return c->alThumb()->loadState() == BorderedThumbnail::STATE_ERROR; }, 15000));
    // Counted after the first failure, however many requests that load made. The check at the end
    // asks only for more than this, not for an exact number.
    const int asked = discogs_testing::requestsTo(*server, "/discogs/picture/missing/gone-1.jpg");
    // The getter returns the callback that a click on the failed frame would run. It is checked
    // first because the next line calls it directly, through the second pair of parentheses.
    ASSERT_TRUE(c->alThumb()->onRetryRequest());
    c->alThumb()->onRetryRequest()();
    EXPECT_EQ(c->alThumb()->loadState(), BorderedThumbnail::STATE_LOADING);
    EXPECT_NE(c->currentRequest(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return c->alThumb()->loadState() == BorderedThumbnail::STATE_ERROR; }, 15000));
    EXPECT_GT(discogs_testing::requestsTo(*server, "/discogs/picture/missing/gone-1.jpg"), asked);
}

TEST_F(DiscogsCellTest, ResetOrDestructionWhilePendingHearsNothing)
{
    ASSERT_TRUE(server->isRunning());
    auto* c = cell(withThumb(picture("hang/reset-1.jpg")));
    // Held separately from the cell, which lets go of its request on reset, so the cancelled flag
    // can still be read afterwards.
    auto pending = c->currentRequest();
    ASSERT_NE(pending, nullptr);
    c->resetFields();
    EXPECT_TRUE(pending->cancelled);
    EXPECT_EQ(c->currentRequest(), nullptr);
    EXPECT_EQ(c->alThumb()->loadState(), BorderedThumbnail::STATE_IDLE);
    EXPECT_TRUE(c->alThumb()->currentUrl().isEmpty());

    // A second cell queued behind a hanging download, then destroyed: its request is
    // cancelled and the loader's time-out calls nobody.
    auto* gone = cell(withThumb(picture("hang/destroy-1.jpg")));
    // Once the cell is deleted, this is the only way left to look at its request; gone itself must
    // not be touched again.
    auto orphan = gone->currentRequest();
    ASSERT_NE(orphan, nullptr);
    delete gone;
    EXPECT_TRUE(orphan->cancelled);
    // Waits until the loader is idle, past the 400 ms time-out, so that a late answer would arrive
    // while the test is still watching. A callback into the deleted cell would show here.
    EXPECT_TRUE(waitUntil([] { return !Loader::isProcessing(); }, 10000));
    EXPECT_EQ(c->alThumb()->loadState(), BorderedThumbnail::STATE_IDLE) << "the reset cell stayed empty";
}

// The first cover is set and reset before the second arrives, as when a grid reuses a cell for
// another row. A magnifier that kept its first address would open first.jpg.
TEST_F(DiscogsCellTest, AReusedCellZoomsItsNewRowsCover)
{
    auto* c = cell(withThumb(QString(), QStringLiteral("https://img.example/first.jpg")));
    c->resetFields();
    c->set_data(withThumb(QString(), QStringLiteral("https://img.example/second.jpg")));
    stage->validateNow();
    kit::MouseEvent click(kit::MouseEvent::CLICK, true, 0, 0, 0, 0);
    c->zoom()->dispatchEvent(click);
    stage->validateNow();
    const auto popups = stage->findChildren<CoverImagePopup*>();
    // Asserted rather than expected, because front() on an empty list is undefined.
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.front()->imagePath(), QStringLiteral("https://img.example/second.jpg"));
    // Taken out of the manager before it is deleted, so the manager is not left with a popup that
    // no longer exists.
    kit::PopUpManager::removePopUp(popups.front());
    delete popups.front();
}

TEST_F(DiscogsCellTest, CopiesTheResultAsYamlThatReadsBack)
{
    auto* c = cell(resultOf(FULL));
    c->btnCopy()->dispatchEvent(*std::make_unique<kit::Event>(kit::Button::TRIGGER));
    const QString yaml = kit::System::clipboardText();
    ASSERT_TRUE(yaml.startsWith(QStringLiteral("ResourceUrl: "))) << yaml.toStdString();
    const platform::JsonValue back = parsedByPyYaml(yaml);
    // The expected value comes from the program's own conversion, so a field missing there would
    // be missing on both sides. The fixed count of 22 and the two literal values below guard
    // against that.
    const platform::JsonValue expected = DiscogsResultsItem::toAnonymousObject(*c->stateData());
    ASSERT_TRUE(back.is_object()) << yaml.toStdString();
    // Keys are collected in reading order and compared as lists, which checks their sequence as
    // well as their presence.
    std::vector<std::string> keys;
    for (const auto& [key, value] : back.items())
        keys.push_back(key);
    std::vector<std::string> expectedKeys;
    for (const auto& [key, value] : expected.items())
        expectedKeys.push_back(key);
    ASSERT_EQ(expectedKeys.size(), 22u);
    EXPECT_EQ(keys, expectedKeys) << "22 keys in order";
    EXPECT_EQ(back, expected) << yaml.toStdString();
    EXPECT_EQ(back["Title"], "Artist - Album - Live");
    EXPECT_EQ(back["Formats"][0]["descriptions"][1], "Album");
}

TEST_F(DiscogsCellTest, Screenshot)
{
    const QString cached = picture("ok/shot-1.jpg");
    QImage cover(150, 150, QImage::Format_RGB32);
    // One flat colour, so the sample does not depend on how the cover is scaled or cropped. JPEG
    // is lossy, hence the tolerance of 12 in the comparison below.
    cover.fill(QColor(0x33, 0x66, 0xCC));
    cover.save(Loader::getCachePath(cached), "JPG");
    auto* c = cell(withThumb(cached));
    // The cached file still loads (off the caller's hand): the picture is of the cover itself.
    ASSERT_TRUE(waitUntil([&] { return c->alThumb()->loadState() == BorderedThumbnail::STATE_LOADED; }, 5000));
    stage->validateNow();
    kit::test::saveScreenshot(*c, QStringLiteral("discogs-result-cell"));
    // cell() sets the height to 170; the layout may make the cell taller but not shorter.
    EXPECT_GE(c->height(), 170);
    // The cached blue cover fills the thumbnail's frame (no hourglass, no failed cross), and
    // the result's texts are whole.
    const QImage shot = kit::test::renderToImage(*c);
    const QColor middle = discogsCellColourAtMiddleOf(shot, *c, *c->alThumb());
    EXPECT_TRUE(ui_test::near(middle, QColor(0x33, 0x66, 0xCC), 12)) << middle.name().toStdString();
    for (kit::Label* text : {c->lblArtist(), c->lblTitle(), c->lblDescription()}) {
        // An empty result means the text is whole; otherwise it holds the description that is
        // printed on failure.
        const auto fault = testing_support::geometry::textFault(text);
        EXPECT_FALSE(fault) << text->text().toStdString() << ": " << fault.value_or(QString()).toStdString();
        EXPECT_TRUE(testing_support::geometry::inside(testing_support::geometry::globalRect(text),
                                                      testing_support::geometry::globalRect(c)))
            << text->text().toStdString();
    }
}

} // namespace

#include "TitleDescDiscogsColumnRenderer_test.moc"

// On the focused grid's current row: Enter takes the focus to the row's buttons, and C, O
// and Z copy, open and zoom as the buttons and the magnifier do.
TEST_F(DiscogsCellTest, TheRowsKeysReachItsButtonsAndTheMagnifier)
{
    DiscogsCellOpenedUrls urls;
    auto* c = cell(withThumb(QString(), QStringLiteral("https://img.example/cover-1.jpg")));
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus check near the end needs this.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Calls the row's handler directly, without a grid. True means that the row used the key,
    // false that it is left to others.
    const auto pressOn = [c](int key, bool ctrl = false) {
        kit::KeyboardEvent down(kit::KeyboardEvent::KEY_DOWN, key, 0, ctrl);
        return c->rowKeyDown(down);
    };
    // Emptied first, because text left by an earlier copy would begin with "ResourceUrl: " as
    // well.
    kit::System::setClipboardText(QString());
    EXPECT_TRUE(pressOn('C'));
    EXPECT_TRUE(kit::System::clipboardText().startsWith(QStringLiteral("ResourceUrl: ")));
    EXPECT_FALSE(pressOn('C', true)) << "Ctrl+C stays the window's";
    EXPECT_TRUE(pressOn('O'));
    EXPECT_EQ(urls.opened, QStringList{QStringLiteral("https://www.discogs.com/release/1234561-Artist-Album")});
    EXPECT_TRUE(pressOn('Z'));
    stage->validateNow();
    const auto popups = stage->findChildren<CoverImagePopup*>();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.front()->imagePath(), QStringLiteral("https://img.example/cover-1.jpg"));
    kit::PopUpManager::removePopUp(popups.front());
    delete popups.front();

    EXPECT_TRUE(pressOn(kit::Keyboard::ENTER));
    EXPECT_EQ(QApplication::focusWidget(), c->btnCopy()) << "Enter: the focus on the row's first button";
    EXPECT_FALSE(pressOn(kit::Keyboard::SPACE)) << "Space is the tick box's";
    // The keys are listed in the README; the tooltips keep their own texts.
    EXPECT_EQ(c->btnCopy()->toolTip(), QString()) << "its label says it";
    EXPECT_EQ(c->btnOpen()->toolTip(), QStringLiteral("Open in Discogs"));
    EXPECT_EQ(c->zoom()->toolTip(), QStringLiteral("Cover image"));
}
