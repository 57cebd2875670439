#pragma once

#include "kit/layout/HorizontalLayout.h"

#include <initializer_list>
#include <memory>

namespace kit {
class AssetLoader;
class Control;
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

// Caps the lines of the texts beside a picture of imageSize so that, with the buttons
// under them, they fit the picture's height: the cell keeps its height however long a
// title is, and a longer text ends in an ellipsis. A null label is skipped.
void limitTitleDescLines(int imageSize, kit::Label* artist, kit::Label* title, kit::Label* description);

// The cell asks its column for the room its picture, the gap and its widest control under
// the texts need (a narrower column would cut the buttons); measured after initialize.
void askForTitleDescRoom(kit::Control& cell, int imageSize, double gap, kit::Control& widest);

// A square of size holding a new thumbnail (stored in thumb) with zoom as a button in its
// bottom right corner. The caller listens to zoom's clicks.
kit::LayoutGroup* titleDescThumbnailWithZoom(int size, BorderedThumbnail*& thumb, kit::AssetLoader* zoom);

} // namespace tesmora
