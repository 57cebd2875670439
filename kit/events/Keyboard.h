#pragma once

#include <Qt>

namespace kit {

// The kit's key codes. Letters are their upper-case ASCII codes (A = 65), digits their
// ASCII codes (0 = 48); keys of the numeric keypad have their own codes (NUMPAD_0 = 96).
namespace Keyboard {

inline constexpr int BACKSPACE = 8;
inline constexpr int TAB = 9;
inline constexpr int ENTER = 13;
inline constexpr int COMMAND = 15;
inline constexpr int SHIFT = 16;
inline constexpr int CONTROL = 17;
inline constexpr int ALTERNATE = 18;
inline constexpr int PAUSE = 19;
inline constexpr int CAPS_LOCK = 20;
inline constexpr int ESCAPE = 27;
inline constexpr int SPACE = 32;
inline constexpr int PAGE_UP = 33;
inline constexpr int PAGE_DOWN = 34;
inline constexpr int END = 35;
inline constexpr int HOME = 36;
inline constexpr int LEFT = 37;
inline constexpr int UP = 38;
inline constexpr int RIGHT = 39;
inline constexpr int DOWN = 40;
inline constexpr int INSERT = 45;
inline constexpr int DELETE = 46;
inline constexpr int NUMBER_0 = 48;
inline constexpr int A = 65;
inline constexpr int Z = 90;
inline constexpr int NUMPAD_0 = 96;
inline constexpr int NUMPAD_MULTIPLY = 106;
inline constexpr int NUMPAD_ADD = 107;
inline constexpr int NUMPAD_SUBTRACT = 109;
inline constexpr int NUMPAD_DECIMAL = 110;
inline constexpr int NUMPAD_DIVIDE = 111;
inline constexpr int F1 = 112;
inline constexpr int F12 = 123;
inline constexpr int SEMICOLON = 186;
inline constexpr int EQUAL = 187;
inline constexpr int COMMA = 188;
inline constexpr int MINUS = 189;
inline constexpr int PERIOD = 190;
inline constexpr int SLASH = 191;
inline constexpr int BACKQUOTE = 192;
inline constexpr int LEFTBRACKET = 219;
inline constexpr int BACKSLASH = 220;
inline constexpr int RIGHTBRACKET = 221;
inline constexpr int QUOTE = 222;
// The platform's "back" key (a phone's back button, a mouse's back button).
inline constexpr int BACK = 0x4000010E;

// The kit code of a Qt key; 0 for keys the kit has no code for.
int keyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace Keyboard
} // namespace kit
