#include "views/renderers/TitleDescSmallGridViewColumnRenderer.h"

namespace tesmora {

TitleDescSmallGridViewColumnRenderer::TitleDescSmallGridViewColumnRenderer()
{
    _imageSize = 100;
    set_minHeight(120);
}

} // namespace tesmora
