/*
 * Low-level checks on JSON text: UTF-8 validity, nesting depth and the position of a fault. The
 * functions keep no state; each works on the view it is given, by byte offset, without requiring
 * the text to be well formed. An error is built by turning an offset into a line and column, and
 * the error for deep nesting first rescans the text to find that offset.
 */
#include "platform/JsonText.h"

#include <algorithm>

namespace platform::json_text {

namespace {
}

namespace {
bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
} // namespace

std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    // Past the end this yields 0, which fits none of the ranges tested below, so a sequence cut
    // off by the end of the text gives 0.
    const auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    const unsigned char c = at(0);
    const unsigned char c1 = at(1);
    // Leads C0 and C1 could only encode values below 0x80, an overlong form, so the range starts
    // at C2.
    if (c >= 0xC2 && c <= 0xDF)
        return isContinuation(c1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const bool second = c == 0xE0 ? (c1 >= 0xA0 && c1 <= 0xBF) // no overlong form
                          : c == 0xED ? (c1 >= 0x80 && c1 <= 0x9F) // no surrogates
                                      : isContinuation(c1);
        return second && isContinuation(at(2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const bool second = c == 0xF0 ? (c1 >= 0x90 && c1 <= 0xBF)
                          : c == 0xF4 ? (c1 >= 0x80 && c1 <= 0x8F) // nothing above U+10FFFF
                                      : isContinuation(c1);
        return second && isContinuation(at(2)) && isContinuation(at(3)) ? 4 : 0;
    }
    return 0;
}

std::string_view skipByteOrderMark(std::string_view text)
{
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

std::optional<std::size_t> findTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The byte after a backslash is stepped over, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonMaxDepth)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

JsonError tooDeepError(std::string_view text)
{
    return errorAt(text, findTooDeep(text).value_or(0),
                   "nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels");
}

JsonError errorAt(std::string_view text, std::size_t offset, const std::string& what, const char* prefix)
{
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const int column = static_cast<int>(offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1)) + 1;
    return JsonError(std::string(prefix) + " at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what,
                     offset, line, column);
}

} // namespace platform::json_text
