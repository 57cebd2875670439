// The square thumbnail: centre crop, scaling, quality, loading and what a failure leaves.
#include "scripts/utils/ThumbnailProcessor.h"

#include "kit/display/Bitmap.h"
#include "kit/testing/Screenshot.h"
#include "platform/Trace.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using kit::BitmapData;
using tesmora::ThumbnailProcessor;

namespace {

// Alpha is the top byte, and it is full in all three, so pixels can be compared as whole 32-bit
// values.
constexpr quint32 SOURCE_RED = 0xFFFF0000;
constexpr quint32 SOURCE_GREEN = 0xFF00FF00;
constexpr quint32 SOURCE_BLUE = 0xFF0000FF;

// Each pixel tells where it came from: red = x, green = y (pictures up to 256 pixels).
BitmapData coordinates(int w, int h)
{
    // The bitmap has an alpha channel and starts fully transparent; the loops then overwrite each
    // pixel with an opaque one. The mask 0xFF would make column 256 look like column 0, which is
    // why sides must stay within 256.
    BitmapData b(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel32(x, y, 0xFF000000 | quint32(x & 0xFF) << 16 | quint32(y & 0xFF) << 8);
    return b;
}
// The shift binds tighter than the mask, so the red byte is moved down first and then cut out:
// 0xFF280000 gives 0x28, column 40.
int sourceX(const BitmapData& b, int x, int y) { return int(b.getPixel32(x, y) >> 16 & 0xFF); }
int sourceY(const BitmapData& b, int x, int y) { return int(b.getPixel32(x, y) >> 8 & 0xFF); }

// Three bands across: left and right bands of `side` pixels, the middle green.
QImage bands(int w, int h, int side)
{
    // The blue band is written from the right edge inwards. A side of more than half the width
    // would make the bands overlap and leave no green, so callers keep it well below that.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(SOURCE_GREEN));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < side; ++x) {
            image.setPixel(x, y, SOURCE_RED);
            image.setPixel(w - 1 - x, y, SOURCE_BLUE);
        }
    return image;
}

QString savePicture(const QImage& image, const QString& name)
{
    // The folder is made once and shared by all pictures saved in this run, so each test needs its
    // own file names or it would overwrite another's picture.
    static const QString dir = testing_support::makeTempDir(QStringLiteral("thumbs"));
    const QString path = dir + QLatin1Char('/') + name;
    // PNG is lossless, so the exact colours survive the trip through the file. EXPECT is used
    // because the ASSERT macros return without a value and cannot stand in a function that returns
    // a string.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// Lives outside the fixture because the free function collect, which is installed as the trace
// sink, has to reach it.
QStringList thumbnailTraces;
void collect(const QString& line)
{
    thumbnailTraces << line;
}

// Gives nullptr both for an empty control and for content that is not a Bitmap. The pointer leads
// into the Bitmap itself, so an equal address later means the picture was not replaced; it must
// not be read once the content has gone.
const BitmapData* shown(const ThumbnailProcessor& p)
{
    auto* bitmap = dynamic_cast<kit::Bitmap*>(p.content());
    return bitmap ? &bitmap->bitmapData() : nullptr;
}

struct ProcessorTest : ::testing::Test {
    void SetUp() override
    {
        // The list is emptied before the sink is installed, otherwise a line left by an earlier
        // test would end waitForTrace at once.
        thumbnailTraces.clear();
        platform::setTraceSink(collect);
    }
    // Takes collect off again so that traces from other tests no longer land in the list.
    void TearDown() override { platform::setTraceSink(nullptr); }
    // Waits for a failure to be traced: loads finish in the order they were started.
    static bool waitForTrace() { return testing_support::waitUntil([] { return !thumbnailTraces.isEmpty(); }); }
};

} // namespace

TEST(ThumbnailSteps, CropKeepsTheCentreSquare)
{
    // The four numbers are the source columns and rows expected at the corners of the square.
    // First and last together reveal both a shifted crop and an unwanted scaling.
    struct Case {
        int w, h;
        int firstX, lastX, firstY, lastY;
        const char* why;
    };
    // The offset is half the difference, rounded down. For 103 x 100 it is 3 / 2 = 1, so columns 1
    // to 100 stay; for 101 x 100 it is 1 / 2 = 0, so columns 0 to 99 stay. For 100 x 160 it is 60
    // / 2 = 30, which keeps rows 30 to 129.
    const Case cases[] = {
        {200, 120, 40, 159, 0, 119, "wider: equal strips off both sides"},
        {103, 100, 1, 100, 0, 99, "odd difference: one column off the left, two off the right"},
        {101, 100, 0, 99, 0, 99, "a difference of one: only the last column goes"},
        {100, 160, 0, 99, 30, 129, "taller: strips off top and bottom"},
        {50, 50, 0, 49, 0, 49, "square: copied whole"},
    };
    for (const Case& c : cases) {
        const BitmapData square = ThumbnailProcessor::cropToSquare(coordinates(c.w, c.h));
        const int side = std::min(c.w, c.h);
        // A wrong size ends the test here, because the corner reads below rely on a square of this
        // side.
        ASSERT_EQ(square.width(), side) << c.why;
        ASSERT_EQ(square.height(), side) << c.why;
        EXPECT_EQ(sourceX(square, 0, 0), c.firstX) << c.why;
        EXPECT_EQ(sourceX(square, side - 1, 0), c.lastX) << c.why;
        EXPECT_EQ(sourceY(square, 0, 0), c.firstY) << c.why;
        EXPECT_EQ(sourceY(square, 0, side - 1), c.lastY) << c.why;
    }
}

TEST(ThumbnailSteps, ResizeScalesInProportionAndTruncates)
{
    struct Case {
        int w, h, max;
        int outW, outH;
        const char* why;
    };
    // One scale serves both sides. For 40 x 20 into 10 the candidates are 10 / 40 = 0.25 and 10 /
    // 20 = 0.5; the smaller gives 10 x 5. For 97 the floating-point product falls just under 100,
    // and cutting the fraction leaves 99.
    const Case cases[] = {
        {200, 200, 100, 100, 100, "halved"},
        {50, 50, 100, 100, 100, "enlarged the same way"},
        {97, 97, 100, 99, 99, "97 x (100 / 97) truncates to 99"},
        {40, 20, 10, 10, 5, "the smaller scale of the two sides"},
        {300, 300, 0, 1, 1, "never below one pixel (and nothing drawn at a scale of 0)"},
    };
    for (const Case& c : cases) {
        const BitmapData out = ThumbnailProcessor::resize(BitmapData(c.w, c.h, true, SOURCE_GREEN), c.max, c.max);
        EXPECT_EQ(out.width(), c.outW) << c.why;
        EXPECT_EQ(out.height(), c.outH) << c.why;
        if (c.max > 0) {
            // The source is one flat colour, so smoothing inside the picture cannot change the
            // value in the middle.
            EXPECT_EQ(out.getPixel32(out.width() / 2, out.height() / 2), SOURCE_GREEN) << c.why;
        }
    }
}

TEST(ThumbnailSteps, ReducedResolutionShowsBlocksOfTheSameSize)
{
    // Sides of 100 stay below 256, so no two pixels are alike. Equal neighbours in the result can
    // therefore come only from the reduction.
    const BitmapData fine = coordinates(100, 100);
    struct Case {
        double factor;
        int block;
    };
    // Half of 100 is a grid of 50, so each kept pixel covers 2 columns; a quarter is a grid of 25,
    // so each covers 4.
    for (const Case& c : {Case{0.5, 2}, Case{0.25, 4}}) {
        const BitmapData coarse = ThumbnailProcessor::reduceResolution(fine, c.factor);
        ASSERT_EQ(coarse.width(), 100);
        ASSERT_EQ(coarse.height(), 100);
        for (int x = 0; x + c.block <= 100; x += c.block) {
            for (int dx = 1; dx < c.block; ++dx) {
                // The row read is 10 * block, that is 20 or 40, which is inside the picture and
                // the first row of a block for both factors.
                EXPECT_EQ(coarse.getPixel32(x + dx, 10 * c.block), coarse.getPixel32(x, 10 * c.block))
                    << "factor " << c.factor << " x " << x + dx;
            }
            // The last block has no neighbour on its right: with blocks of 4, x = 96 would lead to
            // column 100, outside the picture.
            if (x + c.block < 100) {
                EXPECT_NE(coarse.getPixel32(x + c.block, 0), coarse.getPixel32(x, 0)) << "blocks differ";
            }
        }
    }
    // A side of 3 at a quarter is below one pixel: the picture comes back as it is.
    const BitmapData tiny = coordinates(3, 3);
    const BitmapData same = ThumbnailProcessor::reduceResolution(tiny, 0.25);
    EXPECT_EQ(same.image(), tiny.image());
}

TEST(ThumbnailSteps, QualityNamesAreExact)
{
    const BitmapData fine = coordinates(100, 100);
    struct Case {
        const char* quality;
        bool coarse;
    };
    for (const Case& c : {Case{"Default", false}, Case{"", false}, Case{"Low", true}, Case{"VeryLow", true},
                          Case{"low", false}, Case{"VERYLOW", false}}) {
        // No path is given, since applyQuality works on the picture passed to it and needs no
        // load.
        ThumbnailProcessor p(QString(), 100, QString::fromLatin1(c.quality));
        const BitmapData out = p.applyQuality(fine);
        // All pixels of the source differ, so any reduction shows as a changed picture. A name in
        // the wrong case, such as "low", is treated like the default and leaves the picture alone.
        EXPECT_EQ(out.image() != fine.image(), c.coarse) << c.quality;
    }
}

TEST_F(ProcessorTest, LoadsTheCentreOfAFileAsTheThumbnail)
{
    // The crop takes (300 - 200) / 2 = 50 columns off each side, exactly the red and blue bands. A
    // crop that is too far left or right would bring one of them into the thumbnail.
    const QString wide = savePicture(bands(300, 200, 50), QStringLiteral("wide.png"));
    ThumbnailProcessor p;
    p.setSize(100, 100);
    p.load(wide, 100);
    EXPECT_EQ(p.quality(), ThumbnailProcessor::QUALITY_DEFAULT);
    EXPECT_EQ(p.targetSquareSize(), 100);
    // The load finishes later than the call, so the picture can be looked at only after this wait.
    ASSERT_TRUE(testing_support::waitUntil([&] { return p.isImageLoaded(); }));
    const BitmapData* thumb = shown(p);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->width(), 100);
    EXPECT_EQ(thumb->height(), 100);
    for (int x : {0, 50, 99})
        EXPECT_EQ(thumb->getPixel32(x, 50), SOURCE_GREEN) << "only the middle band remains, column " << x;

    // The turned picture is 200 x 300 with the bands at top and bottom, so the same crop is tested
    // along the other axis.
    const QString tall = savePicture(bands(300, 200, 50).transformed(QTransform().rotate(90)), "tall.png");
    // Emptying the control first makes the wait below meaningful, because only the second load can
    // fill it again. isImageLoaded would not do, as remove leaves it true.
    p.remove();
    p.load(tall, 100, ThumbnailProcessor::QUALITY_LOW);
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown(p) != nullptr; }));
    EXPECT_EQ(shown(p)->getPixel32(50, 0), SOURCE_GREEN) << "rows 50 to 249 remain";
    EXPECT_EQ(shown(p)->getPixel32(50, 99), SOURCE_GREEN);
    EXPECT_EQ(p.quality(), ThumbnailProcessor::QUALITY_LOW);
}

TEST_F(ProcessorTest, FailedLoadLeavesTheViewAsItWas)
{
    const QString good = savePicture(bands(120, 120, 10), QStringLiteral("good.png"));
    const QString dir = testing_support::makeTempDir();
    QFile notAPicture(dir + QStringLiteral("/notes.png"));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("these are not pixels");
    // Closing flushes the text to disk, so the load finds a file that exists but holds no picture.
    notAPicture.close();

    ThumbnailProcessor p;
    p.setSize(60, 60);
    p.load(good, 60);
    ASSERT_TRUE(testing_support::waitUntil([&] { return p.isImageLoaded(); }));
    // Kept as an address: a reload of an equal picture would also count as a change.
    const BitmapData* before = shown(p);
    for (const QString& bad : {dir + QStringLiteral("/missing.png"), notAPicture.fileName()}) {
        // Cleared in each round so that the wait ends on this round's failure and not on the one
        // before.
        thumbnailTraces.clear();
        p.load(bad, 60);
        ASSERT_TRUE(waitForTrace()) << "the failure is traced";
        EXPECT_EQ(shown(p), before) << bad.toStdString();
    }
    // An empty path starts no load, yet the size and quality passed with it are still taken over,
    // as the two checks below show.
    p.load(QString(), 80, ThumbnailProcessor::QUALITY_VERY_LOW);
    EXPECT_EQ(shown(p), before) << "no path loads nothing";
    EXPECT_EQ(p.targetSquareSize(), 80);
    EXPECT_EQ(p.quality(), ThumbnailProcessor::QUALITY_VERY_LOW);
}

TEST_F(ProcessorTest, SupersededAndRemovedLoadsAreDropped)
{
    const QString first = savePicture(bands(90, 90, 10), QStringLiteral("first.png"));
    const QString missing = testing_support::makeTempDir() + QStringLiteral("/missing.png");

    ThumbnailProcessor p;
    // Both calls are made before any waiting, so the second replaces the first while that one is
    // still pending. Once the missing file's failure is traced, the first result has come and gone
    // too.
    p.load(first, 40);
    p.load(missing, 40); // completes after the first
    ASSERT_TRUE(waitForTrace());
    EXPECT_EQ(shown(p), nullptr) << "the first load was superseded";
    EXPECT_FALSE(p.isImageLoaded());

    thumbnailTraces.clear();
    p.load(first, 40);
    p.remove();
    // The missing file marks the end: when its failure is traced, the load started before remove
    // has also finished, and an empty control shows that its result was dropped.
    p.load(missing, 40);
    ASSERT_TRUE(waitForTrace());
    EXPECT_EQ(shown(p), nullptr) << "remove drops the load still running";

    // Pending invalidation is worked off first, so a DATA flag found afterwards could come only
    // from the remove on the empty control.
    p.validateNow();
    p.remove(); // on an empty control: nothing
    EXPECT_FALSE(p.isInvalid(kit::InvalidationFlag::DATA));
}

TEST_F(ProcessorTest, DisposedOrDestroyedProcessorIgnoresItsLoad)
{
    const QString path = savePicture(bands(90, 90, 10), QStringLiteral("late.png"));
    const QString missing = testing_support::makeTempDir() + QStringLiteral("/missing.png");
    {
        auto gone = std::make_unique<ThumbnailProcessor>(path, 40);
        // Destroys the processor right after its constructor started a load, so the result arrives
        // when the object no longer exists.
        gone.reset();
    }
    ThumbnailProcessor disposed(path, 40);
    disposed.dispose();
    ThumbnailProcessor witness(missing, 40); // its failure comes after both loads
    ASSERT_TRUE(waitForTrace());
    EXPECT_EQ(shown(disposed), nullptr);
}

TEST_F(ProcessorTest, RemoveEmptiesAndFrameStays)
{
    const QString path = savePicture(bands(300, 200, 50), QStringLiteral("framed.png"));
    ThumbnailProcessor p(path, 100);
    p.setSize(100, 100);
    ASSERT_TRUE(testing_support::waitUntil([&] { return p.isImageLoaded(); }));
    p.validateNow();
    QImage image = kit::test::renderToImage(p);
    // Adds the control's origin to turn its own coordinates into pixels of the rendered image. The
    // image is captured by reference, so after it is rendered again the same helper reads the new
    // one.
    auto at = [&](int x, int y) { return image.pixel(QPoint(x, y) + p.origin()); };
    EXPECT_EQ(at(50, 50), SOURCE_GREEN);
    kit::test::saveScreenshot(p, QStringLiteral("thumbnail-processor"));

    p.remove();
    EXPECT_EQ(p.content(), nullptr);
    EXPECT_TRUE(p.isImageLoaded()) << "remove leaves the flag";
    // The change made by remove has to be validated before rendering, or the image could still
    // show the old state.
    p.validateNow();
    image = kit::test::renderToImage(p);
    EXPECT_EQ(qAlpha(at(50, 50)), 0) << "empty inside";
    // 0x66 is 102, so with the tolerance a red value from 94 to 110 passes at the left edge.
    EXPECT_NEAR(qRed(at(0, 50)), 0x66, 8) << "the grey frame is drawn";
}
