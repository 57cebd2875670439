#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

class QFile;

namespace tesmora {

// Lists every regular file below a folder, at any depth, with its size. The walk runs in
// this process (no shell): links are not followed, entries come sorted by path, and the
// atomic writer's leftover temporary files are skipped. Everything blocks the calling
// thread; nothing keeps state.
class FileListUtil {
public:
    struct Entry {
        QString path; // absolute native path, as text
        qint64 size = 0;
        // The path's bytes as the walk found them (empty for entries read from text): the
        // file is opened by these, never by the text decoded and encoded again.
        QByteArray nativePath = {};

        // The bytes to open the file by.
        QByteArray native() const;
        // Whether the text names the file exactly: false for a name that is not valid
        // UTF-8, which no text (a manifest, a Drive name) can carry.
        bool hasTextPath() const { return native() == nativePathOf(path); }
        // The same file: the text path and size (the bytes are how to reach it).
        bool operator==(const Entry& other) const { return path == other.path && size == other.size; }
    };
    using Entries = std::vector<Entry>;

    // A folder that could not be walked (missing, unreadable, or a sub-folder that cannot
    // be opened); what() names the path and the reason.
    class ListingError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The walk as "path|size" lines, one per file; the empty string when the walk fails
    // (traced).
    static QString executeCommandSync(const QString& folder);
    static void executeCommand(const QString& folder, const std::function<void(const QString&)>& callback);
    // Reads "path|size" lines: blank lines, lines without exactly one bar and lines whose
    // size does not begin with a number are dropped.
    static Entries parseOutput(const QString& output);
    // The entries of the walk itself (a name holding "|" or a line break is kept whole).
    // Throws ListingError when the walk fails.
    static Entries getFilesWithSizesSync(const QString& folder);
    // Calls back with the entries, or none when the walk fails (traced).
    static void getFilesWithSizes(const QString& folder, const std::function<void(const Entries&)>& callback);

    // The bytes of a text path, as the system takes it.
    static QByteArray nativePathOf(const QString& path);
    // Opens a file for reading by the bytes of its path; throws platform::IoError whose
    // text names the path.
    static void openForReading(QFile& file, const QByteArray& nativePath);
    // The whole content of a file named by the bytes of its path; throws platform::IoError.
    static QByteArray readFile(const QByteArray& nativePath);
};

} // namespace tesmora
