#pragma once

#include <QString>
#include <optional>

namespace kit {

// How a FileStream opens its file.
enum class FileMode {
    Read,   // "read": from the start; the file must exist
    Write,  // "write": replaces the file (folders above it are made); the new content takes
            // the file's place when the stream closes, so a failure never leaves half a file
    Append, // "append": writes go to the end; made when missing
    Update, // "update": read and write anywhere; made when missing, never emptied
};

// "read", "write", "append" or "update"; nullopt for anything else.
std::optional<FileMode> fileModeFromString(const QString& name);
QString fileModeName(FileMode mode);

} // namespace kit
