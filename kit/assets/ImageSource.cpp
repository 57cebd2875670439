#include "kit/assets/ImageSource.h"

#include "kit/assets/Assets.h"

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

BitmapData ImageSource::loadLocal(const QString& source)
{
    switch (classify(source)) {
    case ImageSourceKind::Asset:
        return Assets::getBitmapData(source);
    case ImageSourceKind::LocalFile:
        return BitmapData::fromFile(source);
    case ImageSourceKind::Remote:
        throw std::invalid_argument("A remote picture is loaded through the URL loader");
    case ImageSourceKind::None:
        break;
    }
    throw std::invalid_argument("No picture source");
}

} // namespace kit
