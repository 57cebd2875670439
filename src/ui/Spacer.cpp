/*
 * Sets a fixed starting size and adds no children.
 */
#include "ui/Spacer.h"

namespace tesmora {

Spacer::Spacer(int width, int height)
{
    set_width(width);
    set_height(height);
}

} // namespace tesmora
