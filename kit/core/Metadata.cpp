/*
 * Holds the pairs in a vector and finds a key by scanning from the front with an exact comparison,
 * so order is kept and lookup time grows with the number of entries.
 */
#include "kit/core/Metadata.h"

#include <algorithm>

namespace kit {

void Metadata::set(const QString& key, const QString& value)
{
    // Returning at the match keeps each key unique, so the lookups can stop at their first hit.
    for (auto& [k, v] : _entries) {
        if (k == key) {
            v = value;
            return;
        }
    }
    _entries.emplace_back(key, value);
}

QString Metadata::value(const QString& key, const QString& fallback) const
{
    for (const auto& [k, v] : _entries) {
        if (k == key)
            return v;
    }
    return fallback;
}

bool Metadata::contains(const QString& key) const
{
    return std::any_of(_entries.begin(), _entries.end(), [&](const auto& e) { return e.first == key; });
}

QStringList Metadata::keys() const
{
    QStringList keys;
    for (const auto& e : _entries)
        keys.append(e.first);
    return keys;
}

} // namespace kit
