#include "kit/text/ShownText.h"

namespace kit {
namespace {

constexpr QChar kEllipsis(0x2026);

// Where a cut of text to at most MAX_SHOWN_CHARACTERS falls: before a low surrogate
// whose high half would be left alone at the end.
qsizetype cutAt(const QString& text)
{
    qsizetype at = MAX_SHOWN_CHARACTERS;
    if (text.at(at - 1).isHighSurrogate())
        --at;
    return at;
}

} // namespace

QString shownPlainText(const QString& text)
{
    if (text.size() <= MAX_SHOWN_CHARACTERS)
        return text;
    return text.left(cutAt(text)) + kEllipsis;
}

QString shownHtmlText(const QString& html)
{
    if (html.size() <= MAX_SHOWN_CHARACTERS)
        return html;
    qsizetype at = cutAt(html);
    // A tag opened before the cut and not closed before it goes whole.
    if (const qsizetype open = html.lastIndexOf(QLatin1Char('<'), at - 1); open >= 0) {
        const qsizetype close = html.indexOf(QLatin1Char('>'), open);
        if (close < 0 || close >= at)
            at = open;
    }
    return html.left(at) + kEllipsis;
}

} // namespace kit
