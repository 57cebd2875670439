#pragma once

#include "platform/Json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Shared by the JSON reader and writer; not for callers outside platform/Json*.
namespace platform::json_text {

// Length of the well-formed UTF-8 sequence starting at s[i] (a byte >= 0x80), or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);

// The text without a leading UTF-8 byte-order mark.
std::string_view skipByteOrderMark(std::string_view text);

// Offset of the first bracket that opens a level deeper than kJsonMaxDepth, outside
// strings; nullopt when the text stays within the limit.
std::optional<std::size_t> findTooDeep(std::string_view text);

// The JsonError for text nested deeper than kJsonMaxDepth.
JsonError tooDeepError(std::string_view text);

// A JsonError for the fault at offset (0-based) of text, with its line and column:
// "<prefix> at line L, column C: <what>".
JsonError errorAt(std::string_view text, std::size_t offset, const std::string& what,
                  const char* prefix = "Invalid JSON");

} // namespace platform::json_text
