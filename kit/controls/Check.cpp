/*
 * Passes everything to ToggleButton; Check itself adds a style context.
 */
#include "kit/controls/Check.h"

namespace kit {

Check::Check(const QString& text, bool selected, Listener onChange) : ToggleButton(text, selected, std::move(onChange))
{
}

} // namespace kit
