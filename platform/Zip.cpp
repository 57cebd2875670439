/*
 * Reads zip archives through minizip, from memory or from a file on disk, and extracts them into a
 * folder under limits on entry count and size. Opening is followed by one walk over the directory
 * that records each entry's details and position; later reads jump straight to that position.
 * Extraction first plans and checks everything against the declared sizes, then writes each file
 * under a temporary name and renames it into place, and takes back what it created when something
 * throws. Minizip keeps a single current entry per handle, so reads on one archive must not
 * overlap.
 */
#include "platform/Zip.h"

#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <minizip/unzip.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <limits>
#include <vector>

namespace platform {

namespace {

constexpr unsigned kChunk = 64 * 1024;
constexpr uLong kFlagEncrypted = 0x1;
constexpr uLong kFlagUtf8Name = 0x800;
constexpr int kMethodStored = 0;
constexpr int kMethodDeflated = 8;
constexpr uLong kHostUnix = 3;
constexpr uLong kHostMacOs = 19;

// The archive bytes as a file for minizip: reads, seeks and tells over memory.
struct MemoryFile {
    QByteArray bytes;
    ZPOS64_T position = 0;
};

// What is returned here becomes the stream argument of the other callbacks. Handing back opaque
// makes the MemoryFile itself the stream; a request to write is refused.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int mode)
{
    return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<MemoryFile*>(stream);
    const auto total = ZPOS64_T(file->bytes.size());
    // Reading at or past the end gives 0 bytes, and the check also keeps the subtraction below
    // from wrapping. A read that crosses the end is cut short.
    if (file->position >= total)
        return 0;
    const uLong n = uLong(std::min<ZPOS64_T>(size, total - file->position));
    std::memcpy(buffer, file->bytes.constData() + file->position, n);
    file->position += n;
    return n;
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream)
{
    return static_cast<MemoryFile*>(stream)->position;
}

// Offsets come from the archive's own fields, so every sum is checked: a position outside
// the bytes is an error for minizip to report, never a wrapped-around read.
long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<MemoryFile*>(stream);
    const auto total = ZPOS64_T(file->bytes.size());
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = total; break;
    default: return -1;
    }
    // Compared by subtraction because base + offset could wrap. With 100 bytes and position 60, an
    // offset of 50 is refused (60 > 50), while 40 lands on 100, the end, which is allowed.
    if (offset > total || base > total - offset)
        return -1;
    file->position = base + offset;
    return 0;
}

// Nothing to release: the MemoryFile belongs to the Archive, not to minizip.
int ZCALLBACK memoryClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf)
{
    return 0;
}

// A name flagged as UTF-8 is decoded as such even when damaged. Without the flag, UTF-8 is tried
// first and Latin-1 is the fallback: the bytes E9 74 E9 are not valid UTF-8 and become "été".
QString decodeName(const QByteArray& raw, bool flaggedUtf8)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(raw);
    if (flaggedUtf8 || !utf8.hasError())
        return decoded;
    return QString::fromLatin1(raw);
}

// The high byte of the version field names the system that made the entry, and only for Unix-like
// hosts do the upper 16 bits of the attributes hold a file mode. Version 0x0314 gives host 3, and
// attributes 0xA1FF0000 give mode 0120777, a symbolic link.
bool isSymlink(const unz_file_info64& info)
{
    const uLong host = info.version >> 8;
    const auto mode = mode_t(info.external_fa >> 16);
    return (host == kHostUnix || host == kHostMacOs) && S_ISLNK(mode);
}

// A plain cast would turn a huge declared size negative, and it would then pass every "larger than
// the limit" test. Clamped, it stays the largest possible value.
qint64 clampSize(ZPOS64_T size)
{
    return size > ZPOS64_T(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(size);
}

// What an extraction has made so far, so that a failure can take it back: the files it
// created (not those it replaced) and the folders, in the order they were made.
struct MadeByExtraction {
    std::vector<QByteArray> files;
    std::vector<QByteArray> folders;

    void undo() const noexcept
    {
        // Files go first and folders in reverse order, since rmdir takes only empty ones: when a
        // and then a/b were made, a/b has to go before a. Failures are ignored, so the undo goes
        // as far as it can.
        for (const QByteArray& file : files)
            ::unlink(file.constData());
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            ::rmdir(it->constData()); // only when empty: nothing of anyone else's goes
    }
};

// Makes each folder level below root in turn, refusing to pass through a symbolic link
// or a file already there. Returns the deepest folder, or nothing when refused.
std::optional<QString> makeFolders(const QString& root, const QStringList& segments, MadeByExtraction& made)
{
    // The root itself is not examined, only the levels below it; without segments it is returned
    // as it is.
    QString path = root;
    for (const QString& segment : segments) {
        path += QLatin1Char('/') + segment;
        const QFileInfo info(path);
        // The link test stands on its own because exists() follows links and is false for a
        // dangling one, which would otherwise look like a free name.
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            return std::nullopt;
        if (!info.exists()) {
            if (!QDir().mkdir(path))
                throw IoError(QStringLiteral("Cannot create the folder %1").arg(path));
            // Recorded level by level, so that undo also knows the folders made before a later
            // level fails.
            made.folders.push_back(QFile::encodeName(path));
        }
    }
    return path;
}

// Reads errno at the time of the call, so it must come right after the system call that failed.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A file written piece by piece under a temporary name beside its target and renamed over
// it when complete: a failure leaves no half-written target, and a link already at the
// target is replaced, never followed. Durable: flushed to the disk before the rename.
class PieceFile {
public:
    PieceFile(QString target, bool durable) : _target(std::move(target)), _durable(durable)
    {
        // The temporary file sits in the target's own folder because rename works only within one
        // file system. For a/b.txt the template is a/.b.txt.part-XXXXXX, and mkostemp fills in the
        // last six characters in place, so _temporary then holds the real name.
        const QFileInfo info(_target);
        _temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                       QStringLiteral(".part-XXXXXX"));
        _fd = ::mkostemp(_temporary.data(), O_CLOEXEC);
        if (_fd < 0)
            throw IoError(QStringLiteral("Cannot create %1: %2").arg(_target, errnoText()));
    }
    ~PieceFile()
    {
        // Without a completed commit the temporary file is removed, which covers a failed write as
        // well as an exception thrown while the entry is being read.
        if (_fd >= 0)
            ::close(_fd);
        if (!_done)
            ::unlink(_temporary.constData());
    }
    PieceFile(const PieceFile&) = delete;
    PieceFile& operator=(const PieceFile&) = delete;

    void write(const char* data, qsizetype size)
    {
        // write may take only part of the data, so the loop continues with the rest. An
        // interrupted call is repeated; a result of 0 counts as a failure, so the loop cannot
        // spin.
        while (size > 0) {
            const ssize_t n = ::write(_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw IoError(QStringLiteral("Cannot write %1: %2").arg(_target, errnoText()));
            data += n;
            size -= n;
        }
    }

    void commit()
    {
        // mkostemp creates the file readable by its owner only. This gives it the mode of an
        // ordinary new file: with a mask of 022, 0666 & ~022 is 0644. The mask can only be read by
        // setting it, hence the two calls.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(_fd, 0666 & ~mask);
        if (_durable && ::fsync(_fd) != 0)
            throw IoError(QStringLiteral("Cannot flush %1: %2").arg(_target, errnoText()));
        const int closed = ::close(_fd);
        // Cleared before the result is checked: the destructor must not close the number again, as
        // it may already belong to another file.
        _fd = -1;
        if (closed != 0)
            throw IoError(QStringLiteral("Cannot write %1: %2").arg(_target, errnoText()));
        if (::rename(_temporary.constData(), QFile::encodeName(_target).constData()) != 0)
            throw IoError(QStringLiteral("Cannot write %1: %2").arg(_target, errnoText()));
        _done = true;
        // The new name is an entry in the folder, so the folder is flushed too. The target is
        // already in place by now, so a failure here is not reported.
        if (_durable) {
            const int folder = ::open(QFile::encodeName(QFileInfo(_target).absolutePath()).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                ::fsync(folder);
                ::close(folder);
            }
        }
    }

private:
    QString _target;
    bool _durable;
    QByteArray _temporary;
    int _fd = -1;
    bool _done = false;
};

} // namespace

// The opened archive and its listing. entries and positions run in parallel: the same index means
// the same entry in both. limits must be set before list, which checks against them.
struct Zip::Archive {
    MemoryFile file;
    ZipLimits limits;
    unzFile handle = nullptr;
    QList<ZipEntry> entries;
    std::vector<unz64_file_pos> positions;

    ~Archive()
    {
        // Runs before the members are destroyed, so file still exists when minizip calls the close
        // callback on it.
        if (handle)
            unzClose(handle);
    }

    void openFile(const QString& path)
    {
        // Checked first because minizip answers a missing file and a file that is no archive with
        // the same null handle; callers get IoError for the one and ZipError for the other.
        if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
            throw IoError(QStringLiteral("Cannot open %1").arg(path));
        handle = unzOpen64(QFile::encodeName(path).constData());
        if (!handle)
            throw ZipError(QStringLiteral("Not a zip archive"));
    }

    void open()
    {
        zlib_filefunc64_def io{};
        io.zopen64_file = memoryOpen;
        io.zread_file = memoryRead;
        io.zwrite_file = memoryWrite;
        io.ztell64_file = memoryTell;
        io.zseek64_file = memorySeek;
        io.zclose_file = memoryClose;
        io.zerror_file = memoryError;
        // minizip keeps this address for as long as the handle is open, so the Archive must stay
        // where it is; moving a Zip moves only the pointer to it.
        io.opaque = &file;
        handle = unzOpen2_64("", &io);
        if (!handle)
            throw ZipError(QStringLiteral("Not a zip archive"));
    }

    ZipError tooManyEntries() const
    {
        return ZipError(QStringLiteral("Zip archive holds more entries than the limit of %1").arg(limits.maxEntries));
    }

    void list()
    {
        // The count the archive declares first, so that a hostile one costs nothing to refuse;
        // then the entries as they come, since the declared count may lie.
        unz_global_info64 global{};
        if (unzGetGlobalInfo64(handle, &global) == UNZ_OK && global.number_entry > ZPOS64_T(limits.maxEntries))
            throw tooManyEntries();
        std::vector<char> buffer(65536); // a stored name has at most 65535 bytes
        int rc = unzGoToFirstFile(handle);
        while (rc == UNZ_OK) {
            // Tested before the entry is added, so an archive with exactly maxEntries entries
            // passes.
            if (entries.size() >= limits.maxEntries)
                throw tooManyEntries();
            unz_file_info64 info{};
            // Breaking out leaves rc at UNZ_OK, which the check after the loop reports as damage,
            // just like a failed step to the next entry.
            if (unzGetCurrentFileInfo64(handle, &info, buffer.data(), uLong(buffer.size()), nullptr, 0, nullptr, 0) !=
                UNZ_OK)
                break;
            // Built from the stored length, not up to the first zero byte, so a zero inside the
            // name survives to be refused by safeRelativePath.
            const QByteArray name(buffer.data(), qsizetype(std::min<size_t>(info.size_filename, buffer.size())));
            unz64_file_pos position{};
            unzGetFilePos64(handle, &position);
            ZipEntry entry;
            entry.name = decodeName(name, info.flag & kFlagUtf8Name);
            entry.size = clampSize(info.uncompressed_size);
            entry.compressedSize = clampSize(info.compressed_size);
            entry.isFolder = name.endsWith('/');
            entry.isSymlink = isSymlink(info);
            entry.isEncrypted = info.flag & kFlagEncrypted;
            entry.method = int(info.compression_method);
            entries.append(entry);
            positions.push_back(position);
            rc = unzGoToNextFile(handle);
        }
        if (rc != UNZ_END_OF_LIST_OF_FILE)
            throw ZipError(QStringLiteral("Damaged zip archive: its directory cannot be read"));
    }

    // Inflates entry index in pieces of at most kChunk bytes into sink.
    void readTo(qsizetype index, const std::function<void(const char*, qsizetype)>& sink)
    {
        if (index < 0 || index >= entries.size())
            throw ZipError(QStringLiteral("No zip entry %1").arg(index));
        const ZipEntry& entry = entries[index];
        const auto fail = [&](const QString& why) { return ZipError(QStringLiteral("Zip entry \"%1\" %2").arg(entry.name, why)); };
        if (entry.isEncrypted)
            throw fail(QStringLiteral("is encrypted"));
        if (entry.size > limits.maxEntrySize)
            throw fail(QStringLiteral("would inflate to %1 bytes, more than the limit of %2")
                           .arg(entry.size)
                           .arg(limits.maxEntrySize));
        // This moves the handle's current entry, so a sink must not read another entry of the same
        // archive while it is being fed.
        if (unzGoToFilePos64(handle, &positions[size_t(index)]) != UNZ_OK)
            throw fail(QStringLiteral("cannot be found"));
        int method = -1;
        int level = 0;
        if (unzOpenCurrentFile2(handle, &method, &level, 0) != UNZ_OK)
            throw fail(QStringLiteral("cannot be opened"));
        // Closes the entry on every way out, a sink that throws included.
        struct Open {
            unzFile handle;
            // Set by the explicit close, whose result is needed below, so that the destructor does
            // not close the entry a second time.
            bool closed = false;
            int close()
            {
                closed = true;
                return unzCloseCurrentFile(handle);
            }
            ~Open()
            {
                if (!closed)
                    unzCloseCurrentFile(handle);
            }
        } open{handle};
        if (method != kMethodStored && method != kMethodDeflated)
            throw fail(QStringLiteral("uses compression method %1, which is not supported").arg(method));
        std::vector<char> chunk(kChunk);
        qint64 total = 0;
        int n = 0;
        // minizip stops at the declared size; the limit was checked against it above.
        while ((n = unzReadCurrentFile(handle, chunk.data(), kChunk)) > 0) {
            total += n;
            sink(chunk.data(), n);
        }
        // minizip reports a wrong checksum only on closing, after all the data was read. The sink
        // has had every piece by then, so a caller must discard what it received when this throws;
        // extractTo does so by not committing the file.
        const int closed = open.close();
        if (n < 0)
            throw fail(QStringLiteral("is damaged"));
        if (total != entry.size)
            throw fail(QStringLiteral("is damaged: %1 bytes instead of %2").arg(total).arg(entry.size));
        if (closed == UNZ_CRCERROR)
            throw fail(QStringLiteral("is damaged: its checksum does not match"));
        if (closed != UNZ_OK)
            throw fail(QStringLiteral("is damaged"));
    }
};

Zip::Zip(const QByteArray& bytes, ZipLimits limits) : _archive(std::make_unique<Archive>())
{
    // The order matters: opening already reads the bytes, and listing needs both the handle and
    // the limits.
    _archive->file.bytes = bytes;
    _archive->limits = limits;
    _archive->open();
    _archive->list();
}

// Defaulted here, where Archive is complete and can be deleted. A moved-from Zip has no archive
// left and may only be assigned to or destroyed.
Zip::~Zip() = default;
Zip::Zip(Zip&&) noexcept = default;
Zip& Zip::operator=(Zip&&) noexcept = default;

const QList<ZipEntry>& Zip::entries() const
{
    return _archive->entries;
}

Zip::Zip() : _archive(std::make_unique<Archive>()) {}

Zip Zip::openFile(const QString& path, ZipLimits limits)
{
    // The file stays open and entries are read from it on demand, so it has to remain unchanged
    // while the Zip is in use.
    Zip zip;
    zip._archive->limits = limits;
    zip._archive->openFile(path);
    zip._archive->list();
    return zip;
}

QByteArray Zip::read(qsizetype index) const
{
    // Holds the whole entry in memory, at most maxEntrySize bytes; readTo passes it on in pieces
    // instead.
    QByteArray data;
    _archive->readTo(index, [&data](const char* piece, qsizetype size) { data.append(piece, size); });
    return data;
}

void Zip::readTo(qsizetype index, const std::function<void(const char*, qsizetype)>& sink) const
{
    _archive->readTo(index, sink);
}

std::optional<QString> Zip::safeRelativePath(const QString& name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return std::nullopt;
    QString unified = name;
    // Backslashes are converted before any other test, so that "..\x" and "\x" are caught like
    // "../x" and "/x". The name "a\.\b//c.txt" comes out as "a/b/c.txt".
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (unified.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (unified.size() >= 2 && unified.at(1) == QLatin1Char(':') && unified.at(0).isLetter())
        return std::nullopt; // "C:/x" and "C:x" name a Windows drive
    QStringList kept;
    for (const QString& segment : unified.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Refused wherever it stands, never resolved: "a/../b" gives nothing rather than "b".
        if (segment == QLatin1String(".."))
            return std::nullopt;
        if (segment != QLatin1String("."))
            kept.append(segment);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char('/'));
}

ZipExtraction Zip::extractTo(const QString& folder, const std::function<bool(const ZipEntry&)>& wanted,
                             ZipWrite write) const
{
    // First what would be written, checked whole against the limits: an archive that
    // claims too much is refused before its first byte reaches the disk.
    struct Planned {
        qsizetype index;
        QString relative;
    };
    std::vector<Planned> plan;
    ZipExtraction result;
    const ZipLimits& limits = _archive->limits;
    qint64 total = 0;
    for (qsizetype i = 0; i < entries().size(); ++i) {
        const ZipEntry& entry = entries()[i];
        // Without a filter every entry is wanted.
        if (wanted && !wanted(entry))
            continue;
        const std::optional<QString> relative = safeRelativePath(entry.name);
        // Such an entry is skipped and listed in the result; the checks below throw instead and so
        // refuse the whole extraction. Coming first, this also keeps a rejected entry from
        // counting towards the total.
        if (!relative || entry.isSymlink) {
            result.rejected.append(entry.name);
            continue;
        }
        plan.push_back({i, *relative});
        if (entry.isFolder)
            continue;
        const auto refuse = [&](const QString& why) {
            return ZipError(QStringLiteral("Zip entry \"%1\" %2").arg(entry.name, why));
        };
        if (entry.isEncrypted)
            throw refuse(QStringLiteral("is encrypted"));
        if (entry.method != kMethodStored && entry.method != kMethodDeflated)
            throw refuse(QStringLiteral("uses compression method %1, which is not supported").arg(entry.method));
        if (entry.size > limits.maxEntrySize)
            throw refuse(QStringLiteral("would inflate to %1 bytes, more than the limit of %2")
                             .arg(entry.size)
                             .arg(limits.maxEntrySize));
        // total never exceeds the limit, so the subtraction cannot go wrong where total + size
        // might overflow. With a limit of 100 and 70 planned, 30 are left and an entry of 40 is
        // refused.
        if (entry.size > limits.maxTotalSize - total)
            throw ZipError(QStringLiteral("Zip archive would extract to more than %1 bytes, the limit")
                               .arg(limits.maxTotalSize));
        total += entry.size;
    }

    // The destination folder is not recorded in made, so it stays even when the extraction is
    // taken back.
    if (!QDir().mkpath(folder))
        throw IoError(QStringLiteral("Cannot create the folder %1").arg(folder));
    const QString root = QDir::cleanPath(folder);
    MadeByExtraction made;
    try {
        for (const Planned& step : plan) {
            const ZipEntry& entry = entries()[step.index];
            QStringList segments = step.relative.split(QLatin1Char('/'));
            // For a file the last segment is its name and only the ones before it become folders;
            // for a folder entry all of them do.
            const QString leaf = entry.isFolder ? QString() : segments.takeLast();
            const std::optional<QString> parent = makeFolders(root, segments, made);
            if (!parent) {
                result.rejected.append(entry.name);
                continue;
            }
            if (entry.isFolder)
                continue;
            const QString target = *parent + QLatin1Char('/') + leaf;
            // Has to be found out before commit puts the file there. When two entries share a
            // name, the second finds the first one's file and replaces it, so the path is recorded
            // once.
            const bool fresh = !QFileInfo(target).exists() && !QFileInfo(target).isSymLink();
            // Declared inside the loop body, so when something throws, its temporary file is gone
            // before undo runs and tries to remove the then empty folder.
            PieceFile file(target, write == ZipWrite::Durable);
            readTo(step.index, [&file](const char* piece, qsizetype size) { file.write(piece, size); });
            file.commit();
            if (fresh)
                made.files.push_back(QFile::encodeName(target));
            result.written.append(step.relative);
        }
    } catch (...) {
        // Removes only what this call created. Files that replaced existing ones stay as they are,
        // since their former content is not kept.
        made.undo();
        throw;
    }
    return result;
}

} // namespace platform
