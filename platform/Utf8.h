#pragma once

#include <QString>
#include <string_view>

namespace platform {

// Whether every byte of text is below 0x80. Sixteen bytes at a time where SSE2 is there.
bool isAscii(std::string_view text);

// The text of UTF-8 bytes that are a value, not a file: what QString::fromUtf8 gives, in
// a fraction of its time for well-formed text (ASCII most of all, sixteen bytes at a time
// where SSE2 is there), except that a leading U+FEFF, which fromUtf8 drops as a file's
// byte-order mark, is kept. Bytes that are not well-formed (overlong, a surrogate, beyond
// U+10FFFF, cut short) are left to fromUtf8.
QString decodeUtf8(std::string_view bytes);

} // namespace platform
