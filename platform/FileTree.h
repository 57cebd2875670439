#pragma once

#include <QString>

namespace platform {

// The file and folder operations of the kit's File, each in one place. Paths are absolute;
// each throws IoError with the path (never file content) when it cannot do its work.

// Copies the file or folder (recursively, links copied as links) at from to to. The copy is
// made under a hidden name beside to, flushed (a file) and then put in to's place, so to is
// never half-written. Without overwrite an existing to is an error.
void copyPath(const QString& from, const QString& to, bool overwrite);
// Moves the file or folder at from to to, by a rename, or a copy and removal across file
// systems. Without overwrite an existing to is an error.
void movePath(const QString& from, const QString& to, bool overwrite);
// Removes the folder at path (not a link to one): with contents, everything in it (links
// are removed, never followed); without, only when it is empty.
void deleteFolder(const QString& path, bool contents);
// Removes the file or link at path; a folder is an error.
void deletePath(const QString& path);

} // namespace platform
