/*
 * Writes, reads and cleans up files through raw descriptors, turning failures into IoError with
 * the path and the system's reason. An atomic write fills a hidden temporary file beside the
 * target, syncs it, sets its permissions and only then renames it into place. The leftover sweep
 * relies on the same naming pattern, so pattern and recogniser must change together. Bounded reads
 * check the open descriptor rather than the path, and the exclusive file owns its descriptor until
 * it is closed. Because errno is overwritten easily, it is read before any cleanup call.
 */
#include "platform/FileIO.h"

#include "platform/Trace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Reads errno at the moment of the call, so it has to run before any cleanup that could change it.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Takes errno as the caller saw it: building the message may change it.
QString exclusiveFileReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// write() may take fewer bytes than offered, so the loop moves on by what was accepted: of 10000
// bytes with 4096 taken, the next call offers the remaining 5904. Empty input makes no call and
// leaves the file empty.
void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            // An interrupted call that returns -1 wrote nothing, so the same range is offered
            // again.
            if (errno == EINTR)
                continue;
            throw IoError(QStringLiteral("Cannot write %1: %2").arg(path, errnoText()));
        }
        data += n;
        left -= n;
    }
}

// A rename is recorded in the folder, not in the file, so the folder needs its own fsync to
// survive a power loss. This is best effort: the new content is already in place when it runs.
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
            // The line looks like "Umask:", a tab and "0022". mid(6) drops the label, trimmed()
            // the tab, and base 8 turns the rest into 022. If the number does not parse, the
            // search goes on and ends at the umask() fallback.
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

// Fixed at load time: a later umask() call in the process does not change the mode new files get
// here.
const mode_t processUmask = readUmask();

} // namespace

// fsync works on the file and not on one descriptor's writes, so a read-only descriptor also
// flushes what was written through another one.
void syncFileToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Until the rename, each failure leaves the target untouched, so every step that can fail on the
// content comes before it.
void writeFileAtomic(const QString& path, const QByteArray& bytes, std::optional<unsigned> mode)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        throw IoError(QStringLiteral("Cannot create folder %1").arg(folder));

    // The temporary file sits in the target's own folder because rename() cannot cross file
    // systems. For notes.txt the name is ".notes.txt", the marker and six places, which mkostemp
    // overwrites in this buffer; from then on pattern holds the real name that unlink and rename
    // need.
    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
                                           QLatin1String(ATOMIC_WRITE_MARKER) + QStringLiteral("XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw IoError(QStringLiteral("Cannot create a temporary file beside %1: %2").arg(path, errnoText()));
    try {
        writeAll(fd, bytes, path);
        // The content must reach the disk before the rename does, or a power loss could leave the
        // target's name on an empty or partial file.
        if (::fsync(fd) != 0)
            throw IoError(QStringLiteral("Cannot flush %1: %2").arg(path, errnoText()));
        // mkostemp made the file 0600; it only ever widens to what was asked or kept.
        struct stat st {};
        // A requested mode that cannot be set is an error, since the caller may depend on it. The
        // other two branches ignore a failed fchmod, which leaves the file at the narrower 0600.
        // For a new file under umask 022 the result is 0666 & ~022 = 0644.
        if (mode) {
            if (::fchmod(fd, mode_t(*mode & 07777)) != 0)
                throw IoError(QStringLiteral("Cannot set the permissions of %1: %2").arg(path, errnoText()));
        } else if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0) {
            ::fchmod(fd, st.st_mode & 07777);
        } else {
            ::fchmod(fd, 0666 & ~processUmask);
        }
        // Some file systems report a delayed write error only at close, so the result is checked
        // while the old file is still in place.
        if (::close(fd) != 0)
            throw IoError(QStringLiteral("Cannot close %1: %2").arg(path, errnoText()));
    } catch (...) {
        ::close(fd);
        ::unlink(pattern.constData());
        throw;
    }
    // The swap is one step: a reader opening path gets the old file or the new one. A symbolic
    // link at path is itself replaced, not the file it points to.
    if (::rename(pattern.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        // Taken before unlink, which may overwrite errno.
        const QString why = errnoText();
        ::unlink(pattern.constData());
        throw IoError(QStringLiteral("Cannot replace %1: %2").arg(path, why));
    }
    syncFolder(folder);
}

bool isAtomicWriteTemporary(const QString& fileName)
{
    // mkostemp fills the six places with letters and digits.
    static constexpr qsizetype RANDOM_PART = 6;
    const QLatin1String marker(ATOMIC_WRITE_MARKER);
    // What remains after the dot, the marker and the random part is the target's name. A
    // 35-character name with the 19-character marker gives 35 - 1 - 19 - 6 = 9, so the marker must
    // start at index 10. A name too short for the pattern gives less than 1 and is refused.
    const qsizetype targetLength = fileName.size() - 1 - marker.size() - RANDOM_PART;
    if (targetLength < 1 || !fileName.startsWith(QLatin1Char('.')) ||
        QStringView(fileName).mid(1 + targetLength, marker.size()) != marker)
        return false;
    for (const QChar c : QStringView(fileName).right(RANDOM_PART)) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

int removeAtomicWriteLeftovers(const QString& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Unreadable subfolders are skipped instead of ending the walk, and by default the iterator
    // does not enter linked folders. A folder that cannot be opened sets error, so the loop body
    // never runs.
    fs::recursive_directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()),
                                        fs::directory_options::skip_permission_denied, error);
    const fs::recursive_directory_iterator end;
    int removed = 0;
    for (; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const QString name = QFile::decodeName(QByteArray::fromStdString(path.filename().native()));
        if (!isAtomicWriteTemporary(name))
            continue;
        // lstat: a link or a folder of that name is not the writer's, nor a file of
        // another user's.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Kept apart from error, which the loop condition tests: one file that cannot be removed
        // must not stop the walk. A file already gone gives false without an error and is neither
        // counted nor traced.
        std::error_code removeError;
        if (fs::remove(path, removeError))
            ++removed;
        else if (removeError)
            trace(QStringLiteral("Cannot remove the unfinished write %1: %2")
                      .arg(QFile::decodeName(QByteArray::fromStdString(path.native())),
                           QString::fromStdString(removeError.message())));
    }
    // A folder that does not exist yet has no leftovers, so that case stays silent.
    if (error && error != std::errc::no_such_file_or_directory)
        trace(QStringLiteral("Cannot look through %1 for unfinished writes: %2")
                  .arg(folder, QString::fromStdString(error.message())));
    return removed;
}

void writeTextAtomic(const QString& path, const QString& text)
{
    // No mode is passed, so an existing file's permissions carry over.
    writeFileAtomic(path, text.toUtf8());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so only error() tells a partial read
    // from a whole file.
    if (file.error() != QFileDevice::NoError)
        throw IoError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

QString readText(const QString& path)
{
    QByteArray bytes = readFile(path);
    // The mark is removed as three raw bytes before decoding. Invalid UTF-8 further on is not an
    // error: it decodes to replacement characters.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

int openBoundedFile(const QString& path, qint64 maxBytes, qint64& size)
{
    const QByteArray native = QFile::encodeName(path);
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once, so the type check below
    // gets to run. O_NOCTTY keeps a terminal at this path from becoming the process's controlling
    // terminal.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw IoError(QStringLiteral("Cannot open %1: %2").arg(path, errnoText()));
    struct stat info {};
    QString refusal;
    // fstat looks at the open descriptor, so the file checked is the one later read, even if path
    // is replaced in between.
    if (::fstat(fd, &info) != 0)
        refusal = QStringLiteral("Cannot read %1: %2").arg(path, errnoText());
    else if (!S_ISREG(info.st_mode))
        refusal = QStringLiteral("Cannot read %1: not a regular file").arg(path);
    if (!refusal.isEmpty()) {
        ::close(fd);
        throw IoError(refusal);
    }
    // A file of exactly maxBytes is accepted. size is set only on success and is a snapshot: the
    // file may still grow.
    if (info.st_size > maxBytes) {
        ::close(fd);
        throw FileTooLarge(QStringLiteral("Cannot read %1: larger than %2 bytes").arg(path, QString::number(maxBytes)));
    }
    size = info.st_size;
    return fd;
}

QByteArray readBoundedFile(const QString& path, qint64 maxBytes)
{
    qint64 size = 0;
    const int fd = openBoundedFile(path, maxBytes, size);
    // Closes the descriptor on each way out, including the throws inside the loop and a failed
    // allocation.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const auto tooLarge = [&] {
        return FileTooLarge(QStringLiteral("Cannot read %1: larger than %2 bytes").arg(path, QString::number(maxBytes)));
    };
    QByteArray bytes;
    // One byte past the bound tells a file that grew after fstat.
    bytes.resize(static_cast<qsizetype>(size) + 1);
    qsizetype used = 0;
    for (;;) {
        // A full buffer means the file is longer than fstat said. With maxBytes 100 and size 10
        // the buffer starts at 11; once full, it grows to min(101, max(22, 4096)) = 101, and
        // filling that too proves the bound was passed. An unchanged file never gets here: its 10
        // bytes leave one free place and the next read returns 0.
        if (used == bytes.size()) {
            if (used > maxBytes)
                throw tooLarge();
            bytes.resize(std::min<qint64>(maxBytes + 1, std::max<qint64>(used * 2, 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw IoError(QStringLiteral("Cannot read %1: %2").arg(path, errnoText()));
        if (n == 0)
            break;
        used += n;
    }
    if (used > maxBytes)
        throw tooLarge();
    bytes.truncate(used);
    return bytes;
}

QString asideName(const QString& path, const QString& what)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QLatin1Char('.') + what + QLatin1Char('-') + stamp;
    QString candidate = base;
    // exists() follows links and is false for a dangling one, hence the separate link test. The
    // first clash within the same second gets "-2", the next "-3".
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

QString keepAside(const QString& path, const QString& what)
{
    const QString aside = asideName(path, what);
    // QFile::rename refuses an existing destination, so a file that appears at the chosen name in
    // the meantime is not overwritten.
    if (!QFile::rename(path, aside))
        throw IoError(QStringLiteral("Cannot move %1 to %2").arg(path, aside));
    return aside;
}

void openForReading(QFile& file, const QByteArray& nativePath)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw IoError(QStringLiteral("Cannot read %1: %2")
                          .arg(QFile::decodeName(nativePath), QString::fromLocal8Bit(std::strerror(error))));
    }
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IoError(QStringLiteral("Cannot read %1: %2").arg(QFile::decodeName(nativePath), file.errorString()));
    }
}

ExclusiveFile::ExclusiveFile(const QString& path) : _path(path)
{
    _fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (_fd < 0) {
        // Saved first, because converting the path and building the message may change errno.
        const int error = errno;
        throw IoError(QStringLiteral("Cannot create %1: %2").arg(path, exclusiveFileReason(error)));
    }
}

ExclusiveFile::~ExclusiveFile()
{
    if (_fd >= 0)
        ::close(_fd);
}

// Reports failure by its return value and _error instead of throwing. After false, part of the
// data may already be in the file.
bool ExclusiveFile::write(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // write() returning 0 for a non-empty buffer sets no errno: name the disk as the cause.
            const int error = n < 0 ? errno : ENOSPC;
            _error = QStringLiteral("Cannot write %1: %2").arg(_path, exclusiveFileReason(error));
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void ExclusiveFile::close()
{
    if (_fd < 0)
        return;
    // No retry on EINTR: on Linux the descriptor is gone whatever close() returns.
    const int rc = ::close(_fd);
    const int error = errno;
    // Cleared before the throw, so the destructor cannot close a number the system may since have
    // given to another file.
    _fd = -1;
    if (rc != 0)
        throw IoError(QStringLiteral("Cannot write %1: %2").arg(_path, exclusiveFileReason(error)));
}

QString makePrivateFolder(const QString& parent, const QString& prefix)
{
    QByteArray pattern = QFile::encodeName(parent + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    // mkdtemp writes the chosen name into pattern, which is why the result is decoded from it
    // afterwards.
    if (!::mkdtemp(pattern.data())) {
        const int error = errno;
        throw IoError(QStringLiteral("Cannot create a folder in %1: %2").arg(parent, exclusiveFileReason(error)));
    }
    return QFile::decodeName(pattern);
}

} // namespace platform
