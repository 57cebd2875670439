/*
 * Converts the common text and number types to display text by trying them one by one.
 */
#include "kit/lists/ItemToText.h"

namespace kit {

QString defaultItemToText(const std::any& item)
{
    // any_cast matches the exact type held, so a float or std::string ends up as empty text.
    if (const auto* text = std::any_cast<QString>(&item))
        return *text;
    if (const auto* chars = std::any_cast<const char*>(&item))
        return QString::fromUtf8(*chars);
    if (const auto* number = std::any_cast<int>(&item))
        return QString::number(*number);
    if (const auto* number = std::any_cast<qint64>(&item))
        return QString::number(*number);
    if (const auto* number = std::any_cast<double>(&item))
        return QString::number(*number);
    return {};
}

} // namespace kit
