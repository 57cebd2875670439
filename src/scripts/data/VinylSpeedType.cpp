/*
 * Builds the list of speeds from the class's own constants, slowest first.
 */
#include "scripts/data/VinylSpeedType.h"

namespace tesmora {

QStringList VinylSpeedType::values()
{
    return {ThirtyThree, FourtyFive, SeventyEight};
}

} // namespace tesmora
