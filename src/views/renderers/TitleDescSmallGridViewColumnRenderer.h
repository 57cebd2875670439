#pragma once

#include "views/renderers/TitleDescGridViewColumnRendererBase.h"

namespace tesmora {

// The title cell of the small rows: a 100-pixel thumbnail in a cell at least 120 high.
class TitleDescSmallGridViewColumnRenderer : public TitleDescGridViewColumnRendererBase {
    Q_OBJECT
public:
    TitleDescSmallGridViewColumnRenderer();
};

} // namespace tesmora
