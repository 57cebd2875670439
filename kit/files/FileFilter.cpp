/*
 * Splits a filter's pattern list and joins it again in the form Qt's dialog parses.
 */
#include "kit/files/FileFilter.h"

namespace kit {

QStringList FileFilter::patterns() const
{
    QStringList out;
    for (const QString& p : extension.split(QLatin1Char(';'))) {
        const QString trimmed = p.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

QString FileFilter::toNameFilter() const
{
    const QStringList list = patterns();
    // A filter without patterns shows everything: description "All" with extension " ; " gives
    // "All (*)".
    const QString shown = list.isEmpty() ? QStringLiteral("*") : list.join(QLatin1Char(' '));
    return description + QStringLiteral(" (") + shown + QLatin1Char(')');
}

} // namespace kit
