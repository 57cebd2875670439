#pragma once

#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// One QString per distinct UTF-8 text, found by the text's bytes, so that texts that
// repeat across many records ("Vinyl", "Stereo", a name) share one copy. Open addressing
// over a power-of-two table whose probe words hold a part of each text's hash: a
// look-up reads a few words of a small array and compares bytes only on a likely match.
// The bytes looked up need not outlive the call (the table keeps its own copy where it
// needs one). Texts are decoded as decodeUtf8 does. Not thread-safe: one table per thread.
class TextTable {
public:
    TextTable();
    ~TextTable();
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // The one QString of bytes.
    QString get(std::string_view bytes)
    {
        const std::uint64_t h = hashOf(bytes);
        const auto tag = static_cast<std::uint32_t>(h >> 32) | 1u; // 0 marks a free slot
        for (std::size_t i = static_cast<std::size_t>(h) & _mask;; i = (i + 1) & _mask) {
            if (_tags[i] == 0)
                return insert(i, tag, h, bytes);
            if (_tags[i] == tag && _slots[i].holds(bytes))
                return _slots[i].text;
        }
    }

    // Distinct texts held.
    std::size_t size() const { return _used; }

private:
    // A text and what finds it. An ASCII text is compared through its own characters,
    // which are read anyway when the text is handed out: only other texts keep a copy
    // of their bytes.
    struct Slot {
        QString text;
        std::uint64_t hash = 0;
        std::string_view bytes; // empty for an ASCII text

        bool holds(std::string_view wanted) const
        {
            if (!bytes.empty()) // a text beyond ASCII, never empty
                return bytes == wanted;
            return static_cast<std::size_t>(text.size()) == wanted.size() &&
                   sameAscii(reinterpret_cast<const char16_t*>(text.constData()), wanted);
        }
    };

    // units[0, n) == the ASCII bytes (n of them), for a bytes that may not be ASCII.
    static bool sameAscii(const char16_t* units, std::string_view bytes)
    {
        const std::size_t n = bytes.size();
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= n; i += 8) {
            const __m128i wide =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes.data() + i)), zero);
            const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, have)) != 0xFFFF)
                return false;
        }
#endif
        for (; i < n; ++i) {
            if (units[i] != static_cast<unsigned char>(bytes[i]))
                return false;
        }
        return true;
    }

    // Any fixed function of the bytes will do; the last word is read overlapping the one
    // before, or assembled from a few loads, so that no byte-by-byte copy is needed.
    static std::uint64_t hashOf(std::string_view bytes)
    {
        constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
        const auto load64 = [](const char* at) {
            std::uint64_t w;
            std::memcpy(&w, at, 8);
            return w;
        };
        const auto load32 = [](const char* at) {
            std::uint32_t w;
            std::memcpy(&w, at, 4);
            return std::uint64_t{w};
        };
        const char* p = bytes.data();
        const std::size_t n = bytes.size();
        std::uint64_t h = n * k;
        std::uint64_t tail = 0;
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8) {
                h = (h ^ load64(p + i)) * k;
                h ^= h >> 29;
            }
            tail = load64(p + n - 8);
        } else if (n >= 4) {
            tail = load32(p) | (load32(p + n - 4) << 32);
        } else if (n > 0) {
            const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
            tail = byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16);
        }
        h = (h ^ tail) * k;
        return h ^ (h >> 32);
    }

    QString insert(std::size_t at, std::uint32_t tag, std::uint64_t hash, std::string_view bytes);
    void grow();
    // A lasting copy of bytes.
    std::string_view keep(std::string_view bytes);

    std::vector<std::uint32_t> _tags;
    std::vector<Slot> _slots;
    std::size_t _mask;
    std::size_t _used = 0;
    std::vector<std::unique_ptr<char[]>> _blocks;
    std::size_t _blockUsed = 0;
};

} // namespace platform
