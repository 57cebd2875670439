/*
 * Translates between asset types and the words manifests use for them. Matching is exact, so
 * "Image" gives nullopt; a new type needs its word in both functions.
 */
#include "kit/assets/AssetType.h"

namespace kit {

std::optional<AssetType> assetTypeFromName(const QString& name)
{
    if (name == QLatin1String("binary"))
        return AssetType::Binary;
    if (name == QLatin1String("image"))
        return AssetType::Image;
    if (name == QLatin1String("sound"))
        return AssetType::Sound;
    if (name == QLatin1String("text"))
        return AssetType::Text;
    return std::nullopt;
}

QString assetTypeName(AssetType type)
{
    switch (type) {
    case AssetType::Binary:
        return QStringLiteral("binary");
    case AssetType::Image:
        return QStringLiteral("image");
    case AssetType::Sound:
        return QStringLiteral("sound");
    case AssetType::Text:
        return QStringLiteral("text");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

} // namespace kit
