#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/files/FileDialogs.h"
#include "kit/files/FileFilter.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace kit {

class File;
using FilePtr = std::shared_ptr<File>;

// A path on the local disk with queries and actions on what lies there. Paths are
// absolute native paths, kept cleaned ("a//b/../c" is "a/c", no trailing "/"); they are
// never parsed as URLs, so "#" and "?" are ordinary characters of a name.
//
// The synchronous actions throw platform::IoError with the path. The asynchronous ones
// run on the kit's file worker and dispatch "complete" or "ioError" (an ErrorEvent with
// the message) on this File, on the main thread; a File destroyed before then hears
// nothing, though the work itself is done. The dialogs dispatch "select" (this File now
// holds the chosen path) or "cancel". Main thread only.
class File : public EventDispatcher {
public:
    // An absolute path, or "" for a File that a dialog will fill. Throws
    // std::invalid_argument for a relative path.
    explicit File(const QString& path = {});
    static FilePtr make(const QString& path = {}) { return std::make_shared<File>(path); }
    // The program's storage folder.
    static FilePtr applicationStorageDirectory();

    const QString& nativePath() const { return _path; }
    // Throws std::invalid_argument like the constructor.
    void set_nativePath(const QString& path);
    // "file:///…" with every character a URL would misread escaped.
    QString url() const;
    // The last segment of the path.
    QString name() const;
    // What follows the last "." of the name; a null QString when the name has no ".".
    QString extension() const;
    // The folder above; nullptr at "/" or without a path.
    FilePtr parent() const;

    bool exists() const;
    bool isDirectory() const;
    // Bytes of a file; 0 for a folder or nothing.
    qint64 size() const;
    // Invalid when nothing is there.
    QDateTime modificationDate() const;

    // path when it is absolute, else path taken from this folder (".." steps allowed).
    FilePtr resolvePath(const QString& path) const;
    // Follows symbolic links when the path exists; otherwise leaves it as it is.
    void canonicalize();
    // The path of ref from this folder: "" for this folder itself, "a/b.txt" below it.
    // For a path elsewhere: with useDotDot the "../" form, else a null QString.
    QString getRelativePath(const File& ref, bool useDotDot = false) const;
    // The entries of this folder, sorted by name. Throws when this is no folder.
    std::vector<FilePtr> getDirectoryListing() const;

    // Makes the folder and any missing above it; nothing when it exists.
    void createDirectory() const;
    // Copies a file or a whole folder. The copy is made beside the destination first and
    // then takes its place, so the destination is never half-written. Without overwrite
    // an existing destination is an error. Missing folders above it are made.
    void copyTo(const File& destination, bool overwrite = false) const;
    // Renames (or copies and deletes, across file systems). This File keeps its path.
    void moveTo(const File& destination, bool overwrite = false) const;
    void moveToAsync(const File& destination, bool overwrite = false);
    // Deletes a file (not a folder).
    void deleteFile() const;
    // Deletes a folder: an empty one, or with deleteContents everything in it.
    void deleteDirectory(bool deleteContents = false) const;
    void deleteDirectoryAsync(bool deleteContents = false);

    // Open, save and folder dialogs (FileDialogs), starting from this File's path.
    void browseForOpen(const QString& title, const std::vector<FileFilter>& filters = {});
    void browseForSave(const QString& title);
    void browseForDirectory(const QString& title);

private:
    void runAsync(std::function<void()> work);
    void browse(FileDialogRequest::Kind kind, const QString& title, const std::vector<FileFilter>& filters);

    QString _path;
};

} // namespace kit
