/*
 * Looks an item up with the collection's own comparison first, and only when that fails walks the
 * items and compares them as numbers or as texts.
 */
#include "kit/controls/ItemMatch.h"

#include "kit/data/ICollection.h"

#include <QString>
#include <optional>

namespace kit {
namespace {

// std::any_cast matches the exact stored type, so each number type is tried in turn and brought to
// double for comparing.
std::optional<double> numberOf(const std::any& item)
{
    if (const auto* v = std::any_cast<int>(&item))
        return *v;
    if (const auto* v = std::any_cast<qint64>(&item))
        return static_cast<double>(*v);
    if (const auto* v = std::any_cast<double>(&item))
        return *v;
    if (const auto* v = std::any_cast<float>(&item))
        return *v;
    if (const auto* v = std::any_cast<unsigned>(&item))
        return *v;
    return std::nullopt;
}

std::optional<QString> textOf(const std::any& item)
{
    if (const auto* v = std::any_cast<QString>(&item))
        return *v;
    if (const auto* v = std::any_cast<const char*>(&item))
        return QString::fromUtf8(*v);
    return std::nullopt;
}

} // namespace

int indexOfMatchingItem(const ICollection& collection, const std::any& item)
{
    if (!item.has_value())
        return -1;
    if (const int index = collection.indexOfItem(item); index >= 0)
        return index;
    const std::optional<double> number = numberOf(item);
    // An item is either a number or a text, so the number 5 does not find the text "5".
    const std::optional<QString> text = number ? std::nullopt : textOf(item);
    if (!number && !text)
        return -1; // records match by identity only
    const int n = collection.length();
    for (int i = 0; i < n; ++i) {
        const std::any candidate = collection.itemAt(i);
        // A candidate that is no number gives an empty optional, which never equals a filled one.
        // The first match wins.
        if (number && numberOf(candidate) == number)
            return i;
        if (text && textOf(candidate) == text)
            return i;
    }
    return -1;
}

} // namespace kit
