/*
 * Checks decoding, drawing, copying, encoding and background loading of pictures, mostly by
 * reading single pixels back as 0xAARRGGBB values. Some tests use small fixture files; others
 * build their input in memory, including a bare bitmap header and pictures cut short. Results of
 * background loads reach the test only while it waits, in the order the loads were asked for, so a
 * final load serves as the sign that the earlier ones are done. Bytes that give no picture raise
 * an error that names the kind of problem, and an unreadable file is an error of its own.
 */
#include "kit/bitmap/BitmapData.h"
#include "kit/bitmap/PictureError.h"
#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

using namespace kit;
using testing_support::testData;

namespace {

// Reads the red channel alone, which is enough where the source pixels are black, white or a mix
// of both.
int grey(quint32 argb)
{
    return qRed(argb);
}

// 2 x 2 black and white checker board.
BitmapData checker()
{
    // The picture starts black; the two pixels set to white lie on one diagonal, (1, 0) and (0,
    // 1).
    BitmapData b(2, 2, false, 0xFF000000);
    b.setPixel32(1, 0, 0xFFFFFFFF);
    b.setPixel32(0, 1, 0xFFFFFFFF);
    return b;
}

} // namespace

TEST(BitmapData, DecodesEveryKindOfPicture)
{
    struct Case {
        const char* file;
        int width, height;
    } cases[] = {
        {"kit/pixels-4x3.png", 4, 3},
        {"kit/photo-120x90.jpg", 120, 90},
        {"kit/plain-7x5.bmp", 7, 5},
        {"kit/palette-5x3.gif", 5, 3},
    };
    for (const Case& c : cases) {
        // The decoder gets bare bytes without a file name, so it has to recognise the format from
        // the content.
        const BitmapData b = BitmapData::fromBytes(platform::readFile(testData(c.file)));
        EXPECT_EQ(b.width(), c.width) << c.file;
        EXPECT_EQ(b.height(), c.height) << c.file;
    }
    const BitmapData png = BitmapData::fromFile(testData("kit/pixels-4x3.png"));
    EXPECT_EQ(png.getPixel32(0, 0), 0xFFFF0000u);
    // Half-transparent white would read 0x80808080 if the premultiplied values came back.
    EXPECT_EQ(png.getPixel32(3, 0), 0x80FFFFFFu) << "colours come back unpremultiplied";
    EXPECT_EQ(png.getPixel32(3, 2), 0u);
    // The width is 4, so x = 4 is just outside; reading there gives 0 and does not throw.
    EXPECT_EQ(png.getPixel32(4, 0), 0u) << "outside the picture";
    const BitmapData gif = BitmapData::fromFile(testData("kit/palette-5x3.gif"));
    EXPECT_EQ(gif.getPixel32(2, 0), 0xFF0000FFu);
    EXPECT_EQ(gif.getPixel32(4, 2), 0xFFFFFFFFu);
}

TEST(BitmapData, RefusesWhatIsNotAPictureAndReadsNamesWithHash)
{
    // kindOf() further down catches a PictureError for this same text, so that type must stay
    // derived from std::invalid_argument for both tests to pass.
    EXPECT_THROW(BitmapData::fromBytes("not a picture at all"), std::invalid_argument);
    EXPECT_THROW(BitmapData::fromBytes(QByteArray()), std::invalid_argument);
    QByteArray truncated = platform::readFile(testData("kit/photo-120x90.jpg")).left(40);
    EXPECT_THROW(BitmapData::fromBytes(truncated), std::invalid_argument);

    const QString dir = testing_support::makeTempDir() + QStringLiteral("/#assets/covers");
    QDir().mkpath(dir);
    // A file that cannot be read is an IoError, distinct from a file whose content is no picture.
    EXPECT_THROW(BitmapData::fromFile(dir + "/missing.png"), platform::IoError);
    const QString path = dir + QStringLiteral("/a#b.png");
    ASSERT_TRUE(QFile::copy(testData("kit/pixels-4x3.png"), path));
    EXPECT_EQ(BitmapData::fromFile(path).width(), 4);
}

TEST(BitmapData, NewPictureTruncatesSizesAndHonoursTransparency)
{
    // Fractions are cut off, not rounded: 99.9 gives 99 and 10.99 gives 10. By the same rule 0.9
    // becomes 0 below, which is refused like a negative size.
    const BitmapData b(99.9, 10.99, true, 0x00000000);
    EXPECT_EQ(b.width(), 99);
    EXPECT_EQ(b.height(), 10);
    EXPECT_EQ(b.getPixel32(5, 5), 0u);
    EXPECT_TRUE(b.transparent());
    // The colour is given with alpha 0 and reads back with alpha 0xFF.
    const BitmapData opaque(3, 3, false, 0x00336699);
    EXPECT_EQ(opaque.getPixel32(1, 1), 0xFF336699u) << "an opaque picture ignores alpha";
    EXPECT_THROW(BitmapData(0.9, 10), std::invalid_argument);
    EXPECT_THROW(BitmapData(10, -3), std::invalid_argument);
}

TEST(BitmapData, DrawScalesWithOrWithoutSmoothing)
{
    Matrix half;
    half.scale(0.5, 0.5);
    BitmapData smooth(1, 1, false, 0xFF00FF00);
    smooth.draw(checker(), half, true);
    // Two black and two white pixels average about 127, and the bounds leave room for the filter.
    // The target starts green, whose red channel is 0, so a draw that did nothing would fail here.
    EXPECT_GT(grey(smooth.getPixel32(0, 0)), 60);
    EXPECT_LT(grey(smooth.getPixel32(0, 0)), 195) << "smoothing averages black and white";

    // Green is neither black nor white, so an untouched target would fail the check below.
    BitmapData nearest(1, 1, false, 0xFF00FF00);
    nearest.draw(checker(), half, false);
    const quint32 p = nearest.getPixel32(0, 0);
    EXPECT_TRUE(p == 0xFF000000u || p == 0xFFFFFFFFu) << std::hex << p;

    BitmapData twoPixels(2, 1, false, 0xFF000000);
    twoPixels.setPixel32(1, 0, 0xFFFFFFFF);
    Matrix stretch;
    stretch.scale(4, 1);
    for (bool smoothing : {true, false}) {
        BitmapData wide(8, 1, false);
        wide.draw(twoPixels, stretch, smoothing);
        // Counts the distinct greys in the row. Without smoothing only black and white remain, 2
        // values; smoothing adds tones between them.
        std::set<int> greys;
        for (int x = 0; x < 8; ++x)
            greys.insert(grey(wide.getPixel32(x, 0)));
        const bool hasMidTone = greys.size() > 2;
        EXPECT_EQ(hasMidTone, smoothing) << "smoothing " << smoothing;
    }
}

TEST(BitmapData, ShrinkingDrawCoversTheWholeTarget)
{
    // The cover reduction: 1200 x 900 into 800 x 600, transparent target, smoothing on.
    const BitmapData source(1200, 900, false, 0xFF2040A0);
    // The target starts transparent, so an edge pixel only partly covered by the smoothed source
    // would read back with less than full alpha.
    BitmapData target(800, 600, true, 0);
    Matrix m;
    // Both factors are 2/3, so the scaled source ends exactly at the target's edges, where the
    // corner samples look.
    m.scale(800.0 / 1200.0, 600.0 / 900.0);
    target.draw(source, m, true);
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}})
        EXPECT_EQ(target.getPixel32(x, y), 0xFF2040A0u) << x << "," << y;

    Matrix moved;
    moved.translate(2, 1);
    BitmapData canvas(4, 3, true, 0);
    canvas.draw(checker(), moved);
    EXPECT_EQ(canvas.getPixel32(0, 0), 0u);
    // The checker's white pixel at (1, 0) moves by (2, 1) to (3, 1).
    EXPECT_EQ(canvas.getPixel32(3, 1), 0xFFFFFFFFu);
}

TEST(BitmapData, CopyPixelsReplacesAlphaAndClips)
{
    BitmapData dest(4, 4, true, 0xFFFF0000);
    const BitmapData clear(2, 2, true, 0x00000000);
    // Fills the target from (1, 1) to (2, 2); the pixels checked as still red lie outside that
    // square.
    dest.copyPixels(clear, {0, 0, 2, 2}, {1, 1});
    EXPECT_EQ(dest.getPixel32(1, 1), 0u) << "no blending: transparent replaces red";
    EXPECT_EQ(dest.getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dest.getPixel32(3, 3), 0xFFFF0000u);

    BitmapData source(3, 3, true, 0xFF0000FF);
    source.setPixel32(2, 2, 0xFF00FF00);
    BitmapData small(2, 2, true, 0);
    // The rectangle starts one pixel above and left of the source, and clipping must move the
    // target point along with it. Source (0, 0) therefore lands on (1, 1), and nothing is written
    // to (0, 0).
    small.copyPixels(source, {-1, -1, 4, 4}, {0, 0}); // reaches outside the source
    EXPECT_EQ(small.getPixel32(0, 0), 0u) << "the clipped-away corner stays untouched";
    EXPECT_EQ(small.getPixel32(1, 1), 0xFF0000FFu);
}

TEST(BitmapData, EncodesPngExactlyAndJpegByQuality)
{
    const BitmapData png = BitmapData::fromFile(testData("kit/pixels-4x3.png"));
    // PNG is lossless, so every pixel must come back the same, the half-transparent one included.
    const BitmapData back = BitmapData::fromBytes(png.encodePng());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(back.getPixel32(x, y), png.getPixel32(x, y)) << x << "," << y;

    const BitmapData photo = BitmapData::fromFile(testData("kit/photo-120x90.jpg"));
    const QByteArray low = photo.encodeJpeg(20);
    const QByteArray high = photo.encodeJpeg(95);
    // JPEG changes pixels, so only the sizes are compared: a lower quality must give fewer bytes.
    EXPECT_LT(low.size(), high.size());
    EXPECT_TRUE(high.startsWith("\xFF\xD8")) << "a JPEG stream";
    const BitmapData decoded = BitmapData::fromBytes(high);
    EXPECT_EQ(decoded.width(), 120);
    EXPECT_EQ(decoded.height(), 90);
}

TEST(BitmapData, CopiesAreIndependentAndDisposeFreesPixels)
{
    BitmapData a(2, 2, true, 0xFF000000);
    BitmapData copy = a;
    BitmapData cloned = a.clone();
    // Written after both copies were made, so pixels still shared with either of them would show
    // the white.
    a.setPixel32(0, 0, 0xFFFFFFFF);
    EXPECT_EQ(copy.getPixel32(0, 0), 0xFF000000u);
    EXPECT_EQ(cloned.getPixel32(0, 0), 0xFF000000u);
    a.dispose();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.width(), 0);
    // A disposed picture has nothing to encode and throws, while drawing into it is quietly
    // ignored.
    EXPECT_THROW(a.encodePng(), std::invalid_argument);
    a.draw(copy); // drawing into a disposed picture does nothing
    EXPECT_TRUE(a.isNull());
}

TEST(BitmapData, LoadsFromFileInTheBackground)
{
    BitmapData loaded;
    QString error;
    // The callbacks write to locals by reference, so the test must not return before the results
    // it asked for have arrived.
    BitmapData::loadFromFile(testData("kit/photo-120x90.jpg"), [&](BitmapData b) { loaded = b; });
    BitmapData::loadFromFile(testData("kit/missing.png"), {}, [&](QString e) { error = e; });
    // The owner is deleted before the test starts to wait. A result whose owner has gone is
    // dropped, and its callback is not run.
    auto* owner = new QObject;
    bool ownerCalled = false;
    BitmapData::loadFromFile(testData("kit/plain-7x5.bmp"), [&](BitmapData) { ownerCalled = true; }, {}, owner);
    delete owner;
    bool last = false; // results arrive in order: once this one is in, all are
    BitmapData::loadFromFile(testData("kit/plain-7x5.bmp"), [&](BitmapData) { last = true; });
    EXPECT_TRUE(loaded.isNull()) << "never inside the call";
    ASSERT_TRUE(testing_support::waitUntil([&] { return last; }));
    EXPECT_EQ(loaded.width(), 120);
    EXPECT_TRUE(error.contains("missing.png")) << error.toStdString();
    EXPECT_FALSE(ownerCalled) << "the owner is gone";
}

namespace {

// A quality of -1 asks Qt for the format's default. A failed save is recorded as a test failure,
// and whatever was written so far is returned.
QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return bytes;
}

// A large photo-like picture: colour bands a scaled decode must keep in place.
QImage bands(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x40, 0xC0));
    QPainter painter(&image);
    // Paints the left half red over the blue ground; the two colours show later whether a scaled
    // decode kept the sides in place.
    painter.fillRect(0, 0, w / 2, h, QColor(0xE0, 0x30, 0x30));
    // Painting has to end before the image is handed on.
    painter.end();
    return image;
}

// The header of a BMP of w x h pixels at 24 bits, without the pixels: enough for a reader
// to know the size.
QByteArray bmpHeader(qint32 w, qint32 h)
{
    QByteArray bytes(54, '\0');
    // Writes the lowest byte first, as the BMP format wants: 10001 is 0x2711 and goes out as 11 27
    // 00 00. The caller must keep at + size within the 54 bytes.
    const auto put = [&bytes](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The stated file size and the start of the pixel data are both 54, the 14 bytes of the file
    // header plus the 40 of the info header, so the pixels would begin where these bytes end.
    put(2, 54, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(w), 4);
    put(22, quint32(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return bytes;
}

// If the bytes decode after all, the recorded failure fails the test even where the returned
// NotAPicture is the kind expected. Exceptions of other types pass through.
PictureError::Kind kindOf(const QByteArray& bytes)
{
    try {
        BitmapData::fromBytes(bytes);
    } catch (const PictureError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "decoded";
    return PictureError::Kind::NotAPicture;
}

} // namespace

// A picture larger than needed is decoded at the size needed, proportions kept and never
// enlarged; the JPEG decoder does it without the whole picture in memory, which lets a
// 6000 x 6000 photo through that Qt's own allocation limit refuses at full size.
TEST(BitmapData, DecodesAtTheSizeThatIsNeeded)
{
    // At full size this is 36 million pixels, or 144 million bytes at 4 bytes each.
    const QByteArray photo = encoded(bands(6000, 6000), "JPEG", 85);
    // The width bound is far too large to matter, so the height decides: 600 / 6000 is one tenth,
    // giving 600 x 600.
    const BitmapData cover = BitmapData::fromBytes(photo, DecodeSize::within({100000, 600}));
    EXPECT_EQ(cover.width(), 600);
    EXPECT_EQ(cover.height(), 600);
    // The samples lie well away from the colour border at x = 300, and the bounds sit below the
    // painted 0xE0 and 0xC0 because JPEG and scaling shift colours a little.
    EXPECT_EQ(qRed(cover.getPixel32(100, 300)) > 0xC0, true) << "the left half stays red";
    EXPECT_EQ(qBlue(cover.getPixel32(500, 300)) > 0xA0, true) << "the right half stays blue";

    // For 400 x 300 and a box of 100 x 100, within takes the smaller factor, 1/4, and gives 100 x
    // 75; covering takes the larger, 1/3, and gives 133 x 100. 1000 x 3 shrinks by 100 to a height
    // of 0.03, which is raised to 1. 401 x 300 halves to a width of 200.5, which becomes 201.
    struct Case {
        QSize original;
        DecodeSize size;
        QSize expected;
        const char* why;
    } cases[] = {
        {{400, 300}, DecodeSize(), {400, 300}, "its own size"},
        {{400, 300}, DecodeSize::within({100, 100}), {100, 75}, "within: the longer side fits"},
        {{400, 300}, DecodeSize::covering({100, 100}), {133, 100}, "covering: the shorter side reaches it"},
        {{40, 30}, DecodeSize::within({100, 100}), {40, 30}, "never enlarged"},
        {{1000, 3}, DecodeSize::within({10, 10}), {10, 1}, "at least one pixel"},
        {{401, 300}, DecodeSize::within({1000, 150}), {201, 150}, "rounded half up"},
    };
    for (const Case& c : cases) {
        // The computed size and the decoded one are both checked, since they must agree for each
        // case.
        EXPECT_EQ(c.size.scaled(c.original), c.expected) << c.why;
        const BitmapData b = BitmapData::fromBytes(encoded(bands(c.original.width(), c.original.height()), "PNG"), c.size);
        EXPECT_EQ(QSize(b.width(), b.height()), c.expected) << c.why;
    }
    // A view of 60 x 60 on a screen of scale 2 needs 60 * 2 = 120 pixels each way.
    EXPECT_EQ(DecodeSize::forView(60, 60, 2).scaled({5600, 5600}), QSize(120, 120)) << "on the screen's scale";
}

// Bytes that give no picture say why: no picture kind at all, cut short (the JPEG decoder
// would otherwise fill the rest with grey), or over the pixel bound (refused from the
// header, before any pixel is decoded).
TEST(BitmapData, SaysWhyBytesGiveNoPicture)
{
    const QByteArray photo = encoded(bands(300, 200), "JPEG", 90);
    const QByteArray png = encoded(bands(300, 200), "PNG");
    EXPECT_EQ(kindOf("not a picture at all"), PictureError::Kind::NotAPicture);
    // Here the header is whole and part of the pixel data is gone; the next case is cut earlier.
    // Both must be told apart from bytes that are no picture at all.
    EXPECT_EQ(kindOf(photo.left(photo.size() * 2 / 3)), PictureError::Kind::Damaged) << "a JPEG cut short";
    EXPECT_EQ(kindOf(photo.left(200)), PictureError::Kind::Damaged) << "a JPEG cut in its header";
    EXPECT_EQ(kindOf(png.left(png.size() / 2)), PictureError::Kind::Damaged) << "a PNG cut short";
    // 10001 * 10000 is 100010000 pixels, 10000 over the bound. There are no pixel bytes behind
    // this header, so the answer must come from the stated size.
    EXPECT_EQ(kindOf(bmpHeader(10001, 10000)), PictureError::Kind::TooLarge) << "just over 100 MP";
    EXPECT_EQ(BitmapData::fromBytes(photo).width(), 300) << "the whole JPEG still decodes";
}

// Only a regular file within its bound is read: /dev/zero would be read without end, a
// FIFO would block the file worker for every later picture, a folder is no picture, and
// a sparse file over the bound is refused before it is read.
TEST(BitmapData, ReadsOnlyARegularFileWithinItsBound)
{
    const QString dir = testing_support::makeTempDir();
    const QString fifo = dir + QStringLiteral("/cover.jpg");
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would not return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = dir + QStringLiteral("/huge.png");
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file begins with a real PNG, so it is refused for its size and not for its content.
        ASSERT_GT(file.write(platform::readFile(testData("kit/pixels-4x3.png"))), 0);
        // Grows the file without writing the rest; one byte over the limit is the smallest size
        // that must be refused. The block then closes the file before it is loaded.
        ASSERT_TRUE(file.resize(BitmapData::MAX_FILE_BYTES + 1));
    }
    struct Case {
        QString path;
        const char* reason;
    } cases[] = {
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {fifo, "not a regular file"},
        {dir, "not a regular file"},
        {sparse, "larger than"},
    };
    // Sized before the loads start, so each callback writes to its own slot. The index is captured
    // by value because the loop has moved on when a callback runs.
    std::vector<QString> errors(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        BitmapData::loadFromFile(cases[i].path, {}, [&errors, i](QString e) { errors[i] = e; });
    BitmapData after;
    // Asked for last, and results come in order, so once this picture is in, the four errors have
    // been reported too.
    BitmapData::loadFromFile(testData("kit/photo-120x90.jpg"), [&](BitmapData b) { after = b; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return !after.isNull(); }, 5000))
        << "a picture after the FIFO still loads";
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(errors[i].contains(QLatin1String(cases[i].reason))) << errors[i].toStdString();
    EXPECT_EQ(after.width(), 120);
}
