// The thumbnail holder: icons and where they sit, loading by path, reset, looks.
#include "ui/ThumbHolder.h"
#include "scripts/utils/ThumbnailProcessor.h"

#include "UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/events/MouseEvent.h"
#include "kit/testing/Screenshot.h"
#include "support/TestSupport.h"

#include <QPainter>

using tesmora::ThumbHolder;

namespace {

// A cover of our own: a dark square with a coloured disc, wider than high.
QString coverFile(const QString& name, QColor disc)
{
    // The disc is centred with radius 70, so it spans x 50 to 190 and y 30 to 170. Cutting the
    // picture to its central 200-pixel square leaves the disc whole, and the centre keeps the
    // disc's colour.
    QImage image(240, 200, QImage::Format_ARGB32);
    image.fill(QColor(0x22, 0x2A, 0x3A));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(disc);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(120, 100), 70, 70);
    // The painter has to finish with the image before the image is saved.
    p.end();
    // Made on the first call and shared by later ones, so each test passes its own file name to
    // avoid overwriting another's cover.
    static const QString dir = testing_support::makeTempDir(QStringLiteral("covers"));
    const QString path = dir + QLatin1Char('/') + name;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

struct ThumbHolderTest : ui_test::WindowTest {
    // Runs once before the suite's first test, so the asset root is set before a holder asks for
    // its icons.
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }
    ThumbHolder* add(int side)
    {
        auto* holder = new ThumbHolder(side);
        holder->setPosition(20, 20);
        stage->addChild(holder);
        stage->validateNow();
        return holder;
    }
    // Content is null until a picture has arrived and again after reset, so this tells a finished
    // load from one only requested.
    static bool shows(const ThumbHolder& h) { return h.thumb()->content() != nullptr; }
};

} // namespace

TEST_F(ThumbHolderTest, ZoomIconSitsInsideTheLowerRightCorner)
{
    for (int side : {120, 80}) {
        ThumbHolder* holder = add(side);
        kit::AssetLoader* zoom = holder->zoom();
        EXPECT_EQ(zoom->width(), 19);
        EXPECT_EQ(zoom->height(), 19);
        // The icon is 19 pixels wide and keeps 6 from the edge: 95 for a side of 120, and 55 for a
        // side of 80.
        EXPECT_EQ(zoom->x(), side - 19 - 6) << side;
        EXPECT_EQ(zoom->y(), side - 19 - 6) << side;
        // A child with a higher index is drawn later, so it covers the ones before it.
        EXPECT_GT(holder->getChildIndex(zoom), holder->getChildIndex(holder->thumb())) << "above the picture";
        EXPECT_EQ(holder->thumb()->width(), side);
        EXPECT_TRUE(zoom->showsHandCursor());
        EXPECT_EQ(zoom->toolTip(), QStringLiteral("Cover image"));
        EXPECT_EQ(holder->thumb()->quality(), tesmora::ThumbnailProcessor::QUALITY_DEFAULT);
    }
}

TEST_F(ThumbHolderTest, PathLoadsOnceAndResetEmpties)
{
    ThumbHolder* holder = add(120);
    const QString cover = coverFile("blue.png", QColor(0x3A, 0x7B, 0xD5));
    holder->set_path(cover);
    stage->validateNow();
    // The picture arrives some time after validation, so the test waits for it; ASSERT ends the
    // test here if it never comes.
    ASSERT_TRUE(testing_support::waitUntil([&] { return shows(*holder); }));
    EXPECT_EQ(holder->thumb()->targetSquareSize(), 120);

    holder->set_path(cover);
    EXPECT_FALSE(holder->isInvalid(kit::InvalidationFlag::DATA)) << "the same path loads nothing again";

    holder->reset();
    EXPECT_FALSE(shows(*holder));
    holder->set_path(QString());
    stage->validateNow();
    EXPECT_FALSE(shows(*holder)) << "no path, nothing loaded";
}

TEST_F(ThumbHolderTest, MediaTypeIconComesOnceAndStays)
{
    ThumbHolder* holder = add(120);
    // The icon is not built with the holder. It first exists after the flag is turned on and the
    // holder validated.
    EXPECT_EQ(holder->iconMediaType(), nullptr);
    holder->set_showMediaType(true);
    stage->validateNow();
    kit::AssetLoader* icon = holder->iconMediaType();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->x(), 6);
    EXPECT_EQ(icon->y(), 6);
    EXPECT_EQ(holder->getChildIndex(icon), holder->numChildren() - 1) << "on top";
    EXPECT_EQ(icon->source(), QStringLiteral("images/icoVinyl.png"));

    holder->set_showMediaType(false);
    stage->validateNow();
    // The same pointer shows that the icon was neither removed nor built anew.
    EXPECT_EQ(holder->iconMediaType(), icon);
    EXPECT_TRUE(icon->visible()) << "turning it off leaves the icon";
}

TEST_F(ThumbHolderTest, ZoomClickChangesNothing)
{
    ThumbHolder* holder = add(120);
    const QString cover = coverFile("red.png", QColor(0xD5, 0x3A, 0x3A));
    holder->set_path(cover);
    stage->validateNow();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shows(*holder); }));
    int clicks = 0;
    // The test's own listener proves that the click hit the icon. Without it, the checks for an
    // unchanged holder would also pass on a click that missed.
    holder->zoom()->addEventListener(kit::MouseEvent::CLICK, [&](kit::Event&) { ++clicks; });
    click(stagePoint(*holder->zoom(), 9, 9));
    EXPECT_EQ(clicks, 1) << "the click reached the zoom icon";
    EXPECT_TRUE(shows(*holder));
    EXPECT_EQ(holder->path(), cover);
    EXPECT_FALSE(holder->isInvalid());
}

TEST_F(ThumbHolderTest, DisposedHolderDropsItsLoadAndZoomListener)
{
    ThumbHolder* holder = add(120);
    holder->set_path(coverFile("late.png", QColor(0x3A, 0xD5, 0x7B)));
    // Validation starts the load and dispose follows at once, so the result comes back to a holder
    // already disposed. Waiting for the background work gives a late picture its chance to appear.
    stage->validateNow();
    holder->dispose();
    EXPECT_FALSE(holder->zoom()->hasEventListener(kit::MouseEvent::CLICK));
    ASSERT_TRUE(testing_support::waitForBackgroundWork()); // the load completes meanwhile
    EXPECT_FALSE(shows(*holder));
}

TEST_F(ThumbHolderTest, LooksWithThumbnailAndIcons)
{
    ThumbHolder* holder = add(120);
    holder->set_showMediaType(true);
    holder->set_path(coverFile("cover.png", QColor(0xE0, 0x9A, 0x2B)));
    stage->validateNow();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shows(*holder); }));
    // Validated again because the picture came after the first pass, and its placing has to be
    // settled before the image is taken.
    stage->validateNow();
    const QImage image = kit::test::renderToImage(*holder);
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(image, *holder, 60, 60), QColor(0xE0, 0x9A, 0x2B), 12))
        << "the disc in the centre";
    // The zoom icon starts at 95, so this samples 8.3 pixels into it on both axes, at 103.3.
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(image, *holder, 95 + 8.3, 95 + 8.3), QColor(0xFF, 0xFF, 0xFF), 60))
        << "the white plus of the zoom icon";
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(image, *holder, 6 + 12 + 2.5, 6 + 12), QColor(0xD8, 0x41, 0x2F), 30))
        << "the vinyl icon's red label";
    EXPECT_FALSE(kit::test::saveScreenshot(*holder, "thumb-holder").isEmpty());
}
