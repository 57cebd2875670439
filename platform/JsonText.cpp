#include "platform/JsonText.h"

#include <algorithm>

namespace platform::json_text {

namespace {
constexpr std::size_t kEscapeGrowth = 5; // one raw byte becomes the six of "\u00XX"
}

namespace {
bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
} // namespace

std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    const unsigned char c = at(0);
    const unsigned char c1 = at(1);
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

std::size_t EscapedText::originalOffset(std::size_t offset) const
{
    // Escapes that start at or before offset each added kEscapeGrowth bytes; a position
    // inside an escape maps to the raw byte it replaced.
    const auto end = std::upper_bound(escapes.begin(), escapes.end(), offset);
    std::size_t before = static_cast<std::size_t>(end - escapes.begin());
    if (before > 0) {
        const std::size_t last = escapes[before - 1];
        if (offset - last <= kEscapeGrowth)
            return last - (before - 1) * kEscapeGrowth;
    }
    return offset - before * kEscapeGrowth;
}

namespace {

// Calls escape(i) for every raw control character inside a string of text.
template <class Escape>
void forEachRawControl(std::string_view text, Escape escape)
{
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!inString)
            inString = c == '"';
        else if (c == '\\')
            ++i; // the escaped byte cannot end the string
        else if (c == '"')
            inString = false;
        else if (c < 0x20)
            escape(i);
    }
}

} // namespace

std::optional<EscapedText> escapeRawControls(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t count = 0;
    forEachRawControl(text, [&](std::size_t) { ++count; });
    if (count == 0)
        return std::nullopt;
    // Sized exactly up front: growing a copy of a large file costs more than the count.
    EscapedText out;
    out.text.reserve(text.size() + count * kEscapeGrowth);
    out.escapes.reserve(count);
    std::size_t copied = 0; // text before this index is already in out.text
    forEachRawControl(text, [&](std::size_t i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out.text.append(text.substr(copied, i - copied));
        out.escapes.push_back(out.text.size());
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.text.append(escape, sizeof escape);
        copied = i + 1;
    });
    out.text.append(text.substr(copied));
    return out;
}

std::optional<std::size_t> findTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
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
