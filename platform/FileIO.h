#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

class QFile;

namespace platform {

// A failed file operation. what() holds the message with the path, never file content.
class IoError : public std::runtime_error {
public:
    explicit IoError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Replaces the file at path with bytes so that a crash or power loss at any point
// leaves either the old content or the new, never a mix: a temporary file in the same
// folder is written, flushed, fsync'ed and renamed over the target, and the folder is
// fsync'ed. Missing parent folders are created. The temporary file never survives a
// failure. Throws IoError.
//
// Permissions: with a mode (0600 for a file of secrets) the file gets exactly that mode,
// also when it replaces a wider file, and it never exists with a wider one. Without, it
// keeps the permissions of the file it replaces, and a new file gets 0666 less the
// process's umask.
void writeFileAtomic(const QString& path, const QByteArray& bytes, std::optional<unsigned> mode = std::nullopt);

// Flushes the file at path to the disk (fsync), as far as the system lets: a file that
// cannot be opened is left as it is. For a copy made whole before it takes a file's place.
void syncFileToDisk(const QString& path);

// Whether fileName (a name, no folder) is one of writeFileAtomic's temporary files: "."
// followed by the target's name, ATOMIC_WRITE_MARKER and six letters or digits.
// The marker names the program, so a file a person named is not taken for one.
inline constexpr char ATOMIC_WRITE_MARKER[] = ".tesmora-write.tmp-";
bool isAtomicWriteTemporary(const QString& fileName);

// Removes what writeFileAtomic left behind when the process died during a write: the
// regular files below folder (every depth; links are neither followed nor removed)
// that isAtomicWriteTemporary names and this user owns. Nothing else is touched. Meant
// for the start of the program, before anything writes there. A file that cannot be
// removed is traced and skipped. Returns how many were removed.
int removeAtomicWriteLeftovers(const QString& folder);

// The same for text: UTF-8 without a byte-order mark.
void writeTextAtomic(const QString& path, const QString& text);

// The whole file. Throws IoError when it cannot be opened or read.
QByteArray readFile(const QString& path);

// The whole file as UTF-8 text; a leading byte-order mark is dropped.
QString readText(const QString& path);

// A file that is larger than its reader's bound. what() names the path and the bound.
class FileTooLarge : public IoError {
public:
    using IoError::IoError;
};

// The whole of a small file kept by the program (a record, a token, a list), read only
// when it is a regular file of at most maxBytes. The size is looked at before anything is
// read, and the read stops past maxBytes, so a file that grows meanwhile is refused too.
// It is opened without blocking, so a FIFO or a device neither hangs the reader nor
// streams into it without end. Throws FileTooLarge above the bound, IoError when the file
// cannot be opened or read or is not a regular file.
QByteArray readBoundedFile(const QString& path, qint64 maxBytes);

// The open descriptor behind readBoundedFile, for a reader that takes the bytes another way
// (a memory mapping): opened without blocking and not inherited, and returned only when it
// is a regular file of at most maxBytes, whose size is put in size. The caller closes it.
// Throws as readBoundedFile does.
int openBoundedFile(const QString& path, qint64 maxBytes, qint64& size);

// A name beside path that does not exist yet: "<path>.<what>-<yyyyMMdd-HHmmss>[-n]".
// Every store that moves an unreadable file out of harm's way names it this way.
QString asideName(const QString& path, const QString& what);
// Moves the file at path to asideName(path, what) and returns the new path. Throws
// IoError "Cannot move <path> to <aside>" when it cannot be moved.
QString keepAside(const QString& path, const QString& what);

// Opens file for reading the file named by nativePath, the bytes of its path as the system
// takes them (so a name that is not valid in the locale's encoding still opens). The
// descriptor is not inherited by a program started meanwhile. Throws IoError
// "Cannot read <path>: <reason>".
void openForReading(QFile& file, const QByteArray& nativePath);

// A new file that only this user can read or write, written in pieces as they come (a
// download). It is made with an exclusive create and never through a symbolic link: if
// anything at all is at the path, a dangling link included, nothing is opened. Nothing is
// flushed to disk: it suits files in a folder of one's own that a crash may lose whole.
class ExclusiveFile {
public:
    // Creates path with mode 0600 (a umask can only narrow it). Throws IoError
    // "Cannot create <path>: <reason>" when something is there or it cannot be made.
    explicit ExclusiveFile(const QString& path);
    // Closes the file if close() was not called; a failure then goes unreported.
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Appends all size bytes, going on after an interrupted or partial write. False, with
    // the reason kept in error(), when they cannot be written (the disk is full).
    bool write(const char* data, qsizetype size);
    // Closes the file and reports what the close found (a delayed write error): throws
    // IoError "Cannot write <path>: <reason>". Later calls do nothing.
    void close();
    // Why the last write failed ("Cannot write <path>: <reason>"); empty while all went well.
    const QString& error() const { return _error; }

private:
    QString _path;
    int _fd = -1;
    QString _error;
};

// Makes a new folder that only this user can enter (0700) inside parent, named prefix
// followed by six random letters or digits, and returns its path. The name is chosen so
// that no existing file or link is taken over. Throws IoError
// "Cannot create a folder in <parent>: <reason>".
QString makePrivateFolder(const QString& parent, const QString& prefix);

} // namespace platform
