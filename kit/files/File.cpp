/*
 * Wraps one path and offers queries, folder operations and file dialogs on it. The path is either
 * empty or absolute, and queries ask the disk anew at each call. Synchronous operations report
 * failure by throwing, while the asynchronous ones go through runAsync, which works on a
 * FileWorker task and dispatches the outcome on the main thread. Dialogs go through browse and end
 * in a select or cancel event.
 */
#include "kit/files/File.h"

#include "kit/files/FileDialogs.h"
#include "kit/files/FileWorker.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/MainThread.h"
#include "platform/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <stdexcept>
#include <system_error>

namespace kit {
namespace {

// Keeps the path in one normal form: "/a/b/../c/" becomes "/a/c". Empty input is allowed and means
// no path; a relative path or one with a null character throws.
QString cleaned(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        throw std::invalid_argument("Not an absolute path: " + path.toStdString());
    return QDir::cleanPath(path);
}

[[noreturn]] void fail(const QString& what, const QString& path, const std::error_code& error = {})
{
    QString message = what + QStringLiteral(": ") + path;
    if (error)
        message += QStringLiteral(" (") + QString::fromStdString(error.message()) + QLatin1Char(')');
    throw platform::IoError(message);
}

void requirePath(const QString& path)
{
    if (path.isEmpty())
        throw platform::IoError(QStringLiteral("A file without a path"));
}

} // namespace

File::File(const QString& path) : _path(cleaned(path)) {}

FilePtr File::applicationStorageDirectory()
{
    return make(platform::storageDirectory());
}

void File::set_nativePath(const QString& path)
{
    _path = cleaned(path);
}

QString File::url() const
{
    if (_path.isEmpty())
        return {};
    return QUrl::fromLocalFile(_path).toString(QUrl::FullyEncoded);
}

QString File::name() const
{
    return _path == QLatin1String("/") ? QString() : _path.section(QLatin1Char('/'), -1);
}

QString File::extension() const
{
    const QString n = name();
    // Only the part after the last dot counts: "a.tar.gz" gives "gz", and ".profile" gives
    // "profile".
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : n.mid(dot + 1);
}

FilePtr File::parent() const
{
    if (_path.isEmpty() || _path == QLatin1String("/"))
        return nullptr;
    const QString above = QFileInfo(_path).path();
    return make(above.isEmpty() ? QStringLiteral("/") : above);
}

bool File::exists() const
{
    return !_path.isEmpty() && QFileInfo::exists(_path);
}

bool File::isDirectory() const
{
    return !_path.isEmpty() && QFileInfo(_path).isDir();
}

qint64 File::size() const
{
    const QFileInfo info(_path);
    // Folders and missing files count as 0.
    return info.isFile() ? info.size() : 0;
}

QDateTime File::modificationDate() const
{
    return exists() ? QFileInfo(_path).lastModified() : QDateTime();
}

FilePtr File::resolvePath(const QString& path) const
{
    if (path.startsWith(QLatin1Char('/')))
        return make(path);
    // A relative path needs a base; without this check an empty one would turn "x" into "/x".
    requirePath(_path);
    return make(_path + QLatin1Char('/') + path);
}

void File::canonicalize()
{
    // Qt returns an empty string when the file does not exist; the path is then left as it was.
    const QString canonical = QFileInfo(_path).canonicalFilePath();
    if (!canonical.isEmpty())
        _path = canonical;
}

QString File::getRelativePath(const File& ref, bool useDotDot) const
{
    if (_path.isEmpty() || ref._path.isEmpty())
        return {};
    if (ref._path == _path)
        return QStringLiteral("");
    // The closing slash keeps "/a/bc" from passing as a child of "/a/b". The root already ends in
    // one.
    const QString prefix = _path == QLatin1String("/") ? _path : _path + QLatin1Char('/');
    if (ref._path.startsWith(prefix))
        return ref._path.mid(prefix.size());
    if (!useDotDot)
        return {};
    // Reached for paths outside this folder: from "/a/b" to "/a/c" gives "../c".
    return QDir(_path).relativeFilePath(ref._path);
}

std::vector<FilePtr> File::getDirectoryListing() const
{
    // Also catches an empty path, for which isDirectory is false.
    if (!isDirectory())
        fail(QStringLiteral("Not a folder"), _path);
    const QDir dir(_path);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    std::vector<FilePtr> entries;
    entries.reserve(names.size());
    for (const QString& n : names)
        entries.push_back(make(_path + QLatin1Char('/') + n));
    return entries;
}

void File::createDirectory() const
{
    requirePath(_path);
    // mkpath creates missing parents as well and succeeds when the folder already exists.
    if (!QDir().mkpath(_path))
        fail(QStringLiteral("Cannot create folder"), _path);
}

void File::copyTo(const File& destination, bool overwrite) const
{
    platform::copyPath(_path, destination._path, overwrite);
}

void File::moveTo(const File& destination, bool overwrite) const
{
    platform::movePath(_path, destination._path, overwrite);
}

void File::moveToAsync(const File& destination, bool overwrite)
{
    // Both paths are captured by value, so the task does not read this object from the worker, and
    // a later change of path does not affect it.
    runAsync([from = _path, to = destination._path, overwrite] { platform::movePath(from, to, overwrite); });
}

void File::deleteFile() const
{
    requirePath(_path);
    platform::deletePath(_path);
}

void File::deleteDirectory(bool deleteContents) const
{
    platform::deleteFolder(_path, deleteContents);
}

void File::deleteDirectoryAsync(bool deleteContents)
{
    runAsync([path = _path, deleteContents] { platform::deleteFolder(path, deleteContents); });
}

void File::runAsync(std::function<void()> work)
{
    // Taken before posting, because the file may be destroyed while the work runs; the work itself
    // still completes.
    std::weak_ptr<void> alive = aliveToken();
    FileWorker::post([this, alive, work = std::move(work)] {
        // Null stands for success. An exception with an empty message gives an empty but non-null
        // string and so still counts as a failure.
        QString failure;
        try {
            work();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        platform::postToMain([this, alive, failure] {
            // Must precede any use of this, which the closure holds only as a plain pointer.
            if (alive.expired())
                return;
            if (failure.isNull()) {
                dispatchEvent(Event::COMPLETE);
            } else {
                ErrorEvent error(ErrorEvent::IO_ERROR, failure);
                dispatchEvent(error);
            }
        });
    });
}

void File::browseForOpen(const QString& title, const std::vector<FileFilter>& filters)
{
    browse(FileDialogRequest::Kind::Open, title, filters);
}

void File::browseForSave(const QString& title)
{
    browse(FileDialogRequest::Kind::Save, title, {});
}

void File::browseForDirectory(const QString& title)
{
    browse(FileDialogRequest::Kind::Directory, title, {});
}

void File::browse(FileDialogRequest::Kind kind, const QString& title, const std::vector<FileFilter>& filters)
{
    // The current path goes along with the request.
    FileDialogRequest request{kind, title, _path, filters};
    std::weak_ptr<void> alive = aliveToken();
    FileDialogs::ask(request, [this, alive](std::optional<QString> chosen) {
        if (alive.expired())
            return;
        if (!chosen) {
            dispatchEvent(Event::CANCEL);
            return;
        }
        try {
            // The path changes before the select event, so its listeners read the chosen file. If
            // cleaned throws, the assignment has not happened and the old path stays.
            set_nativePath(*chosen);
        } catch (const std::invalid_argument&) {
            dispatchEvent(Event::CANCEL); // a dialog never offers a relative path
            return;
        }
        dispatchEvent(Event::SELECT);
    });
}

} // namespace kit
