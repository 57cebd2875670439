#pragma once

namespace kit {

class DisplayObject;
class ListView;

// Sizes and places the drop-down list of a chooser (PopUpListView, ComboBox) that is shown in
// the pop-up layer: at least as wide as the owner, as high as up to eight of the rows it
// measured for itemCount items, below the owner, or above it when there is no room below,
// and kept inside the stage. Does nothing while the owner is off the stage.
void placeDropDown(ListView& list, const DisplayObject& owner, int itemCount);

} // namespace kit
