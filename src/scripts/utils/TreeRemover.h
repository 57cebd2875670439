#pragma once

#include <QString>

namespace tesmora {

// Removes a folder with everything in it without ever following a symbolic link (a link
// inside, or at path itself, is unlinked, never entered): platform::removeTreeNoFollow.
class TreeRemover {
public:
    TreeRemover() = delete;

    // True when nothing is left at path (also when nothing was there). On failure the
    // reason goes to error and whatever could not be removed stays.
    static bool removeTree(const QString& path, QString* error = nullptr);
};

} // namespace tesmora
