#include "platform/JsonText.h"

#include <algorithm>

namespace platform::json_text {

namespace {
constexpr std::size_t kEscapeGrowth = 5; // one raw byte becomes the six of "\u00XX"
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

std::optional<EscapedText> escapeRawControls(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    EscapedText out;
    bool inString = false;
    std::size_t copied = 0; // text before this index is already in out.text
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!inString) {
            inString = c == '"';
        } else if (c == '\\') {
            ++i; // the escaped byte cannot end the string
        } else if (c == '"') {
            inString = false;
        } else if (c < 0x20) {
            if (out.escapes.empty())
                out.text.reserve(text.size() + 64);
            out.text.append(text.substr(copied, i - copied));
            out.escapes.push_back(out.text.size());
            const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.text.append(escape, sizeof escape);
            copied = i + 1;
        }
    }
    if (out.escapes.empty())
        return std::nullopt;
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

JsonError errorAt(std::string_view text, std::size_t offset, const std::string& what)
{
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const int column = static_cast<int>(offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1)) + 1;
    return JsonError("Invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what,
                     offset, line, column);
}

} // namespace platform::json_text
