// Whether a JPEG is whole is read from the file's own structure, up to the end of its
// first picture: what a phone camera appends after it (the video of a "motion photo",
// often holding the bytes of a start-of-scan marker) or the second picture of a
// multi-picture file does not make a whole picture "damaged or incomplete", and a picture
// cut anywhere before its end-of-image marker still is.
#include "kit/bitmap/BitmapData.h"
#include "kit/bitmap/PictureError.h"

#include <QBuffer>
#include <QColor>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>
#include <optional>

using kit::BitmapData;
using kit::PictureError;

namespace jpeg_whole_test {

// A photo-like picture: two colour bands and a gradient, so every scan holds real data.
QImage photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, x < w / 2 ? 0x30 : 0xC0));
    return image;
}

QByteArray jpeg(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// A segment: the marker, its two-byte length (which counts itself) and the payload.
QByteArray segment(uchar marker, const QByteArray& payload)
{
    const int length = int(payload.size()) + 2;
    QByteArray bytes;
    bytes.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
    return bytes + payload;
}

// The picture with a segment put right after its start-of-image marker, where a camera
// writes its APPn segments.
QByteArray withSegment(const QByteArray& picture, const QByteArray& seg)
{
    return picture.left(2) + seg + picture.mid(2);
}

// What a phone appends after the picture: an MP4 box header, then video bytes among which
// a start-of-scan marker's bytes stand, with no end-of-image marker after them.
QByteArray motionTail()
{
    QByteArray tail = QByteArray::fromHex("00000018667479706d703432000000006d7034326973736f6d");
    tail += QByteArray::fromHex("0000100a6d646174");
    for (int i = 0; i < 600; ++i)
        tail.append(char((i * 37 + 11) & 0xFF));
    tail += QByteArray::fromHex("ffda000c03010002110311003f00");
    for (int i = 0; i < 300; ++i)
        tail.append(char((i * 53 + 7) & 0x7F));
    return tail;
}

// The multi-picture format's index segment (APP2 "MPF"): only its presence matters here.
QByteArray mpfIndex()
{
    return segment(0xE2, QByteArray("MPF\0", 4) + QByteArray::fromHex("4d4d002a00000008000300b0000700000004303130300000"));
}

std::optional<PictureError::Kind> failureOf(const QByteArray& bytes, QSize* size = nullptr)
{
    try {
        const BitmapData b = BitmapData::fromBytes(bytes);
        if (size)
            *size = QSize(b.width(), b.height());
        return std::nullopt;
    } catch (const PictureError& e) {
        return e.kind();
    }
}

} // namespace jpeg_whole_test

using namespace jpeg_whole_test;

TEST(JpegDecodeWhole, WholePicturesDecodeAndCutOnesAreDamaged)
{
    const QByteArray baseline = jpeg(photo(96, 64));
    const QByteArray progressive = jpeg(photo(96, 64), true);
    const QByteArray second = jpeg(photo(40, 30));
    // The end of the progressive picture's first scan: its second scan starts there.
    const qsizetype firstScan = progressive.indexOf(QByteArrayView("\xFF\xDA"));
    const qsizetype secondScan = progressive.indexOf(QByteArrayView("\xFF\xDA"), firstScan + 2);
    ASSERT_GT(secondScan, firstScan) << "the writer made a progressive picture of several scans";
    const QByteArray exifWithThumbnail = segment(0xE1, QByteArray("Exif\0\0", 6) + second);

    struct Case {
        const char* why;
        QByteArray bytes;
        bool whole;
    };
    const Case cases[] = {
        {"a whole baseline picture", baseline, true},
        {"a whole progressive picture", progressive, true},
        {"a motion photo: a video with a scan marker's bytes after the picture", baseline + motionTail(), true},
        {"a progressive motion photo", progressive + motionTail(), true},
        {"a multi-picture file", withSegment(baseline, mpfIndex()) + second, true},
        {"a multi-picture file whose second picture is cut", withSegment(baseline, mpfIndex()) + second.left(300),
         true},
        {"an EXIF thumbnail (a whole JPEG) inside an APP1 segment", withSegment(baseline, exifWithThumbnail), true},
        {"cut in the middle of the scan", baseline.left(baseline.size() * 2 / 3), false},
        // The structure cannot tell these from whole pictures; the decoder reports that its
        // data ended before the picture did.
        {"cut in the middle of the scan, ending in an end-of-image marker",
         baseline.left(baseline.size() * 2 / 3) + "\xFF\xD9", false},
        {"cut in the second progressive scan, ending in an end-of-image marker",
         progressive.left(secondScan + 40) + "\xFF\xD9", false},
        {"cut just before the end-of-image marker", baseline.left(baseline.size() - 2), false},
        {"cut after the first progressive scan", progressive.left(secondScan), false},
        {"cut in the header", baseline.left(200), false},
        {"cut, with a whole EXIF thumbnail in front", withSegment(baseline, exifWithThumbnail).chopped(400), false},
    };
    for (const Case& c : cases) {
        QSize size;
        const std::optional<PictureError::Kind> failure = failureOf(c.bytes, &size);
        if (c.whole) {
            EXPECT_FALSE(failure.has_value()) << c.why;
            EXPECT_EQ(size, QSize(96, 64)) << c.why << ": the first picture, whole";
        } else {
            EXPECT_EQ(failure, PictureError::Kind::Damaged) << c.why;
        }
    }
}
