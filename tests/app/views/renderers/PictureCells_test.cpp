// The picture of the three title cells (collection grid, Discogs results, cleaning
// reminders) for a row without a picture: the idle frame at once, never the hourglass of a
// load that is not running, and the very same pixels when a cell that showed a picture is
// reused for such a row.
#include "views/renderers/TitleDescAlertColumnRenderer.h"
#include "views/renderers/TitleDescDiscogsColumnRenderer.h"
#include "views/renderers/TitleDescLargeGridViewColumnRenderer.h"

#include "app/themes/StageFixture.h"
#include "kit/assets/Assets.h"
#include "kit/testing/Screenshot.h"
#include "platform/Json.h"
#include "scripts/data/Constants.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"
#include "scripts/vos/AlertItem.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"
#include "ui/BorderedThumbnail.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>
#include <set>

using namespace tesmora;
using testing_support::waitUntil;

namespace {

QString pictureCellsPhoto()
{
    return testing_support::testData(QStringLiteral("kit/photo-120x90.jpg"));
}

std::shared_ptr<TesmoraItem> pictureCellsEntry(const QString& thumb)
{
    auto e = std::make_shared<TesmoraItem>();
    e->set_title(QStringLiteral("Title"));
    e->set_thumbImage(thumb);
    return e;
}

std::shared_ptr<DiscogsResultsItem> pictureCellsResult(const QString& thumb)
{
    auto r = std::make_shared<DiscogsResultsItem>(DiscogsResultsItem::objectFromString(
        platform::parseJson(std::string_view(R"({"id": 7, "title": "Artist - Album", "uri": "/release/7"})"))));
    r->set_thumb(thumb);
    return r;
}

std::shared_ptr<AlertItem> pictureCellsAlert(const QString& thumb)
{
    auto a = std::make_shared<AlertItem>();
    a->set_kestoItem(pictureCellsEntry(thumb));
    return a;
}

// One kind of cell, driven the way its grid drives it.
struct CellKind {
    const char* name;
    std::function<kit::DisplayObject*()> make;
    std::function<void(kit::DisplayObject*, const QString& thumb)> show; // set_data with a row
    std::function<void(kit::DisplayObject*)> reset;                     // the recycler's reset
    std::function<BorderedThumbnail*(kit::DisplayObject*)> thumb;
    QString picture; // an address this cell shows a picture of without any network
};

template <typename Cell>
CellKind kindOf(const char* name, std::function<std::any(const QString&)> row, const QString& picture)
{
    return {name, [] { return new Cell(); },
            [row](kit::DisplayObject* c, const QString& thumb) { static_cast<Cell*>(c)->set_data(row(thumb)); },
            [](kit::DisplayObject* c) { static_cast<Cell*>(c)->resetFields(); },
            [](kit::DisplayObject* c) { return static_cast<Cell*>(c)->alThumb(); }, picture};
}

struct PictureCellsTest : test::StageFixture {
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }

    // The middle of the thumbnail (half its sides), as the cell shows it: where the
    // hourglass stands, clear of the frame and of the magnifier in the corner.
    QImage middleOf(kit::DisplayObject& cell, const BorderedThumbnail& thumb)
    {
        stage->validateNow();
        const QImage shot = kit::test::renderToImage(cell);
        const kit::Point at = thumb.localToGlobal({0, 0});
        const kit::Point base = cell.localToGlobal({0, 0});
        const QPoint origin = QPoint(int(at.x - base.x), int(at.y - base.y)) + cell.origin();
        const QSize half(int(thumb.width() / 2), int(thumb.height() / 2));
        return shot.copy(QRect(origin + QPoint(half.width() / 2, half.height() / 2), half));
    }
    static std::set<QRgb> coloursOf(const QImage& image)
    {
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        return colours;
    }
};

} // namespace

TEST_F(PictureCellsTest, ARowWithoutPictureShowsTheIdleFrameFreshOrReused)
{
    // A Discogs thumbnail already in the search cache is shown from there, with no request.
    const QString remote = QStringLiteral("https://img.invalid/thumbs/7.jpg");
    ASSERT_TRUE(QDir().mkpath(Constants::getSearchThumbCachePath()));
    ASSERT_TRUE(QFile::copy(pictureCellsPhoto(), DiscogsThumbnailLoader::getCachePath(remote)));
    const CellKind kinds[] = {
        kindOf<TitleDescLargeGridViewColumnRenderer>(
            "collection grid", [](const QString& t) { return std::any(pictureCellsEntry(t)); }, pictureCellsPhoto()),
        kindOf<TitleDescDiscogsColumnRenderer>(
            "Discogs results", [](const QString& t) { return std::any(pictureCellsResult(t)); }, remote),
        kindOf<TitleDescAlertColumnRenderer>(
            "cleaning reminders", [](const QString& t) { return std::any(pictureCellsAlert(t)); }, pictureCellsPhoto()),
    };
    for (const CellKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        kit::DisplayObject* fresh = kind.make();
        fresh->set_width(600);
        place(fresh, 10, 10);
        kind.show(fresh, QString());
        BorderedThumbnail* thumb = kind.thumb(fresh);
        ASSERT_NE(thumb, nullptr);
        const QImage idle = middleOf(*fresh, *thumb);
        EXPECT_EQ(thumb->loadState(), BorderedThumbnail::STATE_IDLE);
        EXPECT_FALSE(thumb->imgLoading()->visible()) << "no load runs, so no hourglass";
        EXPECT_EQ(coloursOf(idle).size(), 1u) << "an empty frame: one colour in its middle";
        kit::test::saveScreenshot(*fresh, QStringLiteral("picture-cell-without-picture-") +
                                              QString::fromLatin1(kind.name).replace(' ', '-'));

        // A cell that showed a picture, reset and given a row without one, as scrolling does;
        // and one given such a row in place, without a reset.
        kit::DisplayObject* reused = kind.make();
        reused->set_width(600);
        place(reused, 10, 250);
        int completes = 0;
        kind.thumb(reused)->addEventListener(kit::Event::COMPLETE, [&](kit::Event&) { ++completes; });
        kind.show(reused, kind.picture);
        ASSERT_TRUE(waitUntil([&] { return completes == 1; }));
        EXPECT_GT(coloursOf(middleOf(*reused, *kind.thumb(reused))).size(), 1u) << "the picture showed";
        kind.reset(reused);
        kind.show(reused, QString());
        EXPECT_EQ(middleOf(*reused, *kind.thumb(reused)), idle) << "reused after a reset";
        EXPECT_EQ(kind.thumb(reused)->loadState(), BorderedThumbnail::STATE_IDLE);

        kind.show(reused, kind.picture);
        ASSERT_TRUE(waitUntil([&] { return completes == 2; }));
        kind.thumb(reused)->showError(); // a failed picture, in place of the one shown
        kind.show(reused, QString(""));
        EXPECT_EQ(middleOf(*reused, *kind.thumb(reused)), idle) << "a new row in place, with an empty address";
        EXPECT_EQ(kind.thumb(reused)->loadState(), BorderedThumbnail::STATE_IDLE);

        stage->removeChild(fresh);
        stage->removeChild(reused);
        delete fresh;
        delete reused;
    }
}
