#pragma once

#include "platform/Json.h"
#include "scripts/utils/FileListUtil.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tesmora {

// One file of a backup manifest: its digest (64 lower-case hex digits), its absolute
// native path on the machine that made the backup, and the bytes read while hashing it.
struct ManifestEntry {
    QString sha256;
    QString path;
    qint64 size = 0;
    // In a manifest made here: the path's bytes as the listing found them, by which the
    // backup reads the file (not written to the manifest's text).
    QByteArray nativePath = {};
    bool operator==(const ManifestEntry& other) const
    {
        return sha256 == other.sha256 && path == other.path && size == other.size;
    }
};

// The record of one backup: every file of the storage folder with its digest.
struct BackupManifest {
    QString app = QStringLiteral("Tesmora");
    std::vector<ManifestEntry> files;
    int schema = 1;
    // Seconds since 1970-01-01 UTC, with the milliseconds as a fraction.
    double generatedAt = 0;
    // The storage folder the files were listed in, as this machine names it: a restore
    // maps each path by it, whatever the folder is called. Written last, and only when
    // known; readers of older manifests ignore it.
    QString storageFolder;
    // In a manifest made here: the files left out because their path is not valid UTF-8,
    // which no manifest or Drive name can carry (shown with replacement characters; not
    // written to the manifest's text).
    QStringList unnamed;

    // The manifest's text: one tab per level, every control character escaped, no
    // trailing line break.
    QByteArray toJson() const;
};

// Builds the backup manifest of the storage folder: lists it (FileListUtil), reads and
// hashes every file, one at a time. Runs wholly on the calling thread (the backup
// worker); the callback form calls its callback before construction returns.
class ManifestGenerator {
public:
    using Callback = std::function<void(const BackupManifest&)>;

    // The manifest of the storage folder (default: the program's). Throws
    // FileListUtil::ListingError when the folder cannot be walked and platform::IoError
    // when a listed file cannot be read.
    static BackupManifest generateSync(const QString& storageFolder = {});
    // The manifest of the given entries, hashed in order; an entry whose path is not
    // valid text is left out and named in "unnamed".
    static BackupManifest fromEntries(const std::vector<FileListUtil::Entry>& entries);

    explicit ManifestGenerator(Callback callback, const QString& storageFolder = {});
    void onFilesListLoaded(const std::vector<FileListUtil::Entry>& entries);

    // The lower-case hex SHA-256 of a file's bytes, and how many were read.
    static QString hashFile(const QString& path, qint64* bytesRead = nullptr);
    // The same for a file named by the bytes of its path.
    static QString hashNativeFile(const QByteArray& nativePath, qint64* bytesRead = nullptr);

private:
    Callback _callback;
    QString _storageFolder;
};

} // namespace tesmora
