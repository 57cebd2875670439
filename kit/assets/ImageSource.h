#pragma once

#include "kit/bitmap/BitmapData.h"

#include <QString>

namespace kit {

// Where a picture named by a text comes from. Picture views take one text for all
// three kinds and ask here how to load it.
enum class ImageSourceKind {
    None,      // empty: no picture
    Asset,     // an id of the default asset library ("images/hourglass.png")
    LocalFile, // an absolute local path; "#" and "?" are parts of the file name
    Remote,    // an http:// or https:// address, fetched by the URL loader
};

class ImageSource {
public:
    static ImageSourceKind classify(const QString& source);
    // Loads an asset or a local file, synchronously. Throws AssetError for an unknown
    // asset, platform::IoError for an unreadable file, std::invalid_argument for bytes
    // that are not a picture, and std::invalid_argument for an empty or remote source
    // (remote pictures go through the URL loader, then BitmapData::fromBytes).
    static BitmapData loadLocal(const QString& source);
};

} // namespace kit
