#pragma once

#include <QString>

namespace platform {

// Removes a folder with everything in it without ever following a symbolic link: each
// level is opened relative to the one above with O_NOFOLLOW, and a link (at any depth,
// or at path itself) is unlinked, never entered. So a link planted inside cannot lead
// the removal to files outside the folder, even if it is swapped in meanwhile.
//
// True when nothing is left at path (also when nothing was there). On failure the reason
// goes to error and whatever could not be removed stays.
bool removeTreeNoFollow(const QString& path, QString* error = nullptr);

// Removes what stands at path: a file, a symbolic link (never what it points to) or an
// empty folder. True when nothing is left at path (also when nothing was there); on failure
// the reason goes to error.
bool removeEntry(const QString& path, QString* error = nullptr);

// Renames the file at from to to within one file system, replacing what is at to in one
// step, as rename(2) does. On failure the reason goes to error and both names stay as they
// were.
bool renameFile(const QString& from, const QString& to, QString* error = nullptr);

// Makes the folder at path and every missing folder above it, as 0777 less the umask.
// True when path is a folder afterwards (also when it was one); on failure the reason goes
// to error.
bool makeFolders(const QString& path, QString* error = nullptr);

} // namespace platform
