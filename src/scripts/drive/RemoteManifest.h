#pragma once

#include "scripts/data/CollectionReader.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tesmora {

// How much of a backup's manifest a restore reads, derived from what a backup of a
// collection within the store's bounds writes: every entry's cover and thumbnail, and the
// program's other files. A backup never sends a manifest past them; a restore refuses one.
struct ManifestBounds {
    // Files besides the pictures: the collection, the reminders, the stores, the logs, and
    // the copies the program keeps of files it could not read.
    static constexpr qint64 OTHER_FILES = 10'000;
    // The text of one file's entry: some 140 bytes of layout, digest and size, and its path,
    // the storage folder's followed by "#assets/covers/<id>.jpg" (55 bytes): room for a
    // storage folder path of some 190 bytes.
    static constexpr qint64 BYTES_PER_FILE = 384;

    qint64 files = 0;     // elements of "files"
    qint64 textBytes = 0; // the manifest's text

    // The bounds of a backup of a collection of `entries` entries.
    static constexpr ManifestBounds forCollection(qint64 entries)
    {
        const qint64 files = 2 * entries + OTHER_FILES;
        return {files, files * BYTES_PER_FILE};
    }
    // The program's: for the largest collection the store reads.
    static constexpr ManifestBounds program()
    {
        return forCollection(qint64(CollectionReader::MAX_ENTRIES));
    }
};

struct RemoteManifest {
    struct Entry {
        std::optional<QString> path; // none: the element names no path
        QString sha256;              // empty when not a text
        qint64 size = 0;             // 0 when not an integer
    };

    class TooManyEntries : public std::runtime_error {
    public:
        explicit TooManyEntries(qint64 maxEntries);
    };

    // Reads a manifest's text. Throws platform::JsonError for text that is not JSON,
    // TooManyEntries for "files" longer than maxEntries.
    static RemoteManifest parse(const QByteArray& text, qint64 maxEntries = ManifestBounds::program().files);

    // Whether the text held an object with a "files" array (which may be empty).
    bool hasFiles = false;
    std::vector<Entry> files;
    // The storage folder the manifest was made in; empty when it does not say (older ones).
    QString storageFolder;
};

} // namespace tesmora
