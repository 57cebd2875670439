/*
 * Hands path and error to platform::removeTreeNoFollow and returns its result unchanged.
 */
#include "scripts/utils/TreeRemover.h"

#include "platform/FileSystem.h"

namespace tesmora {

bool TreeRemover::removeTree(const QString& path, QString* error)
{
    return platform::removeTreeNoFollow(path, error);
}

} // namespace tesmora
