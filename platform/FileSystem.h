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

} // namespace platform
