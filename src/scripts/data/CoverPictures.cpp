/*
 * Writes a picture and its thumbnail as two files sharing one name, cover first, and undoes the
 * first write if the second fails, so the caller gets both paths or an exception.
 */
#include "scripts/data/CoverPictures.h"

#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "scripts/data/UIDUtil.h"

namespace tesmora {

namespace {

// A failed removal is only traced, so store can still rethrow the write error and discard still
// tries the thumbnail.
void removePicture(const QString& path)
{
    QString why;
    if (!platform::removeEntry(path, &why))
        platform::trace(QStringLiteral("Cover pictures: cannot remove ") + path + QStringLiteral(": ") + why);
}

} // namespace

CoverPictures::Paths CoverPictures::store(const QByteArray& cover, const QByteArray& thumb)
{
    const QString name = UIDUtil::createUID() + QStringLiteral(".jpg");
    const QString storage = platform::storageDirectory();
    // No separator is added after storage, so it must already end with a slash.
    Paths paths{storage + Constants::CACHE_PATH_COVER + QLatin1Char('/') + name,
                storage + Constants::CACHE_PATH_THUMB + QLatin1Char('/') + name};
    platform::writeFileAtomic(paths.cover, cover);
    try {
        platform::writeFileAtomic(paths.thumb, thumb);
    } catch (...) {
        // A cover without its thumbnail is no result: take it away again.
        removePicture(paths.cover);
        throw;
    }
    return paths;
}

void CoverPictures::discard(const Paths& paths)
{
    removePicture(paths.cover);
    removePicture(paths.thumb);
}

} // namespace tesmora
