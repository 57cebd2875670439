/*
 * Lists the disc kinds in offer order; a constant added to the class must be listed here too.
 */
#include "scripts/data/CDType.h"

namespace tesmora {

QStringList CDType::values()
{
    return {AudioCD, SuperAudioCD, VCD, DVD, BluRay};
}

} // namespace tesmora
