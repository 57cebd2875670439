#pragma once

#include "kit/bitmap/BitmapData.h"
#include "kit/net/URLRequest.h"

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

// The one rule for pictures: every remote picture is asked for through remoteRequest, and
// every local one is read by BitmapData::fromFile (a regular file within its bound).
class ImageSource {
public:
    // The largest reply a remote picture may be: a cover photo is a few MiB.
    static constexpr qint64 MAX_REMOTE_BYTES = 32 * 1024 * 1024;

    static ImageSourceKind classify(const QString& source);
    // Whether a remote picture may be fetched from address: only over https (the scheme in
    // any case). Plain http could be read or changed on the way, and reaches any host,
    // loopback too; picture addresses come from outside data (an import, a restored file).
    static bool isFetchable(const QString& address);
    // The request for the remote picture at address, its reply capped at maxBytes (at most
    // MAX_REMOTE_BYTES). Throws std::invalid_argument when address is not fetchable.
    static URLRequest remoteRequest(const QString& address, qint64 maxBytes = MAX_REMOTE_BYTES);
    // Loads an asset or a local file, synchronously. Throws AssetError for an unknown
    // asset, platform::IoError for an unreadable file, std::invalid_argument for bytes
    // that are not a picture, and std::invalid_argument for an empty or remote source
    // (remote pictures go through the URL loader, then BitmapData::fromBytes).
    static BitmapData loadLocal(const QString& source, const DecodeSize& size = {});
};

} // namespace kit
