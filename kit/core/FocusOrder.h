#pragma once

#include <vector>

class QWidget;

namespace kit {

class DisplayObject;

// The keyboard order of the widgets under root: depth first in display-list order (a
// container's own widget, then its children as they are painted), so that Tab follows
// what the user sees rather than the order in which widgets happened to be made. A widget
// takes part when it accepts Tab focus, is enabled and is shown; a hidden or disabled
// display object takes its whole subtree out. Widgets hosted inside a display object (a
// text input's editor) stand at their host's place.
std::vector<QWidget*> focusOrder(DisplayObject* root);

// Moves the focus from the current focus widget to the next (or previous) widget of
// focusOrder(root), wrapping around at the ends. False when root has no such widget.
bool moveFocus(DisplayObject* root, bool next);

} // namespace kit
