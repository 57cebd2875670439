// The update feed reader over arbitrary text: it never fails other than by answering
// nothing, and what it answers keeps the feed's promises.
#include "scripts/updater/UpdateFeed.h"

#include <cstddef>
#include <cstdint>

using tesmora::UpdateFeed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto feed = UpdateFeed::parse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!feed)
        return 0;
    // A digest is either absent or 64 lower-case hexadecimal digits.
    if (!feed->sha256.isEmpty()) {
        if (feed->sha256.size() != 64)
            __builtin_trap();
        for (QChar c : feed->sha256)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
                __builtin_trap();
    }
    // Sizes saturate: no text reads beyond 2^53 either way.
    if (feed->size > (qint64(1) << 53) || feed->size < -(qint64(1) << 53))
        __builtin_trap();
    return 0;
}
