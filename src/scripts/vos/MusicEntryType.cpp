/*
 * Lists the offered media, Vinyl before CD, leaving out Cassette.
 */
#include "scripts/vos/MusicEntryType.h"

namespace tesmora {

QStringList MusicEntryType::values()
{
    return {Vinyl, CD};
}

} // namespace tesmora
