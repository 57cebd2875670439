#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(QStringLiteral("Cannot write %1: %2").arg(path, errnoText()));
        }
        data += n;
        left -= n;
    }
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void writeFileAtomic(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        throw IoError(QStringLiteral("Cannot create folder %1").arg(folder));

    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
                                           QStringLiteral(".tmp-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw IoError(QStringLiteral("Cannot create a temporary file beside %1: %2").arg(path, errnoText()));
    try {
        writeAll(fd, bytes, path);
        if (::fsync(fd) != 0)
            throw IoError(QStringLiteral("Cannot flush %1: %2").arg(path, errnoText()));
        // Keep the permissions of the file we replace; a new file gets the usual 0644 less umask.
        struct stat st {};
        if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0) {
            ::fchmod(fd, st.st_mode & 07777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
        }
        if (::close(fd) != 0)
            throw IoError(QStringLiteral("Cannot close %1: %2").arg(path, errnoText()));
    } catch (...) {
        ::close(fd);
        ::unlink(pattern.constData());
        throw;
    }
    if (::rename(pattern.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        const QString why = errnoText();
        ::unlink(pattern.constData());
        throw IoError(QStringLiteral("Cannot replace %1: %2").arg(path, why));
    }
    syncFolder(folder);
}

void writeTextAtomic(const QString& path, const QString& text)
{
    writeFileAtomic(path, text.toUtf8());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IoError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

QString readText(const QString& path)
{
    QByteArray bytes = readFile(path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

} // namespace platform
