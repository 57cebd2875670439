/*
 * Keeps the variables as a list of pairs searched from the front, which preserves their order at
 * the price of a linear scan per lookup.
 */
#include "kit/net/URLVariables.h"

namespace kit {

void URLVariables::set(const QString& name, const QString& value)
{
    for (auto& pair : _values) {
        if (pair.first == name) {
            pair.second = value;
            return;
        }
    }
    _values.append({name, value});
}

QString URLVariables::get(const QString& name) const
{
    for (const auto& pair : _values)
        if (pair.first == name)
            return pair.second;
    // A null string; has() tells a missing name from one set to an empty value.
    return {};
}

bool URLVariables::has(const QString& name) const
{
    for (const auto& pair : _values)
        if (pair.first == name)
            return true;
    return false;
}

QString URLVariables::encode(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("", "~"));
}

QString URLVariables::toString() const
{
    QString out;
    for (const auto& [name, value] : _values) {
        // Even an empty pair leaves "=", so this holds from the second pair on.
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += encode(name) + QLatin1Char('=') + encode(value);
    }
    return out;
}

} // namespace kit
