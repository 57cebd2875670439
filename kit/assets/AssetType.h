#pragma once

#include <QString>
#include <optional>

namespace kit {

// What an asset holds; the manifest names it in lower case.
enum class AssetType { Binary, Image, Sound, Text };

// "binary", "image", "sound" or "text"; nullopt for anything else.
std::optional<AssetType> assetTypeFromName(const QString& name);
QString assetTypeName(AssetType type);

} // namespace kit
