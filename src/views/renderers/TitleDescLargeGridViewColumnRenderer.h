#pragma once

#include "views/renderers/TitleDescGridViewColumnRendererBase.h"

namespace tesmora {

// The title cell of the large rows: a 150-pixel thumbnail in a cell at least 170 high.
class TitleDescLargeGridViewColumnRenderer : public TitleDescGridViewColumnRendererBase {
    Q_OBJECT
public:
    TitleDescLargeGridViewColumnRenderer();
};

} // namespace tesmora
