// The JPEG structure walk on arbitrary bytes. Checks, besides the sanitizers' own:
// - an end it finds lies within the bytes, just past an end-of-image marker;
// - the walk reads nothing past that end: the bytes cut there, or with anything after
//   them, give the same end;
// - bytes cut anywhere before that end are not whole.
#include "kit/bitmap/JpegSegments.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_jpeg_segments: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<qsizetype> end = kit::JpegSegments::imageEnd(bytes);
    if (!end)
        return 0;
    if (*end < 4 || *end > bytes.size())
        fail("the end lies outside the bytes");
    if (uchar(bytes[*end - 2]) != 0xFF || uchar(bytes[*end - 1]) != 0xD9)
        fail("the end is not just past an end-of-image marker");
    if (kit::JpegSegments::imageEnd(bytes.left(*end)) != end)
        fail("the bytes cut at the end give another end");
    if (kit::JpegSegments::imageEnd(bytes.left(*end) + QByteArray("\xFF\xDA\x00\x02\x11", 5)) != end)
        fail("what follows the end changed it");
    if (kit::JpegSegments::imageEnd(bytes.left(*end - 1)))
        fail("the bytes cut before the end are whole");
    return 0;
}
