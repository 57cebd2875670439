#pragma once

#include "kit/layout/HorizontalLayout.h"

#include <initializer_list>
#include <memory>

namespace kit {
class AssetLoader;
class Label;
class LayoutGroup;
} // namespace kit

namespace tesmora {

class BorderedThumbnail;

// The pieces the title-and-description cells (collection, Discogs results, alerts) are
// built from, so that they line up with one another.

// The cell's row: 12 px at the sides, 10 px above and below, gap between picture and texts.
std::shared_ptr<kit::HorizontalLayout> titleDescRowLayout(double gap);

// A column taking the rest of the row, holding a new word-wrapped label for each of
// labels (stored through the pointers), in that order, gap apart.
kit::LayoutGroup* titleDescTextColumn(double gap, std::initializer_list<kit::Label**> labels);

// A square of size holding a new thumbnail (stored in thumb) with zoom as a button in its
// bottom right corner. The caller listens to zoom's clicks.
kit::LayoutGroup* titleDescThumbnailWithZoom(int size, BorderedThumbnail*& thumb, kit::AssetLoader* zoom);

} // namespace tesmora
