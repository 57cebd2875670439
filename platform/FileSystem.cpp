/*
 * Removes, renames and creates file system entries, reporting failure as false plus a reason
 * instead of throwing. Removing a tree works from open folder descriptors: each level is listed,
 * its entries are unlinked relative to that descriptor, and subfolders are emptied by recursion
 * before they are removed. An entry that has already vanished counts as removed, so a parallel
 * removal does no harm.
 */
#include "platform/FileSystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

QString errnoText(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Works on a duplicate because closedir() closes the descriptor it was given, while the caller
// still needs folderFd to unlink entries. If the folder cannot be listed the result is empty;
// removing the folder then fails when it still has entries, and that failure is what gets
// reported.
std::vector<std::string> entryNames(int folderFd)
{
    std::vector<std::string> names;
    const int listFd = ::dup(folderFd);
    if (listFd < 0)
        return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Empties the folder open at folderFd; the folder itself stays.
bool removeContents(int folderFd, QString& error)
{
    // The names are collected before anything is deleted, so the removals cannot disturb the
    // listing.
    for (const std::string& name : entryNames(folderFd)) {
        // A file or a symbolic link goes at once; the link's target is never touched.
        if (::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        // Unlinking a folder fails with EISDIR on Linux and EPERM under POSIX, so these two lead
        // on to the folder branch. Any other code is a real failure, and the first one stops the
        // whole removal.
        if (errno != EISDIR && errno != EPERM) {
            error = errnoText(QString::fromStdString(name));
            return false;
        }
        const int sub = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            error = errnoText(QString::fromStdString(name));
            return false;
        }
        const bool emptied = removeContents(sub, error);
        ::close(sub);
        if (!emptied)
            return false;
        if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            error = errnoText(QString::fromStdString(name));
            return false;
        }
    }
    return true;
}

} // namespace

bool removeTreeNoFollow(const QString& path, QString* error)
{
    QString reason;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    bool removed = true;
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT) {
            reason = errnoText(path);
            removed = false;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        // A file, or a link standing where the folder should be: only the entry goes.
        if (::unlink(native.constData()) != 0 && errno != ENOENT) {
            reason = errnoText(path);
            removed = false;
        }
    } else {
        // The path may have become a link since lstat; O_NOFOLLOW then makes the open fail, and
        // nothing behind the link is touched.
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            reason = errnoText(path);
            removed = false;
        } else {
            removed = removeContents(fd, reason);
            ::close(fd);
            // rmdir takes only an empty folder, so it runs after the contents are gone; an entry
            // added meanwhile makes it fail.
            if (removed && ::rmdir(native.constData()) != 0 && errno != ENOENT) {
                reason = errnoText(path);
                removed = false;
            }
        }
    }
    // Also written on success, as an empty string, unlike in the functions below, which leave
    // error alone then.
    if (error)
        *error = reason;
    return removed;
}

bool removeEntry(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // A failed lstat counts as "not a folder": unlink then meets the problem itself, and ENOENT
    // becomes success.
    const bool folder = ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    if ((folder ? ::rmdir(native.constData()) : ::unlink(native.constData())) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = errnoText(path);
    return false;
}

bool renameFile(const QString& from, const QString& to, QString* error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = errnoText(from + QStringLiteral(" -> ") + to);
    return false;
}

bool makeFolders(const QString& path, QString* error)
{
    std::error_code failure;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), failure);
    struct stat info {};
    // The final state decides, not the code from create_directories: a folder made by another
    // process in the meantime is a success. stat follows links, so a link to a folder counts too.
    // With no failure code, something other than a folder stands at path.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    if (error)
        *error = path + QStringLiteral(": ") +
                 (failure ? QString::fromStdString(failure.message()) : QStringLiteral("not a folder"));
    return false;
}

} // namespace platform
