// The UTF-8 decoder against Qt's own (which drops a leading U+FEFF that a value keeps): every case at each offset from a sixteen-byte
// boundary, so that each sits in the wide path, the narrow one and across the two.
#include "platform/Utf8.h"

#include <gtest/gtest.h>
#include <string>

using platform::decodeUtf8;
using platform::isAscii;

namespace {

struct Utf8Case {
    std::string bytes;
    const char* why;
};

const Utf8Case utf8Cases[] = {
    {"", "empty"},
    {"Vinyl", "ASCII"},
    {std::string("a\0b", 3), "a NUL byte"},
    {"\xC2\x80", "the first two-byte letter"},
    {"\xDF\xBF", "the last two-byte letter"},
    {"\xE0\xA0\x80", "the first three-byte letter"},
    {"\xED\x9F\xBF", "just below the surrogates"},
    {"\xEE\x80\x80", "just above the surrogates"},
    {"\xEF\xBF\xBF", "the last three-byte letter"},
    {"\xF0\x90\x80\x80", "the first four-byte letter"},
    {"\xF4\x8F\xBF\xBF", "the last letter of all"},
    {"Bj\xC3\xB6rk \xE2\x80\x93 \xF0\x9F\x8E\xB5", "mixed lengths"},
    {"\xC0\x80", "an overlong two-byte form"},
    {"\xE0\x80\x80", "an overlong three-byte form"},
    {"\xF0\x80\x80\x80", "an overlong four-byte form"},
    {"\xED\xA0\x80", "a surrogate"},
    {"\xF4\x90\x80\x80", "beyond U+10FFFF"},
    {"\xE2\x82", "cut short"},
    {"\x80", "a lone continuation byte"},
    {"\xF5\x80\x80\x80", "a byte that never starts a letter"},
    {"\xEF\xBB\xBFtext", "a leading U+FEFF, kept as a character"},
    {"\xEF\xBB\xBF\xEF\xBB\xBF\xC3\xA9", "two of them, both kept"},
};

} // namespace

TEST(Utf8, DecodesAsQtDoesAtEveryOffset)
{
    for (const Utf8Case& c : utf8Cases) {
        for (std::size_t before = 0; before <= 17; ++before) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{16}}) {
                const std::string bytes = std::string(before, 'x') + c.bytes + std::string(after, 'y');
                // Qt's, but for the leading U+FEFFs, which fromUtf8 drops as a file's mark.
                QString expected;
                std::size_t from = 0;
                while (std::string_view(bytes).substr(from).starts_with("\xEF\xBB\xBF")) {
                    expected += QChar(0xFEFF);
                    from += 3;
                }
                expected += QString::fromUtf8(bytes.data() + from, qsizetype(bytes.size() - from));
                EXPECT_EQ(decodeUtf8(bytes), expected) << c.why << ", " << before << " bytes before, " << after << " after";
            }
        }
    }
    EXPECT_TRUE(decodeUtf8({}).isEmpty());
}

TEST(Utf8, IsAsciiOnlyWithNoByteAbove127)
{
    EXPECT_TRUE(isAscii({}));
    EXPECT_TRUE(isAscii(std::string(40, '~')));
    EXPECT_TRUE(isAscii(std::string("\0\x7F", 2)));
    for (std::size_t at : {0, 7, 15, 16, 31, 39}) {
        std::string bytes(40, 'a');
        bytes[at] = '\x80';
        EXPECT_FALSE(isAscii(bytes)) << "a high byte at " << at;
        bytes[at] = '\xFF';
        EXPECT_FALSE(isAscii(bytes)) << "0xFF at " << at;
    }
}
