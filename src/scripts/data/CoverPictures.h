#pragma once

#include <QByteArray>
#include <QString>

namespace tesmora {

// The picture files of the collection's entries: a cover and its thumbnail, named by one
// new identifier, "#assets/covers/<UID>.jpg" and "#assets/thumb/<UID>.jpg" in the storage
// folder. The screens hand the bytes over and get the paths back; they never write or remove
// these files themselves. (What an entry no longer names goes with the store's next save:
// DataManager::releasePictures.)
class CoverPictures {
public:
    CoverPictures() = delete;

    // The absolute paths of the pair.
    struct Paths {
        QString cover;
        QString thumb;
    };

    // Writes the pair (each file atomically) under a new identifier and returns where.
    // Never leaves half a pair: the cover is removed again when the thumbnail cannot be
    // written. Throws platform::IoError when a file cannot be written.
    static Paths store(const QByteArray& cover, const QByteArray& thumb);
    // Removes a pair that store wrote and nothing names (a save that failed). A file that
    // cannot be removed is traced and left.
    static void discard(const Paths& paths);
};

} // namespace tesmora
