/*
 * Translates Qt key values into the kit's codes. keyCodeFromQt tries the keypad first, then the
 * contiguous ranges of letters, digits and function keys by offset, and last a table for the
 * remaining keys.
 */
#include "kit/events/Keyboard.h"

#include <QHash>

namespace kit::Keyboard {
namespace {

// Qt names a key by the symbol it produced, so the shifted and unshifted symbols of a key share
// one code: Key_Semicolon and Key_Colon both give 186. The table is built on the first call and
// kept.
const QHash<int, int>& namedKeys()
{
    static const QHash<int, int> table = {
        {Qt::Key_Backspace, BACKSPACE},   {Qt::Key_Tab, TAB},
        {Qt::Key_Backtab, TAB},           {Qt::Key_Return, ENTER},
        {Qt::Key_Enter, ENTER},           {Qt::Key_Meta, COMMAND},
        {Qt::Key_Shift, SHIFT},           {Qt::Key_Control, CONTROL},
        {Qt::Key_Alt, ALTERNATE},         {Qt::Key_AltGr, ALTERNATE},
        {Qt::Key_Pause, PAUSE},           {Qt::Key_CapsLock, CAPS_LOCK},
        {Qt::Key_Escape, ESCAPE},         {Qt::Key_Space, SPACE},
        {Qt::Key_PageUp, PAGE_UP},        {Qt::Key_PageDown, PAGE_DOWN},
        {Qt::Key_End, END},               {Qt::Key_Home, HOME},
        {Qt::Key_Left, LEFT},             {Qt::Key_Up, UP},
        {Qt::Key_Right, RIGHT},           {Qt::Key_Down, DOWN},
        {Qt::Key_Insert, INSERT},         {Qt::Key_Delete, DELETE},
        {Qt::Key_Semicolon, SEMICOLON},   {Qt::Key_Colon, SEMICOLON},
        {Qt::Key_Equal, EQUAL},           {Qt::Key_Plus, EQUAL},
        {Qt::Key_Comma, COMMA},           {Qt::Key_Less, COMMA},
        {Qt::Key_Minus, MINUS},           {Qt::Key_Underscore, MINUS},
        {Qt::Key_Period, PERIOD},         {Qt::Key_Greater, PERIOD},
        {Qt::Key_Slash, SLASH},           {Qt::Key_Question, SLASH},
        {Qt::Key_QuoteLeft, BACKQUOTE},   {Qt::Key_AsciiTilde, BACKQUOTE},
        {Qt::Key_BracketLeft, LEFTBRACKET}, {Qt::Key_BraceLeft, LEFTBRACKET},
        {Qt::Key_Backslash, BACKSLASH},   {Qt::Key_Bar, BACKSLASH},
        {Qt::Key_BracketRight, RIGHTBRACKET}, {Qt::Key_BraceRight, RIGHTBRACKET},
        {Qt::Key_Apostrophe, QUOTE},      {Qt::Key_QuoteDbl, QUOTE},
        {Qt::Key_Back, BACK},
    };
    return table;
}

int keypadCode(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return NUMPAD_0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk:
        return NUMPAD_MULTIPLY;
    case Qt::Key_Plus:
        return NUMPAD_ADD;
    case Qt::Key_Minus:
        return NUMPAD_SUBTRACT;
    // The decimal key yields a period or a comma depending on the keyboard layout.
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return NUMPAD_DECIMAL;
    case Qt::Key_Slash:
        return NUMPAD_DIVIDE;
    case Qt::Key_Enter:
        return ENTER;
    default:
        // Sends the caller on to the general lookup: an arrow pressed on the keypad, such as
        // Key_Left, still becomes 37.
        return 0;
    }
}

} // namespace

int keyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Has to come before the digit range: Key_5 with the keypad modifier is 96 + 5 = 101, without
    // it 48 + 5 = 53.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const int code = keypadCode(qtKey))
            return code;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return A + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return NUMBER_0 + (qtKey - Qt::Key_0);
    // Relies on F1 to F12 being consecutive in both numberings: F5 is 112 + 4 = 116. Higher
    // function keys fall through to the table and give 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return F1 + (qtKey - Qt::Key_F1);
    return namedKeys().value(qtKey, 0);
}

} // namespace kit::Keyboard
