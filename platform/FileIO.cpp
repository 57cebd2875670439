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

// The umask can only be read by setting it, which for a moment would give every file
// another thread creates mode 0666. Linux shows it in /proc/self/status; elsewhere it is
// read once while the library loads, before the program starts any thread.
mode_t readUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

const mode_t processUmask = readUmask();

} // namespace

void writeFileAtomic(const QString& path, const QByteArray& bytes, std::optional<unsigned> mode)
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
        // mkostemp made the file 0600; it only ever widens to what was asked or kept.
        struct stat st {};
        if (mode) {
            if (::fchmod(fd, mode_t(*mode & 07777)) != 0)
                throw IoError(QStringLiteral("Cannot set the permissions of %1: %2").arg(path, errnoText()));
        } else if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0) {
            ::fchmod(fd, st.st_mode & 07777);
        } else {
            ::fchmod(fd, 0666 & ~processUmask);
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
