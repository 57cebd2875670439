#pragma once

#include "kit/lists/DisplayObjectRecycler.h"

#include <memory>

namespace kit {

// Rows that show their item's text (CellState::text) in a Label on the theme's row look
// (a LayoutGroupItemRenderer): the cells of the drop-down lists.
std::shared_ptr<DisplayObjectRecycler> textItemRecycler();

} // namespace kit
