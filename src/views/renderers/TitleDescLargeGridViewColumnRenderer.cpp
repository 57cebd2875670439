/*
 * Fixes the large title cell's sizes at construction; 170 leaves 20 pixels beyond the 150-pixel
 * picture.
 */
#include "views/renderers/TitleDescLargeGridViewColumnRenderer.h"

namespace tesmora {

TitleDescLargeGridViewColumnRenderer::TitleDescLargeGridViewColumnRenderer()
{
    _imageSize = 150;
    setRowHeight(170);
}

} // namespace tesmora
