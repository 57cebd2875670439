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

// Fits the text column (titleDescTextColumn of artist, title and description, with below
// under them) into room pixels of height, whatever faces its texts fall back to (a CJK or
// Arabic line is taller than a Latin one): first the gaps shrink from gap, then the
// description and the title give up lines, last the description goes. Starts from the caps
// of limitTitleDescLines each time; returns whether what the column shows changed, in
// which case the cell lays it out again.
bool fitTitleDescTexts(kit::LayoutGroup& texts, double room, double gap, int imageSize, kit::Label* artist,
                       kit::Label* title, kit::Label* description, kit::Control* below);

// The cell asks its column for the room its picture, the gap and its widest control under
// the texts need (a narrower column would cut the buttons); measured after initialize.
void askForTitleDescRoom(kit::Control& cell, int imageSize, double gap, kit::Control& widest);

// A square of size holding a new thumbnail (stored in thumb) with zoom as a button in its
// bottom right corner. The caller listens to zoom's clicks.
kit::LayoutGroup* titleDescThumbnailWithZoom(int size, BorderedThumbnail*& thumb, kit::AssetLoader* zoom);

} // namespace tesmora
