#pragma once

#include "platform/Outcome.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tesmora {

class TesmoraItem;

// The collection file's protocol, without threads: read it, write it, keep it aside
// when it cannot be used, and rewrite the picture paths in it. Every operation returns
// its outcome (errors included) and is safe to call from any thread: the writers and
// the reader take one lock, so that a write never lands between a read and its
// keeping aside, nor between the path rewrite's read and its write.
//
// The user's file is never lost to a fault: every write is atomic, a file that cannot
// be read is moved aside before anything can overwrite it, and a file from which
// elements had to be left out is copied aside before the next write drops them.
class CollectionFile {
public:
    using Entries = std::vector<std::shared_ptr<TesmoraItem>>;

    struct Loaded {
        Entries entries;          // in file order
        QStringList skipped;      // why elements could not be read, for the first of them
        std::size_t skippedCount = 0; // every element that could not be read
        QString refusal;          // why the file was refused, for the user ("it holds more than ...")
        QString error;            // why the file could not be read at all (entries empty)
        QString keptAsideAs;      // where the unreadable or partly read file went
        QString keepAsideFailure; // why it could not be kept aside: do not overwrite it
    };

    struct Rewritten {
        bool changed = false; // a path was rewritten and the file written
        QString error;        // the file is unchanged
    };

    explicit CollectionFile(const QString& path);
    CollectionFile(const CollectionFile&) = delete;
    CollectionFile& operator=(const CollectionFile&) = delete;

    const QString& path() const { return _path; }

    // The entries of the file; a missing file is an empty collection. On failure the
    // file is moved aside as "<name>.unreadable-<time>"; when elements were left out,
    // it is copied as "<name>.skipped-<time>", unless such a copy of the very same bytes
    // is there already (each start with one file would otherwise add another).
    Loaded read();

    // Replaces the file with the entries: done, or a failure (Disk when the file could not
    // be written; the sentence says why).
    platform::Done save(std::span<const std::shared_ptr<TesmoraItem>> entries);
    // save() as text: the failure's sentence, or an empty text.
    QString write(std::span<const std::shared_ptr<TesmoraItem>> entries);

    // Points the picture paths of every entry into baseFolder (see fixAssetPath). The
    // text is walked once, building no tree, and written back byte for byte but for the
    // paths that change; an element longer than the collection reader takes
    // (CollectionReader::MAX_ENTRY_BYTES) is copied through as it was. The file is written
    // only when a path changed.
    Rewritten rewritePaths(const QString& baseFolder);

    // The path with its part from "#assets" on moved under baseFolder. Web addresses,
    // paths without "#assets" and paths whose tail holds a ".." segment are returned
    // unchanged.
    static QString fixAssetPath(const QString& path, const QString& baseFolder);

private:
    Loaded readLocked();

    QString _path;
    std::mutex _lock;
};

} // namespace tesmora
