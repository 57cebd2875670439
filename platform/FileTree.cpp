/*
 * Copies, moves and deletes files and folder trees, throwing IoError on failure. A copy is built
 * under a hidden name beside its destination and takes that place only when complete; if a step
 * fails, the partial copy is removed. A move tries a rename first and falls back to copying and
 * deleting when the two paths lie on different file systems. Arguments are checked before anything
 * on disk changes.
 */
#include "platform/FileTree.h"

#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path nativeTreePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// The reason in brackets appears only when error is set; with the default argument the message
// ends at the path, as in "Not a folder: /a/b".
[[noreturn]] void failTree(const QString& what, const QString& path, const std::error_code& error = {})
{
    QString message = what + QStringLiteral(": ") + path;
    if (error)
        message += QStringLiteral(" (") + QString::fromStdString(error.message()) + QLatin1Char(')');
    throw IoError(message);
}

void requireTreePath(const QString& path)
{
    if (path.isEmpty())
        throw IoError(QStringLiteral("A file without a path"));
}

// A new unused name beside target, hidden, for a copy that will take target's place.
QString treeCopyName(const QString& target)
{
    const QFileInfo info(target);
    for (int n = 0;; ++n) {
        // The process id keeps two running programs apart and n steps past names already taken:
        // for /a/b, process 42 tries /a/.b.copy-42-0, then /a/.b.copy-42-1.
        const QString candidate = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                  QStringLiteral(".copy-%1-%2").arg(::getpid()).arg(n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void makeTreeParent(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        failTree(QStringLiteral("Cannot create folder"), folder);
}

// Puts a finished copy at target, replacing what is there.
void replaceTreeWith(const QString& copy, const QString& target)
{
    std::error_code error;
    // rename() cannot replace a folder that has entries, so a real folder is removed first. A file
    // or a link, even one to a folder, is replaced by the rename itself.
    if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
        fs::remove_all(nativeTreePath(target), error);
    if (!error)
        fs::rename(nativeTreePath(copy), nativeTreePath(target), error);
    if (error) {
        // A separate code for the cleanup, so the message still gives the original cause.
        std::error_code ignored;
        fs::remove_all(nativeTreePath(copy), ignored);
        failTree(QStringLiteral("Cannot replace"), target, error);
    }
}

} // namespace

void copyPath(const QString& from, const QString& to, bool overwrite)
{
    requireTreePath(from);
    requireTreePath(to);
    const QFileInfo source(from);
    // exists() follows links, so a dangling link is refused as a source.
    if (!source.exists())
        failTree(QStringLiteral("No such file or folder"), from);
    if (QFileInfo::exists(to) && !overwrite)
        failTree(QStringLiteral("Destination exists"), to);
    // The parent must exist before the copy starts, because the copy is made in it.
    makeTreeParent(to);
    const QString copy = treeCopyName(to);
    std::error_code error;
    if (source.isDir())
        fs::copy(nativeTreePath(from), nativeTreePath(copy), fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    else
        fs::copy_file(nativeTreePath(from), nativeTreePath(copy), error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(nativeTreePath(copy), ignored);
        failTree(QStringLiteral("Cannot copy to"), to, error);
    }
    // Only a single file is flushed before the swap; a copied folder is not.
    if (!source.isDir())
        syncFileToDisk(copy);
    replaceTreeWith(copy, to);
}

void movePath(const QString& from, const QString& to, bool overwrite)
{
    requireTreePath(from);
    requireTreePath(to);
    // A dangling link fails exists() but can still be renamed, so it is let through.
    if (!QFileInfo::exists(from) && !QFileInfo(from).isSymLink())
        failTree(QStringLiteral("No such file or folder"), from);
    // Must come before the removal below: with overwrite, moving a folder onto itself would
    // otherwise delete it.
    if (from == to)
        return;
    const bool targetExists = QFileInfo::exists(to);
    if (targetExists && !overwrite)
        failTree(QStringLiteral("Destination exists"), to);
    makeTreeParent(to);
    std::error_code error;
    if (targetExists && QFileInfo(to).isDir())
        fs::remove_all(nativeTreePath(to), error);
    if (!error)
        fs::rename(nativeTreePath(from), nativeTreePath(to), error);
    // The overwrite check has already passed, so the copy may replace the target. If copyPath
    // throws, the source is still whole, since it is removed only afterwards. That removal also
    // resets error, clearing the rename's failure.
    if (error == std::errc::cross_device_link) {
        copyPath(from, to, true);
        fs::remove_all(nativeTreePath(from), error);
    }
    if (error)
        failTree(QStringLiteral("Cannot move to"), to, error);
}

void deleteFolder(const QString& path, bool contents)
{
    requireTreePath(path);
    const QFileInfo info(path);
    // A missing path fails here too, since isDir() is false for it. The link test is needed
    // because isDir() follows links.
    if (!info.isDir() || info.isSymLink())
        failTree(QStringLiteral("Not a folder"), path);
    std::error_code error;
    if (contents)
        fs::remove_all(nativeTreePath(path), error);
    else
        fs::remove(nativeTreePath(path), error);
    if (error)
        failTree(QStringLiteral("Cannot delete folder"), path, error);
}

void deletePath(const QString& path)
{
    requireTreePath(path);
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        failTree(QStringLiteral("Is a folder"), path);
    std::error_code error;
    // fs::remove returns false without an error code when nothing is there, so testing the return
    // value makes a missing file a failure, reported without a bracketed reason.
    if (!fs::remove(nativeTreePath(path), error))
        failTree(QStringLiteral("Cannot delete"), path, error);
}

} // namespace platform
