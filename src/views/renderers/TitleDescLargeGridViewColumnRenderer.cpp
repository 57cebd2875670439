#include "views/renderers/TitleDescLargeGridViewColumnRenderer.h"

namespace tesmora {

TitleDescLargeGridViewColumnRenderer::TitleDescLargeGridViewColumnRenderer()
{
    _imageSize = 150;
    set_minHeight(170);
}

} // namespace tesmora
