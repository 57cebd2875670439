#pragma once

namespace kit {

// How the lines of a paragraph sit between its margins. START and END follow the
// writing direction (left and right for left-to-right text).
enum class TextFormatAlign { LEFT, CENTER, RIGHT, JUSTIFY, START, END };

} // namespace kit
