/*
 * Sorts a picture's text into a kind by its first characters, without looking at the disk or the
 * library. Local kinds load through loadLocal(); remote ones get a capped request from
 * remoteRequest().
 */
#include "kit/assets/ImageSource.h"

#include "kit/assets/Assets.h"

#include <algorithm>
#include <stdexcept>

namespace kit {

ImageSourceKind ImageSource::classify(const QString& source)
{
    if (source.isEmpty())
        return ImageSourceKind::None;
    if (source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return ImageSourceKind::Remote;
    if (source.startsWith(QLatin1Char('/')))
        return ImageSourceKind::LocalFile;
    return ImageSourceKind::Asset;
}

bool ImageSource::isFetchable(const QString& address)
{
    return address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

URLRequest ImageSource::remoteRequest(const QString& address, qint64 maxBytes)
{
    if (!isFetchable(address))
        throw std::invalid_argument("Only a picture at an https address is fetched");
    URLRequest request(address);
    // Zero or less means the full cap; 1 MiB stays 1 MiB, and 64 MiB is lowered to 32 MiB.
    request.maxBytes = maxBytes > 0 ? std::min(maxBytes, MAX_REMOTE_BYTES) : MAX_REMOTE_BYTES;
    return request;
}

BitmapData ImageSource::loadLocal(const QString& source, const DecodeSize& size)
{
    switch (classify(source)) {
    case ImageSourceKind::Asset:
        // size is not used here: an asset comes back at full size, from the library's cache.
        return Assets::getBitmapData(source);
    case ImageSourceKind::LocalFile:
        return BitmapData::fromFile(source, size);
    case ImageSourceKind::Remote:
        throw std::invalid_argument("A remote picture is loaded through the URL loader");
    case ImageSourceKind::None:
        break;
    }
    throw std::invalid_argument("No picture source");
}

} // namespace kit
