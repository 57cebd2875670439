/*
 * Reads, writes, copies and names files, and opens the file dialogs. The synchronous calls go
 * straight to the platform and kit functions, while the asynchronous ones hand over to a task
 * class, and the read and write tasks come back to readFromFile and writeToFile for the actual
 * work. The dialogs share one static File: each call first stores the File to open on, then
 * attaches its listeners to it, then shows the dialog, and the listeners remove themselves after
 * the first answer.
 */
#include "scripts/utils/FileUtil.h"

#include "platform/FileIO.h"
#include "platform/Xml.h"
#include "scripts/data/Constants.h"
#include "scripts/utils/FileReadTask.h"
#include "scripts/utils/FileWriteTask.h"
#include "scripts/utils/FolderDeleteTask.h"
#include "scripts/utils/FolderMoveTask.h"
#include "scripts/utils/MimeTypes.h"

#include <stdexcept>

namespace tesmora {
namespace {

std::invalid_argument notAFilePath(const QString& path)
{
    return std::invalid_argument(QStringLiteral("Unable to validate as file path: %1").arg(path).toStdString());
}

// Whether a path looks absolute anywhere in it: on macOS any non-empty path does (the
// pattern ".*.$"); elsewhere a path with ":\" or "/" in it (the pattern ".*:\\|/").
bool foundPathPattern(const QString& path)
{
    // An empty path matches neither half. "a" matches the first, "a" followed by a line feed
    // matches the second, and a lone line feed matches neither.
    if (Constants::IS_MACOS) {
        // ".*.$": a last character other than a line feed, before an optional final one.
        const qsizetype n = path.size();
        return (n >= 1 && path[n - 1] != u'\n') || (n >= 2 && path[n - 1] == u'\n' && path[n - 2] != u'\n');
    }
    // "C:\img" matches by its colon and backslash and "img/a.png" by its slash, while "img\a.png"
    // matches neither.
    return path.contains(QLatin1Char('/')) || path.contains(QStringLiteral(":\\"));
}

// Removes both dialog listeners of one call as soon as either of them has run.
struct DialogListeners {
    kit::ListenerId select;
    kit::ListenerId cancel;

    void removeFrom(kit::EventDispatcher* target) const
    {
        if (!target)
            return;
        target->removeEventListener(select);
        target->removeEventListener(cancel);
    }
};

void listenOnce(const kit::FilePtr& file, kit::Listener onSelect, kit::Listener onCancel)
{
    // Each listener has to remove the other as well, but the cancel id exists only after the
    // select listener has been built. Both therefore share one struct that is filled in as the ids
    // arrive; a copy taken by the first lambda would hold an unset id.
    auto ids = std::make_shared<DialogListeners>();
    ids->select = file->addEventListener(kit::Event::SELECT, [ids, onSelect = std::move(onSelect)](kit::Event& e) {
        // Both listeners go before the callback runs, so a callback that opens another dialog on
        // the same File does not meet them again.
        ids->removeFrom(e.target());
        if (onSelect)
            onSelect(e);
    });
    ids->cancel = file->addEventListener(kit::Event::CANCEL, [ids, onCancel = std::move(onCancel)](kit::Event& e) {
        ids->removeFrom(e.target());
        if (onCancel)
            onCancel(e);
    });
}

// Listeners that hand the chosen File, or nothing, to the callbacks of the folder and
// open dialogs.
void listenForChoice(FileUtil::FileCallback onSelect, FileUtil::DoneCallback onCancel)
{
    // Takes the File that the dialog call has just stored, so set_pathCheckingFile must have run
    // before this.
    const kit::FilePtr file = FileUtil::pathCheckingFile();
    // The File holds its listeners, so a strong pointer captured in one of them would keep the
    // File alive through itself for as long as no answer comes.
    std::weak_ptr<kit::File> chosen = file;
    listenOnce(
        file,
        [chosen, onSelect = std::move(onSelect)](kit::Event&) {
            if (const kit::FilePtr f = chosen.lock(); f && onSelect)
                onSelect(f);
        },
        [onCancel = std::move(onCancel)](kit::Event&) {
            if (onCancel)
                onCancel();
        });
}

} // namespace

kit::FilePtr FileUtil::_pathCheckingFile;

// --- Reading and writing ---

QString FileUtil::readFromFile(const kit::File& file)
{
    return platform::readText(file.nativePath());
}

FileContent FileUtil::readFromFile(const kit::File& file, ReadDataFormat format)
{
    if (format == ReadDataFormat::DATA_FORMAT_STRING)
        return readFromFile(file);
    // The bytes are passed on undecoded, unlike in the text branch.
    return platform::readFile(file.nativePath());
}

void FileUtil::writeToFile(const kit::File& file, const QString& text)
{
    platform::writeTextAtomic(file.nativePath(), text);
}

void FileUtil::writeToFile(const kit::File& file, const platform::Xml& document)
{
    writeToFile(file, document.toString());
}

void FileUtil::readFromFileAsync(const kit::FilePtr& file, ReadDataFormat format, ReadCallback onComplete,
                                 ErrorCallback onError)
{
    FileReadTask::start(file, format, std::move(onComplete), std::move(onError));
}

void FileUtil::writeToFileAsync(const kit::FilePtr& file, const QString& text, FileCallback onComplete,
                                ErrorCallback onError)
{
    FileWriteTask::start(file, text, std::move(onComplete), std::move(onError));
}

void FileUtil::writeToFileAsync(const kit::FilePtr& file, const platform::Xml& document, FileCallback onComplete,
                                ErrorCallback onError)
{
    // The document is turned into text within this call, so the background write does not depend
    // on it afterwards.
    writeToFileAsync(file, document.toString(), std::move(onComplete), std::move(onError));
}

void FileUtil::copyFile(const kit::File& source, const kit::File& destination, bool overwrite)
{
    source.copyTo(destination, overwrite);
}

// Sequences that are not valid UTF-8 become replacement characters, so such a file is not copied
// byte for byte; copyFile does not decode. An existing destination is replaced, where copyFile
// refuses by default.
void FileUtil::copyTextFile(const kit::File& source, const kit::File& destination)
{
    // Decoded and encoded again, as a text copy: a byte-order mark is kept as a character.
    const QString text = QString::fromUtf8(platform::readFile(source.nativePath()));
    platform::writeTextAtomic(destination.nativePath(), text);
}

void FileUtil::deleteDirectoryAsync(const kit::FilePtr& folder, DoneCallback onComplete, ErrorCallback onError)
{
    FolderDeleteTask::start(folder, std::move(onComplete), std::move(onError));
}

void FileUtil::moveFolderToDestinationFolderAsync(const kit::FilePtr& source, const kit::FilePtr& destination,
                                                  DoneCallback onComplete, ErrorCallback onError,
                                                  const QString& specificPath)
{
    FolderMoveTask::start(source, destination, std::move(onComplete), std::move(onError), specificPath);
}

// --- Paths ---

QString FileUtil::normalizePath(const QString& path)
{
    // Without a backslash the string is returned as it is, sharing its data instead of building a
    // new one.
    if (!path.contains(QLatin1Char('\\')))
        return path;
    QString normal = path;
    return normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool FileUtil::isRelativePath(const QString& path)
{
    if (foundPathPattern(path))
        return false;
    // Away from macOS the pattern has already caught every slash, so this decides by the leading
    // backslash: "\img" is not relative, "img\a.png" is.
    return !(path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')));
}

bool FileUtil::isBinary(const QString& text)
{
    // The first control character found ends the scan, and empty text is not binary. U+007F and
    // the replacement character U+FFFD count as text, so badly decoded input is not binary for
    // that reason alone.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u <= 0x08 || (u >= 0x0E && u <= 0x1F))
            return true;
    }
    return false;
}

bool FileUtil::isPathExists(const QString& path)
{
    return kit::File(path).exists();
}

kit::FilePtr FileUtil::convertToFile(const QString& path)
{
    try {
        return kit::File::make(path);
    } catch (const std::invalid_argument&) {
        // The exception is replaced so that the message names the path as the caller gave it;
        // other exception types pass through unchanged.
        throw notAFilePath(path);
    }
}

kit::FilePtr FileUtil::convertIfRelativeToAbsolute(const QString& path, const kit::File* base)
{
    // Without a base, a relative path falls through to convertToFile and is refused there.
    if (base && isRelativePath(path)) {
        try {
            return base->resolvePath(path);
        } catch (const std::invalid_argument&) {
            throw notAFilePath(path);
        }
    }
    return convertToFile(path);
}

QString FileUtil::getFileNameWithoutExtension(const kit::File& file)
{
    const QString name = file.name();
    const QString extension = file.extension();
    if (extension.isEmpty())
        return name;
    // The last occurrence is the one at the end of the name. For "archive.tar.gz" the extension
    // "gz" is found at 12, and left(11) drops the dot too, giving "archive.tar".
    const qsizetype at = name.lastIndexOf(extension);
    // The position is -1 when the extension is not in the name and 0 when no dot can stand before
    // it; the name is then kept whole.
    if (at < 1)
        return name;
    return name.left(at - 1);
}

// --- Dialogs ---

const kit::FilePtr& FileUtil::pathCheckingFile()
{
    // This is a reference to the shared field, which the next dialog call reassigns. Copy the
    // pointer to hold on to one particular File.
    return _pathCheckingFile;
}

const kit::FilePtr& FileUtil::set_pathCheckingFile(kit::FilePtr file)
{
    _pathCheckingFile = file ? std::move(file) : kit::File::make();
    return _pathCheckingFile;
}

void FileUtil::browseForDirectory(const QString& title, FileCallback onSelect, DoneCallback onCancel,
                                  kit::FilePtr start)
{
    // The File is stored first because the listeners attach to whatever is stored at that moment;
    // in the other order they would sit on the previous dialog's File.
    set_pathCheckingFile(std::move(start));
    listenForChoice(std::move(onSelect), std::move(onCancel));
    _pathCheckingFile->browseForDirectory(title);
}

void FileUtil::browseForOpen(const QString& title, FileCallback onSelect, DoneCallback onCancel, kit::FilePtr start,
                             const std::optional<QStringList>& filters)
{
    set_pathCheckingFile(std::move(start));
    listenForChoice(std::move(onSelect), std::move(onCancel));
    std::vector<kit::FileFilter> choices;
    // Each string becomes one choice: "*.png;*.jpg" and "*.txt" give two, both described "Open".
    // Without filters the dialog gets an empty list.
    if (filters) {
        for (const QString& extensions : *filters)
            choices.push_back({QStringLiteral("Open"), extensions});
    }
    _pathCheckingFile->browseForOpen(title, choices);
}

void FileUtil::browseForSave(kit::Listener onSelect, kit::Listener onCancel, const QString& title, kit::FilePtr start)
{
    set_pathCheckingFile(std::move(start));
    // The caller's listeners are attached directly, without listenForChoice, because they take the
    // event itself and not the File.
    listenOnce(_pathCheckingFile, std::move(onSelect), std::move(onCancel));
    _pathCheckingFile->browseForSave(title);
}

// --- MIME types ---

QString FileUtil::getMimeType(const QString& name)
{
    return MimeTypes::forName(name);
}

} // namespace tesmora
