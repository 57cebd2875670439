#include "platform/Utf8.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// Decodes well-formed UTF-8 into to, which has room for one unit per byte; returns the
// end of what it wrote, or null at the first byte that is not well-formed, where the
// caller leaves it to Qt.
char16_t* decodeWellFormed(std::string_view text, char16_t* to)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (p < end) {
        unsigned char c;
#if defined(__SSE2__)
        if (end - p >= 16) {
            // Sixteen bytes widened at once, kept up to the first beyond ASCII (the units
            // written past it are overwritten next: they are within the room).
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
            const int high = _mm_movemask_epi8(bytes);
            if (high == 0) {
                p += 16;
                to += 16;
                continue;
            }
            const int ascii = std::countr_zero(static_cast<unsigned>(high));
            p += ascii;
            to += ascii;
            c = *p;
        } else
#endif
        {
            c = *p;
            if (c < 0x80) {
                *to++ = c;
                ++p;
                continue;
            }
        }
        if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && continuation(p[1])) {
            *to++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF && end - p >= 3 && continuation(p[1]) && continuation(p[2])) {
            const char32_t cp = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                return nullptr;
            *to++ = static_cast<char16_t>(cp);
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && end - p >= 4 && continuation(p[1]) && continuation(p[2]) &&
                   continuation(p[3])) {
            const char32_t cp =
                ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            if (cp < 0x10000 || cp > 0x10FFFF)
                return nullptr;
            *to++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *to++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            p += 4;
        } else {
            return nullptr;
        }
    }
    return to;
}

} // namespace

bool isAscii(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) != 0)
            return false;
    }
#endif
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}

QString decodeUtf8(std::string_view bytes)
{
    // fromUtf8 drops a leading byte-order mark, as it would at a file's start; inside a
    // stored value it is a character, and a value read and written back keeps it.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return QChar(0xFEFF) + decodeUtf8(bytes.substr(3));
    const auto viaQt = [&] { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); };
    if (bytes.empty())
        return viaQt();
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    auto* const begin = reinterpret_cast<char16_t*>(out.data());
    const char16_t* const end = decodeWellFormed(bytes, begin);
    if (!end)
        return viaQt();
    if (end - begin < out.size())
        out.truncate(end - begin);
    return out;
}

} // namespace platform
