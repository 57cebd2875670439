#pragma once

#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tesmora {

// Lists every regular file below a folder, at any depth, with its size. The walk runs in
// this process (no shell): links are not followed, entries come sorted by path, and the
// atomic writer's leftover temporary files are skipped. Everything blocks the calling
// thread; nothing keeps state.
class FileListUtil {
public:
    struct Entry {
        QString path; // absolute native path
        qint64 size = 0;
        bool operator==(const Entry&) const = default;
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
};

} // namespace tesmora
