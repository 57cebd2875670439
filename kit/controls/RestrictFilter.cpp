/*
 * Turns the set into an ordered list of character ranges once, in the constructor, and tests
 * characters against that list. Ranges may overlap: the last one that holds a character decides,
 * so "a-z^q" accepts a to z without q.
 */
#include "kit/controls/RestrictFilter.h"

namespace kit {

RestrictFilter::RestrictFilter(const QString& restrict)
{
    bool accept = true;
    const qsizetype n = restrict.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = restrict.at(i);
        if (c == QLatin1Char('^')) {
            if (i == 0)
                _startsAccepting = true;
            accept = !accept;
            continue;
        }
        // A backslash that ends the set has nothing to escape and stands for itself.
        if (c == QLatin1Char('\\') && i + 1 < n)
            c = restrict.at(++i);
        char16_t first = c.unicode();
        char16_t last = first;
        // "a-z": a range, unless the "-" ends the set.
        if (i + 2 < n && restrict.at(i + 1) == QLatin1Char('-')) {
            QChar end = restrict.at(i + 2);
            i += 2;
            if (end == QLatin1Char('\\') && i + 1 < n)
                end = restrict.at(++i);
            last = end.unicode();
            // A range written backwards is turned round, so "9-0" works as "0-9"; unswapped, it
            // would match nothing.
            if (last < first)
                std::swap(first, last);
        }
        _rules.push_back({first, last, accept});
    }
}

bool RestrictFilter::accepts(QChar c) const
{
    if (_rules.empty() && !_startsAccepting)
        return true;
    // A character in none of the ranges keeps this start value.
    bool accepted = _startsAccepting;
    for (const Rule& rule : _rules) {
        if (c.unicode() >= rule.first && c.unicode() <= rule.last)
            accepted = rule.accept;
    }
    return accepted;
}

QString RestrictFilter::filter(const QString& text) const
{
    if (isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (accepts(c))
            out += c;
    }
    return out;
}

} // namespace kit
