/*
 * Keeps a hash map for lookup and a vector for registration order; setStyleFunction() changes both
 * together, so they hold the same keys.
 */
#include "kit/theme/ClassVariantTheme.h"

#include <algorithm>

namespace kit {

void ClassVariantTheme::setStyleFunction(const QString& styleContext, const QString& variant, StyleFunction fn)
{
    const Key key{styleContext, variant};
    if (!fn) {
        _functions.erase(key);
        std::erase(_order, key);
        return;
    }
    // Must be tested before the assignment below, which inserts the key. Registering A, B and A
    // again leaves the order A, B.
    if (!_functions.contains(key))
        _order.push_back(key);
    _functions[key] = std::move(fn);
}

StyleFunction ClassVariantTheme::getStyleFunction(const QString& styleContext, const QString& variant) const
{
    const auto it = _functions.find(Key{styleContext, variant});
    return it == _functions.end() ? StyleFunction() : it->second;
}

} // namespace kit
