// The JPEG structure walk on hand-made files: where the first picture ends, whatever the
// segments, the entropy-coded data and the bytes after the picture hold.
#include "kit/bitmap/JpegSegments.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>

using kit::JpegSegments;

namespace {

// Feeds small byte strings written in hex to JpegSegments::imageEnd and compares the offset it
// returns with one counted by hand. The bytes carry only the structure of a JPEG, that is markers,
// lengths and filler, so no decoder could draw a picture from them and none is called. Most inputs
// are built by adding a tail to one shared head, and spaces in the hex text merely group the bytes
// for the reader. A new case is one more row in the table.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

TEST(JpegSegments, FindsTheEndOfTheFirstPicture)
{
    // Start of image, a quantisation table, a frame header, a scan header.
    const QByteArray head = hex("ffd8 ffdb 0004 0102 ffc0 0005 0a0b0c ffda 0004 0d0e");
    // The expected end is an offset from the first byte to just past the end-of-image marker. The
    // head is 2 + 6 + 7 + 6 = 21 bytes, so the plain picture, with 2 scan bytes and the 2-byte
    // marker, ends at 25.
    struct Case {
        const char* why;
        QByteArray bytes;
        std::optional<qsizetype> end; // nothing: the picture is not whole
    };
    // A segment's length counts its own two bytes: 000b in the APP1 case means 9 bytes of payload,
    // exactly the small picture inside it. Its end marker must therefore not be taken for the main
    // picture's end.
    const Case cases[] = {
        {"a plain picture", head + hex("1122 ffd9"), head.size() + 4},
        {"stuffed 0xFF bytes and restart markers inside the scan", head + hex("11ff00d9 ffd0 22ff00 ffd7 33 ffd9"),
         head.size() + 14},
        {"fill bytes before the end marker", head + hex("11 ffffff d9"), head.size() + 5},
        {"two scans with a table between them, as a progressive picture has",
         head + hex("11ff0022 ffc4 0004 0506 ffda 0004 0708 33 ffd9"), head.size() + 19},
        {"bytes after the end are not read: a video with a scan marker", head + hex("11 ffd9 0000 ffda 0004 99"),
         head.size() + 3},
        {"a second picture after the first", head + hex("11 ffd9") + head + hex("22 ffd9"), head.size() + 3},
        {"an APP1 segment that holds a whole picture of its own, then the main one cut",
         hex("ffd8 ffe1 000b ffd8 ffda 0002 11 ffd9") + head.mid(2) + hex("1122"), std::nullopt},
        {"stray bytes between segments are skipped, as the decoder does",
         hex("ffd8 0000 ffdb 0004 0102 ffda 0002 11 ffd9"), 17},
        {"cut in the scan", head + hex("1122 33"), std::nullopt},
        {"cut after a 0xFF in the scan", head + hex("11 ff"), std::nullopt},
        {"cut between the 0xFF and code of the end marker", head + hex("11 ff00 ff"), std::nullopt},
        {"cut inside a segment", head.left(12), std::nullopt},
        {"cut inside a segment's length", head.left(5), std::nullopt},
        {"a segment longer than the file", hex("ffd8 ffe0 0100 00 ffd9"), std::nullopt},
        {"a length below its own two bytes", hex("ffd8 ffe0 0001 ffda 0002 11 ffd9"), std::nullopt},
        {"an end before any scan", hex("ffd8 ffdb 0004 0102 ffd9"), std::nullopt},
        {"a second start of image", hex("ffd8 ffd8 ffda 0002 11 ffd9"), std::nullopt},
        {"no start of image", hex("ffdb 0004 0102 ffda 0002 11 ffd9"), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
        {"only the start", hex("ffd8"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JpegSegments::imageEnd(c.bytes), c.end) << c.why;
}
