#pragma once

#include <QString>

namespace kit {

// How much of a text the kit lays out. Laying text out costs time in its length, and a
// text from outside (a title of 50 MB in a collection file, a 4 MB one in a web answer)
// would hold the window for minutes; no control shows more than a small part of such a
// text anyway. The stored value stays whole: only what is measured and drawn is cut.
inline constexpr qsizetype MAX_SHOWN_CHARACTERS = 10000;
// How much of a text quoted inside a sentence (what a search was for) is shown, so that
// the sentence keeps to a line or two.
inline constexpr qsizetype QUOTED_TEXT_CHARACTERS = 60;

// text as far as it is laid out: whole when it has at most limit characters (UTF-16 code
// units), else its start followed by "…" (U+2026). A character outside the Basic
// Multilingual Plane is never split in two. A smaller limit keeps a quoted text within a
// line of its own.
QString shownPlainText(const QString& text, qsizetype limit = MAX_SHOWN_CHARACTERS);

// The same for text in the kit's HTML subset: the cut also never falls inside a tag, so no
// half tag shows as text.
QString shownHtmlText(const QString& html);

} // namespace kit
