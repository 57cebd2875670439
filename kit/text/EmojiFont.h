#pragma once

#include <QFont>
#include <QStringView>

namespace kit {

class TextFormat;

// The font that draws text in format: when the text holds emoji, the colour emoji face
// (where one is installed) comes right after the face that serves the text, before the
// system's fallbacks, which may have black glyphs of their own (DejaVu Sans draws U+1F600).
// A text face with its own emoji glyphs (the generic sans-serif, DejaVu Sans) keeps them.
// Only then: a second face in the list makes Qt take the taller of the two faces' lines.
QFont fontForText(const TextFormat& format, QStringView text);

// Whether text holds an emoji pictograph, a symbol or dingbat with an emoji form, or the
// emoji presentation selector.
bool holdsEmoji(QStringView text);

} // namespace kit
