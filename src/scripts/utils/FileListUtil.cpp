/*
 * Lists the regular files under a folder with their sizes, as sorted entries or as "path|size"
 * lines, and reads single files. getFilesWithSizesSync does the walk and throws ListingError; the
 * other listing methods build on it, trace that error and hand over an empty result. The callback
 * forms call back before they return. An entry keeps the path's native bytes beside the decoded
 * text, so a name that does not survive decoding can still be opened.
 */
#include "scripts/utils/FileListUtil.h"

#include "platform/FileIO.h"
#include "platform/Trace.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tesmora {

namespace {

namespace fs = std::filesystem;

// The atomic writer's temporary file beside its target (".<name>.tmp-XXXXXX"), left
// behind only when the process died during a write.
bool isAtomicLeftover(const QString& name)
{
    // The leading dot and exactly six letters or digits at the end are both required:
    // ".a.txt.tmp-Ab12Cd" matches, "a.txt.tmp-Ab12Cd" does not.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tmp-[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

QString fromNative(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString withoutTrailingSeparator(QString folder)
{
    // "/data//" becomes "/data", while "/" alone is kept by the size check.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

FileListUtil::Entries FileListUtil::getFilesWithSizesSync(const QString& folder)
{
    const QString root = withoutTrailingSeparator(folder);
    const fs::path rootPath(QFile::encodeName(root).toStdString());
    std::error_code error;
    // The root itself is not followed either, so a link to a folder is refused. That relies on the
    // trimming above, since a trailing slash would make the system resolve the link.
    const fs::file_status rootStatus = fs::symlink_status(rootPath, error);
    if (error || !fs::is_directory(rootStatus))
        throw ListingError(QStringLiteral("Cannot list %1: %2")
                               .arg(root, error ? QString::fromStdString(error.message())
                                                : QStringLiteral("not a folder"))
                               .toStdString());

    Entries entries;
    // Links are not followed: a link to a folder is not entered, a link to a file is
    // not listed. A sub-folder that cannot be opened fails the whole walk rather than
    // leaving its files silently out of a backup.
    fs::recursive_directory_iterator it(rootPath, fs::directory_options::none, error);
    const fs::recursive_directory_iterator end;
    while (!error && it != end) {
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        if (fs::is_regular_file(status)) {
            const QString name = fromNative(it->path().filename());
            if (!isAtomicLeftover(name)) {
                const std::uintmax_t size = it->file_size(error);
                if (error)
                    break;
                const std::string& native = it->path().native();
                entries.push_back(
                    {fromNative(it->path()), qint64(size), QByteArray(native.data(), qsizetype(native.size()))});
            }
        }
        // Moves on for skipped entries too; an error set here ends the loop.
        it.increment(error);
    }
    if (error) {
        // After a failed status or size the iterator still stands on the entry to name; after a
        // failed increment it is at the end, so the root is named.
        const QString where = it != end ? fromNative(it->path()) : root;
        throw ListingError(
            QStringLiteral("Cannot list %1: %2").arg(where, QString::fromStdString(error.message())).toStdString());
    }
    // The walk's order is unspecified, so sorting gives the same list for the same files.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return entries;
}

QByteArray FileListUtil::Entry::native() const
{
    // Entries from parseOutput carry no native bytes, so theirs are encoded from the text path.
    return nativePath.isEmpty() ? nativePathOf(path) : nativePath;
}

QByteArray FileListUtil::nativePathOf(const QString& path)
{
    return QFile::encodeName(path);
}

void FileListUtil::openForReading(QFile& file, const QByteArray& nativePath)
{
    platform::openForReading(file, nativePath);
}

QByteArray FileListUtil::readFile(const QByteArray& nativePath)
{
    QFile file;
    openForReading(file, nativePath);
    QByteArray bytes = file.readAll();
    // readAll reports no failure by itself and may return only part of the file, so the error
    // state is checked before the bytes are used.
    if (file.error() != QFileDevice::NoError)
        throw platform::IoError(
            QStringLiteral("Cannot read %1: %2").arg(QFile::decodeName(nativePath), file.errorString()));
    return bytes;
}

QString FileListUtil::executeCommandSync(const QString& folder)
{
    try {
        QString text;
        for (const Entry& entry : getFilesWithSizesSync(folder))
            text += entry.path + QLatin1Char('|') + QString::number(entry.size) + QLatin1Char('\n');
        return text;
    } catch (const ListingError& e) {
        platform::trace(QStringLiteral("Error executing command: ") + QString::fromUtf8(e.what()));
        // Empty text also stands for a folder without files; only the trace tells the two apart.
        return {};
    }
}

void FileListUtil::executeCommand(const QString& folder, const std::function<void(const QString&)>& callback)
{
    callback(executeCommandSync(folder));
}

FileListUtil::Entries FileListUtil::parseOutput(const QString& output)
{
    Entries entries;
    for (const QString& piece : output.split(QLatin1Char('\n'))) {
        const QString line = piece.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('|'));
        // A path that itself contains "|" gives more than two parts, so its line is skipped.
        if (parts.size() != 2)
            continue;
        // The size must begin with a number; what follows the digits is ignored.
        const QString sizeText = parts[1].trimmed();
        qsizetype digits = 0;
        // isDigit also accepts digits of other scripts, hence the limit to ASCII. "12 KB" gives
        // 12.
        while (digits < sizeText.size() && sizeText[digits].isDigit() && sizeText[digits].unicode() < 128)
            ++digits;
        if (digits == 0)
            continue;
        bool ok = false;
        const qint64 size = sizeText.left(digits).toLongLong(&ok);
        // A run of digits too large for 64 bits drops the line.
        if (!ok)
            continue;
        entries.push_back({parts[0].trimmed(), size});
    }
    return entries;
}

void FileListUtil::getFilesWithSizes(const QString& folder, const std::function<void(const Entries&)>& callback)
{
    Entries entries;
    try {
        entries = getFilesWithSizesSync(folder);
    } catch (const ListingError& e) {
        platform::trace(QStringLiteral("Error executing command: ") + QString::fromUtf8(e.what()));
    }
    // Called outside the try, so a ListingError thrown by the callback is not mistaken for a
    // failed listing.
    callback(entries);
}

} // namespace tesmora
