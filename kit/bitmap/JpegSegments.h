#pragma once

#include <QByteArrayView>
#include <optional>

namespace kit {

// A JPEG file read the way its decoder reads it: the start-of-image marker, then segments
// (a marker and a two-byte length that counts itself), each start-of-scan segment followed
// by its entropy-coded data (where 0xFF is followed by a stuffed 0x00 or a restart marker,
// and any other marker ends the scan), up to the end-of-image marker of the first picture.
// Whatever follows that marker (the second picture of a multi-picture file, the video a
// phone camera appends to a "motion photo") is not part of the picture.
class JpegSegments {
public:
    // The offset just past the first picture's end-of-image marker; nothing when the bytes
    // end before it, do not begin a JPEG, or hold a segment that cannot be (a length below
    // its own two bytes, a second start-of-image, an end before any scan). Linear in the
    // size of bytes, which it never reads beyond.
    static std::optional<qsizetype> imageEnd(QByteArrayView bytes);
};

// Kept in the header: a new source file would reshuffle the kit's unity batches.
namespace jpeg_segments_detail {

inline constexpr uchar JPEG_FF = 0xFF;
inline constexpr uchar JPEG_STUFFED = 0x00;
inline constexpr uchar JPEG_TEM = 0x01;
inline constexpr uchar JPEG_SOI = 0xD8;
inline constexpr uchar JPEG_EOI = 0xD9;
inline constexpr uchar JPEG_SOS = 0xDA;

inline bool isJpegRestart(uchar code)
{
    return code >= 0xD0 && code <= 0xD7;
}

class JpegWalk {
public:
    explicit JpegWalk(QByteArrayView bytes) : _bytes(bytes) {}

    std::optional<qsizetype> run()
    {
        if (_bytes.size() < 2 || at(0) != JPEG_FF || at(1) != JPEG_SOI)
            return std::nullopt;
        _pos = 2;
        bool scanned = false;
        while (const std::optional<uchar> code = nextMarker()) {
            if (*code == JPEG_EOI)
                return scanned ? std::optional<qsizetype>(_pos) : std::nullopt;
            if (*code == JPEG_SOI)
                return std::nullopt;
            if (*code == JPEG_STUFFED || *code == JPEG_TEM || isJpegRestart(*code))
                continue; // no length follows these
            if (!skipSegment())
                return std::nullopt;
            if (*code == JPEG_SOS) {
                scanned = true;
                if (!skipEntropyCodedData())
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    uchar at(qsizetype i) const { return uchar(_bytes[i]); }

    // The code of the next marker, the position just past it. Stray bytes before a marker are
    // skipped, as the decoder skips them (with a warning), and so are fill bytes 0xFF.
    std::optional<uchar> nextMarker()
    {
        const qsizetype found = _bytes.indexOf(char(JPEG_FF), _pos);
        if (found < 0)
            return std::nullopt;
        _pos = found;
        while (_pos < _bytes.size() && at(_pos) == JPEG_FF)
            ++_pos;
        if (_pos >= _bytes.size())
            return std::nullopt;
        return at(_pos++);
    }

    // Past the segment's length and payload; false when it cannot be whole.
    bool skipSegment()
    {
        if (_bytes.size() - _pos < 2)
            return false;
        const qsizetype length = (qsizetype(at(_pos)) << 8) | at(_pos + 1);
        if (length < 2 || length > _bytes.size() - _pos)
            return false;
        _pos += length;
        return true;
    }

    // Up to the marker that ends the scan, left for nextMarker; false when the bytes end first.
    bool skipEntropyCodedData()
    {
        for (;;) {
            const qsizetype found = _bytes.indexOf(char(JPEG_FF), _pos);
            if (found < 0)
                return false;
            qsizetype next = found + 1;
            while (next < _bytes.size() && at(next) == JPEG_FF)
                ++next;
            if (next >= _bytes.size())
                return false;
            if (at(next) != JPEG_STUFFED && !isJpegRestart(at(next))) {
                _pos = found;
                return true;
            }
            _pos = next + 1;
        }
    }

    QByteArrayView _bytes;
    qsizetype _pos = 0;
};

} // namespace jpeg_segments_detail

inline std::optional<qsizetype> JpegSegments::imageEnd(QByteArrayView bytes)
{
    return jpeg_segments_detail::JpegWalk(bytes).run();
}

} // namespace kit
