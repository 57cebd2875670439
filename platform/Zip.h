#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

// Bytes that are not a zip archive, a damaged or unsupported entry, or an entry that would
// inflate past its limit. what() names the entry; it never holds archive content.
class ZipError : public std::runtime_error {
public:
    explicit ZipError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// One entry of the archive's central directory, as the archive declares it.
struct ZipEntry {
    QString name;             // stored name: UTF-8 when valid (or flagged), else Latin-1
    qint64 size = 0;          // declared inflated size
    qint64 compressedSize = 0;
    bool isFolder = false;    // the name ends with "/"
    bool isSymlink = false;   // a Unix symbolic link: its data is the link's target
    bool isEncrypted = false; // password-protected: cannot be read
    int method = 0;           // compression: 0 stored, 8 deflated; no other is read
};

// What an archive may make us hold or write. Sizes are the ones the archive declares:
// an entry that inflates to more or less than it declares is damaged and refused.
struct ZipLimits {
    qint64 maxEntrySize = qint64(512) << 20; // most bytes one entry may inflate to
    qint64 maxTotalSize = qint64(2) << 30;   // most bytes extractTo writes in all
    qint64 maxEntries = 65'535;              // most entries an archive may list
};

// What extractTo did: files written (relative paths below the folder) and entries refused
// because their names or kinds would write outside the folder.
struct ZipExtraction {
    QStringList written;
    QStringList rejected;
};

// How extractTo writes each file: flushed to the disk before it takes its name (a user's
// files), or without the flush (a fresh private folder, where a crash loses nothing).
enum class ZipWrite { Durable, Fresh };

// A zip archive held in memory or read from a file, with minizip over zlib. Stored and deflated entries
// are supported. Inflated data is checked against the declared size, the limits and the
// CRC, so a damaged or hostile entry raises ZipError instead of giving wrong bytes.
// Not thread-safe: one Zip is read from one thread at a time.
class Zip {
public:
    // Reads the central directory. Throws ZipError when the bytes are not a zip archive or
    // list more entries than the limit.
    explicit Zip(const QByteArray& bytes, ZipLimits limits = {});
    // The archive in the file at path, read from the file as entries are needed (never
    // held whole). Throws IoError when the file cannot be opened, ZipError as above.
    static Zip openFile(const QString& path, ZipLimits limits = {});
    ~Zip();
    Zip(Zip&&) noexcept;
    Zip& operator=(Zip&&) noexcept;

    // The entries in archive order.
    const QList<ZipEntry>& entries() const;
    // The inflated bytes of entry `index`. Throws ZipError.
    QByteArray read(qsizetype index) const;
    // The same in pieces of at most 64 KiB, handed to sink as they are inflated. Throws
    // ZipError after the pieces already handed over when the entry turns out damaged.
    void readTo(qsizetype index, const std::function<void(const char* data, qsizetype size)>& sink) const;
    // Writes every wanted entry below `folder` (created when missing), in archive order,
    // replacing files already there. Folder entries make folders. Entries whose names are
    // absolute or climb out of the folder, and symbolic links, are refused and listed, not
    // written. Before anything is written, the wanted entries' declared sizes are checked
    // against the limits (each, and their sum), as are encryption and the compression
    // method: ZipError, and nothing written. Each entry is inflated to its file in pieces,
    // under a temporary name that is renamed when the entry is complete, so no half-written
    // file ever carries its name. Throws ZipError for a damaged entry and IoError when a
    // file cannot be written; the files and folders it made until then are removed again
    // (a file it replaced keeps its new content).
    ZipExtraction extractTo(const QString& folder, const std::function<bool(const ZipEntry&)>& wanted = {},
                            ZipWrite write = ZipWrite::Durable) const;

    // The entry name as a relative path ("/" between segments, "." and empty segments
    // dropped, "\" taken as a separator too), or nothing when it is absolute, names a
    // drive, holds a ".." segment or a NUL, or is empty.
    static std::optional<QString> safeRelativePath(const QString& name);

private:
    Zip();
    struct Archive;
    std::unique_ptr<Archive> _archive;
};

} // namespace platform
