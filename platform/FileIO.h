#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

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

} // namespace platform
