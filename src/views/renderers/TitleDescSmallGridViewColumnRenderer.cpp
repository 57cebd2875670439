/*
 * Fixes the small title cell's sizes at construction; 120 leaves 20 pixels beyond the 100-pixel
 * picture.
 */
#include "views/renderers/TitleDescSmallGridViewColumnRenderer.h"

namespace tesmora {

TitleDescSmallGridViewColumnRenderer::TitleDescSmallGridViewColumnRenderer()
{
    _imageSize = 100;
    setRowHeight(120);
}

} // namespace tesmora
