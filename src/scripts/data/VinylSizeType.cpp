/*
 * Builds the list of sizes from the class's own constants, LP first.
 */
#include "scripts/data/VinylSizeType.h"

namespace tesmora {

QStringList VinylSizeType::values()
{
    return {LP, EP, SP};
}

} // namespace tesmora
