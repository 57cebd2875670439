#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/files/File.h"
#include "scripts/utils/ReadDataFormat.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class Xml;
}

namespace tesmora {

// File reading and writing, path helpers, file dialogs and MIME types. Static only.
//
// readFromFile and writeToFile keep no state and may run on any thread; everything
// asynchronous, the dialogs and pathCheckingFile belong to the main thread, where every
// callback arrives. Each asynchronous call ends in at most one callback. Failures of the
// synchronous calls, and of starting an asynchronous one, are thrown (platform::IoError
// with the path); later failures reach the error callback with the message.
class FileUtil {
public:
    FileUtil() = delete;

    using ErrorCallback = std::function<void(const QString& message)>;
    using DoneCallback = std::function<void()>;
    using ReadCallback = std::function<void(const kit::FilePtr& file, const FileContent& content)>;
    using FileCallback = std::function<void(const kit::FilePtr& file)>;

    // --- Reading and writing ---

    // The whole file as UTF-8 text (a byte-order mark dropped).
    static QString readFromFile(const kit::File& file);
    static FileContent readFromFile(const kit::File& file, ReadDataFormat format);
    // Replaces the file with the text in UTF-8, atomically: missing folders are made and
    // a failure leaves the old content whole.
    static void writeToFile(const kit::File& file, const QString& text);
    // The document printed without indentation or added line breaks, written as above.
    static void writeToFile(const kit::File& file, const platform::Xml& document);

    // Reads in the background; onComplete gets the file (made canonical) and its content.
    static void readFromFileAsync(const kit::FilePtr& file, ReadDataFormat format, ReadCallback onComplete,
                                  ErrorCallback onError);
    // Writes in the background; onComplete gets the file half a second after the new
    // content has taken the file's place.
    static void writeToFileAsync(const kit::FilePtr& file, const QString& text, FileCallback onComplete,
                                 ErrorCallback onError);
    static void writeToFileAsync(const kit::FilePtr& file, const platform::Xml& document, FileCallback onComplete,
                                 ErrorCallback onError);

    // Copies a file; without overwrite an existing destination is an error.
    static void copyFile(const kit::File& source, const kit::File& destination, bool overwrite = false);
    // Copies a file's text (decoded as UTF-8 and written back as UTF-8).
    static void copyTextFile(const kit::File& source, const kit::File& destination);

    // Deletes a folder with its contents in the background.
    static void deleteDirectoryAsync(const kit::FilePtr& folder, DoneCallback onComplete, ErrorCallback onError);

    // Moves the entries of source (or of its sub-folder specificPath) into destination one
    // at a time, keeping their names and replacing what is there, then deletes source.
    // Does nothing unless both are folders. A missing specificPath reports
    // "Move from specific path/directory does not exists" and moves nothing; a failed move
    // stops there, leaving the rest and source in place.
    static void moveFolderToDestinationFolderAsync(const kit::FilePtr& source, const kit::FilePtr& destination,
                                                   DoneCallback onComplete, ErrorCallback onError,
                                                   const QString& specificPath = {});

    // --- Paths ---

    // Every backslash turned into "/".
    static QString normalizePath(const QString& path);
    // False for a path with a forward slash anywhere, a drive's ":\", or a leading
    // backslash; true otherwise, the empty path included.
    static bool isRelativePath(const QString& path);
    // True when text holds a control character other than tab, line feed, vertical tab,
    // form feed and carriage return (U+0000-U+0008, U+000E-U+001F).
    static bool isBinary(const QString& text);
    // Throws std::invalid_argument for a relative path.
    static bool isPathExists(const QString& path);
    // A new File on path. Throws std::invalid_argument "Unable to validate as file path: "
    // and the path when it is not an absolute path.
    static kit::FilePtr convertToFile(const QString& path);
    // A relative path taken from base when one is given; otherwise convertToFile.
    static kit::FilePtr convertIfRelativeToAbsolute(const QString& path, const kit::File* base);
    // "cover.jpg" -> "cover", "archive.tar.gz" -> "archive.tar", "README" -> "README".
    static QString getFileNameWithoutExtension(const kit::File& file);

    // --- Dialogs ---

    // The File every dialog opens on, holding the chosen path after "select". Null until
    // the first assignment; assigning null stores a new File without a path.
    static const kit::FilePtr& pathCheckingFile();
    static const kit::FilePtr& set_pathCheckingFile(kit::FilePtr file);

    // Folder and open dialogs starting from start; onSelect gets the File with the chosen
    // path, onCancel (optional) runs when the user cancels. Each filter entry of the open
    // dialog is one choice described "Open" with ";"-separated patterns ("*.png;*.jpg").
    static void browseForDirectory(const QString& title, FileCallback onSelect, DoneCallback onCancel = {},
                                   kit::FilePtr start = nullptr);
    static void browseForOpen(const QString& title, FileCallback onSelect, DoneCallback onCancel = {},
                              kit::FilePtr start = nullptr, const std::optional<QStringList>& filters = {});
    // The save dialog; the listeners get the dialog's "select" or "cancel" event (its
    // target is pathCheckingFile) and are removed once either has come.
    static void browseForSave(kit::Listener onSelect, kit::Listener onCancel, const QString& title = {},
                              kit::FilePtr start = nullptr);

    // --- MIME types ---

    // The MIME type for a file name by its extension; "application/octet-stream" when unknown.
    static QString getMimeType(const QString& name);

private:
    static kit::FilePtr _pathCheckingFile;
};

} // namespace tesmora
