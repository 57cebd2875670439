#include "kit/text/ShownText.h"

#include <algorithm>

namespace kit {
namespace {

constexpr QChar kEllipsis(0x2026);

// Where a cut of text to at most limit characters falls: before a low surrogate whose
// high half would be left alone at the end.
qsizetype cutAt(const QString& text, qsizetype limit)
{
    qsizetype at = limit;
    if (at > 0 && text.at(at - 1).isHighSurrogate())
        --at;
    return at;
}

} // namespace

QString shownPlainText(const QString& text, qsizetype limit)
{
    limit = std::max<qsizetype>(limit, 1);
    if (text.size() <= limit)
        return text;
    return text.left(cutAt(text, limit)) + kEllipsis;
}

QString shownHtmlText(const QString& html)
{
    if (html.size() <= MAX_SHOWN_CHARACTERS)
        return html;
    qsizetype at = cutAt(html, MAX_SHOWN_CHARACTERS);
    // A tag opened before the cut and not closed before it goes whole.
    if (const qsizetype open = html.lastIndexOf(QLatin1Char('<'), at - 1); open >= 0) {
        const qsizetype close = html.indexOf(QLatin1Char('>'), open);
        if (close < 0 || close >= at)
            at = open;
    }
    return html.left(at) + kEllipsis;
}

} // namespace kit
