// The "Title, description" cells of the collection grid: where their thumbnails come
// from, what happens to a pending download, the magnifier on reused cells, plain texts,
// the two sizes, and the YAML copy of an entry.
#include "views/renderers/TitleDescLargeGridViewColumnRenderer.h"
#include "views/renderers/TitleDescSmallGridViewColumnRenderer.h"

#include "../../CellGeometry.h"
#include "../../scripts/data/SampleEntries.h"
#include "../../scripts/services/DiscogsStandIn.h"
#include "../../themes/StageFixture.h"
#include "app/ui/UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/popups/PopUpManager.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "scripts/data/Constants.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"
#include "support/ServiceViews.h"
#include "ui/BorderedThumbnail.h"
#include "ui/CoverImagePopup.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

using namespace tesmora;
using Loader = DiscogsThumbnailLoader;
using testing_support::parsedByPyYaml;
using testing_support::waitUntil;

namespace {

using Entry = std::shared_ptr<TesmoraItem>;

Entry withThumb(const QString& thumb, const QString& cover = {})
{
    auto e = std::make_shared<TesmoraItem>();
    e->set_title(QStringLiteral("Title"));
    e->set_thumbImage(thumb);
    e->set_coverImage(cover);
    return e;
}

// The colour a rendering of root shows at the middle of part, one of its descendants.
QColor titleCellColourAtMiddleOf(const QImage& image, const kit::DisplayObject& root, const kit::DisplayObject& part)
{
    // The middle is taken in the part's own coordinates, such as x = 75 for a thumbnail 150 wide,
    // and goes through global ones to become a position relative to root, so it holds however
    // deeply the part is nested.
    const kit::Point at = part.localToGlobal({part.width() / 2, part.height() / 2});
    const kit::Point base = root.localToGlobal({0, 0});
    return ui_test::colourAt(image, root, at.x - base.x, at.y - base.y);
}

QString localPicture()
{
    return testing_support::testData(QStringLiteral("kit/photo-120x90.jpg"));
}

struct TitleDescCellsTest : test::StageFixture {
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        discogs_testing::startForSuite(server);
        testing_support::giveZoomItsPopup();
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    void SetUp() override
    {
        // These timings are static and shared by whatever uses the loader in this process. They
        // are shortened so that queued and failing downloads end quickly, and TearDown has to put
        // the usual values back.
        Loader::THROTTLE_DELAY_MS = 20;
        Loader::LOAD_TIMEOUT_MS = 3000;
        cache = Constants::getSearchThumbCachePath();
        // A picture left by an earlier run would turn an expected download into a cache hit, and
        // QFile::copy refuses to overwrite a file that exists. The folder is made again at once
        // because copying into it does not create it.
        QDir(cache).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(cache));
        root = new kit::LayoutGroup();
        root->set_autoSizeMode(kit::AutoSizeMode::STAGE);
        stage->addChild(root);
        // The root is registered as the application for pop-ups; TearDown takes it out again so
        // that the manager does not keep one test's root into the next.
        kit::PopUpManager::set_topLevelApplication(root);
    }
    void TearDown() override
    {
        // The queue is emptied first, so the wait below is for work already begun and not for each
        // waiting download. The longer timings return after that, or they could slow down the very
        // work being waited for.
        Loader::clearQueue();
        EXPECT_TRUE(waitUntil([] { return !Loader::isProcessing(); }, 20000)) << "the queue comes to rest";
        Loader::THROTTLE_DELAY_MS = 1000;
        Loader::LOAD_TIMEOUT_MS = 15000;
        kit::PopUpManager::set_topLevelApplication(nullptr);
    }

    // The first part of kind chooses how the server behaves (ok, missing, hang); the rest makes
    // the address distinct, so that each has its own cache file and its own request count.
    static QString picture(const QString& kind, const QString& scheme = QStringLiteral("https"))
    {
        return server->url("/discogs/picture/" + kind, scheme);
    }
    // The width is fixed and the height left alone, since the height a cell takes by itself is
    // part of what these tests measure.
    template <typename Cell = TitleDescLargeGridViewColumnRenderer>
    Cell* cell(double x = 10, double y = 10)
    {
        auto* c = new Cell();
        c->set_width(420);
        return place(c, x, y);
    }
    void show(TitleDescGridViewColumnRendererBase* c, const std::any& data)
    {
        c->set_data(data);
        stage->validateNow();
    }
    // The recycler's reset, then the next row, as the grid does when it reuses a cell.
    void reuse(TitleDescGridViewColumnRendererBase* c, const std::any& data)
    {
        c->resetFields();
        show(c, data);
    }
    // Looks through the stage's pop-up layer and keeps the cover pop-ups, skipping other children.
    // The pointers are not owned by the list: a test that opened a pop-up removes and deletes it.
    std::vector<CoverImagePopup*> popups() const
    {
        std::vector<CoverImagePopup*> found;
        kit::DisplayObjectContainer* layer = stage->popUpLayer();
        for (int i = 0; i < layer->numChildren(); ++i)
            if (auto* p = dynamic_cast<CoverImagePopup*>(layer->getChildAt(i)))
                found.push_back(p);
        return found;
    }
    void clickZoom(TitleDescGridViewColumnRendererBase* c)
    {
        const QPoint p = centre(c->zoom());
        press(p);
        release(p);
        stage->validateNow();
    }

    inline static testing_support::FakeServer* server = nullptr;
    QString cache;
    kit::LayoutGroup* root = nullptr;
};

} // namespace

TEST_F(TitleDescCellsTest, HttpsThumbnailsGoThroughTheLoaderAndACachedOneShowsAtOnce)
{
    const QString url = picture(QStringLiteral("ok/cached"));
    // Puts a picture exactly where the loader looks for this address, so the thumbnail counts as
    // downloaded before the cell has asked for it.
    ASSERT_TRUE(QFile::copy(localPicture(), Loader::getCachePath(url)));
    auto* c = cell();
    show(c, std::any(withThumb(url)));
    EXPECT_EQ(c->currentRequest(), nullptr) << "a cache hit answers before the loader returns";
    // The thumbnail is given the path of the cached file, not the https address. The picture
    // itself is still read in the background, hence the wait on the next line.
    EXPECT_EQ(c->alThumb()->currentUrl(), Loader::getCachePath(url));
    EXPECT_TRUE(waitUntil([&] { return c->alThumb()->loadState() == BorderedThumbnail::STATE_LOADED; }, 5000));
    EXPECT_EQ(discogs_testing::requestsTo(*server, "/discogs/picture/ok/cached"), 0) << "nothing downloaded";

    // Fetched once, then served from the cache on the next request.
    const QString fresh = picture(QStringLiteral("ok/fresh"));
    auto* other = cell(10, 200);
    show(other, std::any(withThumb(fresh)));
    EXPECT_NE(other->currentRequest(), nullptr) << "queued at the loader";
    EXPECT_EQ(other->alThumb()->loadState(), BorderedThumbnail::STATE_LOADING);
    EXPECT_TRUE(waitUntil([&] { return other->alThumb()->loadState() == BorderedThumbnail::STATE_LOADED; }, 10000));
    // The request is dropped once it has been answered, so a non-null currentRequest() means that
    // a download is still pending for this cell.
    EXPECT_EQ(other->currentRequest(), nullptr);
    EXPECT_EQ(other->alThumb()->currentUrl(), Loader::getCachePath(fresh));
    EXPECT_EQ(discogs_testing::requestsTo(*server, "/discogs/picture/ok/fresh"), 1);
}

TEST_F(TitleDescCellsTest, EveryOtherSourceLoadsDirectly)
{
    struct Case {
        QString thumb;
        const char* why;
        bool refused = false;
    } cases[] = {
        {picture(QStringLiteral("ok/plain"), QStringLiteral("http")), "plain http: never fetched", true},
        {QStringLiteral("HTTPS://127.0.0.1:1/x.jpg"), "the scheme compares case-sensitively"},
        {localPicture(), "a local path"},
        {QStringLiteral(""), "empty"},
        {QString(), "none"},
    };
    for (const Case& k : cases) {
        auto* c = cell();
        // Each case starts with an https download under way, because changing the source must also
        // get rid of the old request; otherwise its late answer could replace the new row's
        // picture.
        show(c, std::any(withThumb(QStringLiteral("https://127.0.0.1:1/before.jpg"))));
        // The test keeps its own hold on the request, so the cancelled flag can still be read
        // after the cell has let go of it.
        const DiscogsThumbnailLoader::Request before = c->currentRequest();
        ASSERT_NE(before, nullptr);
        show(c, std::any(withThumb(k.thumb)));
        EXPECT_TRUE(before->cancelled) << k.why << ": the earlier download is cancelled";
        EXPECT_EQ(c->currentRequest(), nullptr) << k.why;
        EXPECT_EQ(c->alThumb()->currentUrl(), k.thumb) << k.why;
        // currentUrl() keeps the address that was asked for even when it is refused, while
        // source() is what was really handed on to load: empty for plain http, the address itself
        // for the two direct loads. Null and empty strings compare equal in Qt, so the last two
        // cases share the first branch.
        if (k.thumb.isEmpty())
            EXPECT_EQ(c->alThumb()->loadState(), BorderedThumbnail::STATE_IDLE) << k.why << ": empty";
        else if (k.refused)
            EXPECT_TRUE(c->alThumb()->source().isEmpty() &&
                        c->alThumb()->loadState() == BorderedThumbnail::STATE_ERROR)
                << k.why;
        else
            EXPECT_EQ(c->alThumb()->source(), k.thumb) << k.why;
        stage->removeChild(c);
        delete c;
    }
}

TEST_F(TitleDescCellsTest, TheSameLocalEntryIsNotLoadedAgain)
{
    auto* c = cell();
    int completes = 0;
    c->alThumb()->addEventListener(kit::Event::COMPLETE, [&](kit::Event&) { ++completes; });
    const Entry e = withThumb(localPicture());
    show(c, std::any(e));
    ASSERT_TRUE(waitUntil([&] { return completes == 1; }, 5000));
    // The same shared entry is handed over twice more, once through show and once by set_data
    // directly. With the first time that makes three calls, which must give one COMPLETE between
    // them.
    show(c, std::any(e));
    c->set_data(std::any(e));
    stage->validateNow();
    // Without this wait the count would still be 1 while a needless second load was running, and
    // the test would pass for the wrong reason.
    ASSERT_TRUE(testing_support::waitForBackgroundWork()) << "a second load would have ended";
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(c->alThumb()->loadState(), BorderedThumbnail::STATE_LOADED);
}

TEST_F(TitleDescCellsTest, APendingDownloadAnswersNoCellThatWasResetOrDestroyed)
{
    // The loader works on in both cases: the address does not answer at all.
    const QString slow = picture(QStringLiteral("missing/slow"));
    auto* resetCell = cell();
    show(resetCell, std::any(withThumb(slow)));
    const DiscogsThumbnailLoader::Request pending = resetCell->currentRequest();
    ASSERT_NE(pending, nullptr);
    // The reset does three things at once: it cancels the request, forgets it and returns the
    // thumbnail to idle. Leaving out the cancel would let the old row's answer reach a cell that
    // already shows another.
    resetCell->resetFields();
    EXPECT_TRUE(pending->cancelled);
    EXPECT_EQ(resetCell->currentRequest(), nullptr);
    EXPECT_EQ(resetCell->alThumb()->loadState(), BorderedThumbnail::STATE_IDLE);

    auto* gone = cell(10, 200);
    show(gone, std::any(withThumb(picture(QStringLiteral("missing/gone")))));
    const DiscogsThumbnailLoader::Request goneRequest = gone->currentRequest();
    ASSERT_NE(goneRequest, nullptr);
    stage->removeChild(gone);
    delete gone;
    // The flag is read after the cell is gone, which works because goneRequest keeps the request
    // alive by itself.
    EXPECT_TRUE(goneRequest->cancelled) << "a destroyed cell cancels its download";

    // A third cell, not reset, hears the failure: the two above would have too.
    auto* failed = cell(10, 400);
    show(failed, std::any(withThumb(picture(QStringLiteral("missing/failed")))));
    EXPECT_TRUE(waitUntil([&] { return failed->alThumb()->loadState() == BorderedThumbnail::STATE_ERROR; }, 15000));
    // This cell was asked for before the failed one, so once that failure has arrived an answer
    // meant for this cell would have moved it from idle to error.
    EXPECT_EQ(resetCell->alThumb()->loadState(), BorderedThumbnail::STATE_IDLE) << "no late callback";
    kit::test::saveScreenshot(*failed, QStringLiteral("title-cell-failed"));
    // The failed look: the red cross crosses in the middle of the thumbnail's frame.
    const QColor crossing =
        titleCellColourAtMiddleOf(kit::test::renderToImage(*failed), *failed, *failed->alThumb());
    EXPECT_TRUE(ui_test::near(crossing, QColor(0xCC, 0x33, 0x33), 24)) << crossing.name().toStdString();

    // A click on the failed picture asks again, from inside the callback it replaces.
    ASSERT_TRUE(failed->alThumb()->onRetryRequest());
    // The accessor returns the callback and the second pair of parentheses runs it, as a click on
    // the picture would. The state is loading as soon as the call returns, and the new request
    // stays pending until TearDown clears the queue.
    failed->alThumb()->onRetryRequest()();
    EXPECT_EQ(failed->alThumb()->loadState(), BorderedThumbnail::STATE_LOADING);
    EXPECT_NE(failed->currentRequest(), nullptr);
}

TEST_F(TitleDescCellsTest, ScreenshotWhileLoading)
{
    auto* c = cell();
    // An address that hangs neither succeeds nor fails while the test looks, so the loading state
    // holds still for the screenshot and the measurements.
    show(c, std::any(withThumb(picture(QStringLiteral("hang/look")))));
    EXPECT_EQ(c->alThumb()->loadState(), BorderedThumbnail::STATE_LOADING);
    kit::test::saveScreenshot(*c, QStringLiteral("title-cell-loading"));
    // The hourglass shows, whole and centred, inside the thumbnail's frame.
    namespace geo = testing_support::geometry;
    kit::DisplayObject* hourglass = c->alThumb()->imgLoading();
    ASSERT_TRUE(geo::shown(hourglass));
    const QRectF glass = geo::globalRect(hourglass);
    const QRectF frame = geo::globalRect(c->alThumb());
    // An hourglass that had not been drawn, with a rectangle of next to no size, could pass the
    // checks on place below, so its size is checked first.
    EXPECT_GT(glass.width(), 4);
    EXPECT_TRUE(geo::inside(glass, frame)) << geo::describeRect(glass).toStdString() << " in "
                                           << geo::describeRect(frame).toStdString();
    EXPECT_NEAR(glass.center().x(), frame.center().x(), 1);
    EXPECT_NEAR(glass.center().y(), frame.center().y(), 1);
    // Gives up the hanging request here, through the same cancel that a recycled cell makes,
    // instead of leaving the cell waiting when the test ends.
    c->resetFields();
}

TEST_F(TitleDescCellsTest, AReusedCellZoomsItsNewRowsCover)
{
    auto* c = cell();
    show(c, std::any(withThumb(localPicture(), QStringLiteral("/covers/first.jpg"))));
    reuse(c, std::any(withThumb(localPicture(), QStringLiteral("/covers/second.jpg"))));
    clickZoom(c);
    std::vector<CoverImagePopup*> shown = popups();
    // The count catches two mistakes: a reset that took the magnifier's listener away would give 0
    // pop-ups, and one that added a second listener would give 2. The path below then shows that
    // the cover is read at the click and not kept from the first row.
    ASSERT_EQ(shown.size(), 1u) << "the magnifier still reacts after a reset";
    EXPECT_EQ(shown[0]->imagePath(), "/covers/second.jpg");
    // Removing a pop-up takes it off the layer but does not free it, so the test deletes it
    // afterwards, in that order.
    kit::PopUpManager::removePopUp(shown[0]);
    delete shown[0];
}

TEST_F(TitleDescCellsTest, SizesAndPlainTexts)
{
    auto* large = cell<TitleDescLargeGridViewColumnRenderer>(10, 10);
    auto* small = cell<TitleDescSmallGridViewColumnRenderer>(10, 260);
    // In both sizes the minimum height is the picture plus 20: 150 gives 170 and 100 gives 120.
    // Changing one number of a pair means changing the other.
    EXPECT_EQ(large->imageSize(), 150);
    EXPECT_EQ(large->minHeight(), 170);
    EXPECT_EQ(small->imageSize(), 100);
    EXPECT_EQ(small->minHeight(), 120);
    EXPECT_EQ(large->alThumb()->width(), 150);
    EXPECT_EQ(small->alThumb()->height(), 100);
    EXPECT_GE(small->height(), 120);

    auto e = withThumb(QString());
    // The tags and the ampersand have to arrive in the labels character for character; a label
    // that took them as markup would show a bold x, or lose part of the text.
    e->set_title(QStringLiteral("<b>x</b>"));
    e->set_artist(QStringLiteral("A & B"));
    e->set_longDetails(QStringLiteral("LP, 1999"));
    show(large, std::any(e));
    EXPECT_EQ(large->lblTitle()->text(), "<b>x</b>") << "outside text is never markup";
    EXPECT_EQ(large->lblArtist()->text(), "A & B");
    EXPECT_EQ(large->lblDescription()->text(), "LP, 1999");
    EXPECT_TRUE(large->zoom()->visible()) << "the magnifier shows without a cover too";
    EXPECT_EQ(large->btnCopy()->text(), "Copy to clipboard");
}

TEST_F(TitleDescCellsTest, EachSizeIsExactlyItsHeightWhateverTheScript)
{
    // A fallback face with taller lines (CJK, Arabic) must not make one row taller than the
    // others: every row of a size is that size, its content inside it.
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        << "no face draws Japanese here, so a taller fallback line could not show (tools/packages.txt)";
    const struct {
        const char* script;
        QString text;
    } texts[] = {
        {"Latin", QStringLiteral("Kind of Blue")},
        {"CJK", QStringLiteral("\u6771\u4eac\u306e\u591c \u9759\u304b\u306a\u6b4c")},
        {"Arabic", QStringLiteral("\u0623\u063a\u0627\u0646\u064a \u0627\u0644\u0635\u0628\u0627\u062d")},
        {"Emoji", QStringLiteral("Moon Song \U0001F600\U0001F3B5")},
    };
    for (const auto& [script, text] : texts) {
        SCOPED_TRACE(script);
        auto* large = cell<TitleDescLargeGridViewColumnRenderer>(10, 10);
        auto* small = cell<TitleDescSmallGridViewColumnRenderer>(10, 260);
        auto e = withThumb(QString());
        e->set_title(text);
        e->set_artist(text);
        // The added Latin words put two scripts in one line, so a fallback face and the usual one
        // have to share the same line height.
        e->set_longDetails(text + QStringLiteral(", 1999, Japan, 1 Vinyl"));
        show(large, std::any(e));
        show(small, std::any(e));
        // Exact on purpose, where the minimum height alone would let a taller line stretch the
        // row: 171 is already a failure here.
        EXPECT_EQ(large->height(), 170);
        EXPECT_EQ(small->height(), 120);
        // The casts give both pointers one type, without which the braced list could not be
        // deduced.
        for (TitleDescGridViewColumnRendererBase* c : {static_cast<TitleDescGridViewColumnRendererBase*>(large),
                                                       static_cast<TitleDescGridViewColumnRendererBase*>(small)}) {
            std::vector<kit::DisplayObject*> parts;
            testing_support::geometry::descendants(c, parts);
            const QRectF room = testing_support::geometry::globalRect(c);
            for (kit::DisplayObject* part : parts) {
                const QRectF at = testing_support::geometry::globalRect(part);
                // A part with an empty rectangle takes up no room and is let through. The others
                // must lie within the cell, since a fixed height could otherwise be met by content
                // spilling over the edge.
                EXPECT_TRUE(at.isEmpty() || testing_support::geometry::inside(at, room))
                    << testing_support::geometry::nameOf(part).toStdString() << " at "
                    << testing_support::geometry::describeRect(at).toStdString() << " outside "
                    << testing_support::geometry::describeRect(room).toStdString();
                // textFault returns a description when something is wrong with a part's text and
                // nothing otherwise. ADD_FAILURE does not stop the test, so one run lists the
                // faults of the remaining parts and scripts too.
                if (const auto fault = testing_support::geometry::textFault(part))
                    ADD_FAILURE() << testing_support::geometry::nameOf(part).toStdString() << " " << fault->toStdString();
            }
        }
        stage->removeChild(large);
        stage->removeChild(small);
        delete large;
        delete small;
    }
}

TEST_F(TitleDescCellsTest, CopyPutsTheEntryAsYamlThatReadsBackTheSame)
{
    auto* c = cell();
    const Entry full = sample::fullEntry();
    show(c, std::any(full));
    // Empties the clipboard so that the text read below must come from this click and not from an
    // earlier copy.
    kit::System::setClipboardText(QString());
    const QPoint p = centre(c->btnCopy());
    press(p);
    release(p);
    const QString text = kit::System::clipboardText();
    const platform::JsonValue copy = TesmoraItem::toAnonymousObject(*full);
    // Pins the number of keys, so an entry that gains or loses a field fails here. The comparison
    // below could not notice it, as both of its sides would change together.
    ASSERT_EQ(copy.size(), 21u);
    // The text is read by PyYAML, a parser independent of the code that wrote it, so a mistake in
    // quoting or escaping is not undone by a matching mistake in reading.
    const platform::JsonValue back = parsedByPyYaml(text);
    ASSERT_TRUE(back.is_object()) << text.toStdString();
    EXPECT_EQ(back, copy) << "same keys in the same order, same values: " << back.dump();

    // This entry has had no cleaning date set. The two date keys must still be present and carry
    // the text N/A, not be left out or empty.
    const Entry never = withThumb(QString());
    show(c, std::any(never));
    const platform::JsonValue neverBack = parsedByPyYaml(TitleDescGridViewColumnRendererBase::yamlOf(*never));
    EXPECT_EQ(neverBack["LastCleanedOn"], "N/A");
    EXPECT_EQ(neverBack["CleanupAlertDate"], "N/A");
}

// On the focused grid's current row, C copies the entry and Z zooms its cover, as the
// button and the magnifier do; Enter is left to the row's edit button.
TEST_F(TitleDescCellsTest, TheRowsKeysCopyAndZoom)
{
    auto* c = cell();
    const Entry entry = withThumb(localPicture(), QStringLiteral("/covers/keyed.jpg"));
    show(c, std::any(entry));
    // The keys go straight to the cell's handler, so the grid needs no focus here. A letter's key
    // code is its capital character, hence 'C' and 'Z'.
    const auto pressOn = [c](int key) {
        kit::KeyboardEvent down(kit::KeyboardEvent::KEY_DOWN, key);
        return c->rowKeyDown(down);
    };
    kit::System::setClipboardText(QString());
    EXPECT_TRUE(pressOn('C'));
    // Comparing with yamlOf is enough here, because the copy test already has that text read back
    // by a YAML parser; this one shows that the key leads to the same result as the button.
    EXPECT_EQ(kit::System::clipboardText(), TitleDescGridViewColumnRendererBase::yamlOf(*entry));
    EXPECT_TRUE(pressOn('Z'));
    std::vector<CoverImagePopup*> shown = popups();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->imagePath(), "/covers/keyed.jpg");
    kit::PopUpManager::removePopUp(shown[0]);
    delete shown[0];
    // False tells the caller that this cell did not use the key, so it can be offered elsewhere in
    // the row. Answering true would swallow Enter.
    EXPECT_FALSE(pressOn(kit::Keyboard::ENTER));
    // The keys are listed in the README; the tooltips keep their own texts.
    EXPECT_EQ(c->btnCopy()->toolTip(), QString()) << "its label says it";
    EXPECT_EQ(c->zoom()->toolTip(), QStringLiteral("Cover image"));
}
