/*
 * Sizes a drop-down list from the rows it measures itself, then sets it below its owner, or above
 * when it fits only there, and keeps it inside the stage.
 */
#include "kit/controls/DropDownPlacement.h"

#include "kit/core/Stage.h"
#include "kit/lists/ListView.h"

#include <algorithm>

namespace kit {
namespace {

constexpr int VISIBLE_ROWS = 8;
constexpr double MIN_WIDTH = 120;
// The list measures at most this many rows; taller lists take their row height from them.
constexpr int MEASURED_ROWS = 5;

} // namespace

void placeDropDown(ListView& list, const DisplayObject& owner, int itemCount)
{
    Stage* s = owner.stage();
    if (!s)
        return;
    list.set_width(std::max(owner.width(), MIN_WIDTH));
    list.resetHeight();
    list.validateNow();
    // For 3 items and a viewport of 72 a row is 24 high. An empty list counts as 1 row here, to
    // avoid dividing by zero, and keeps its measured height.
    const int measured = std::clamp(itemCount, 1, MEASURED_ROWS);
    const double chrome = list.height() - list.viewportHeight();
    const double rowHeight = list.viewportHeight() / measured;
    if (itemCount > 0)
        list.set_height(chrome + rowHeight * std::min(itemCount, VISIBLE_ROWS));
    list.validateNow();
    const Point origin = owner.localToGlobal(Point{0, 0});
    const double below = origin.y + owner.height();
    double y = below;
    if (below + list.height() > s->stageHeight() && origin.y - list.height() >= 0)
        y = origin.y - list.height();
    // If neither side has room, this moves the list up over the owner.
    y = std::clamp(y, 0.0, std::max(0.0, s->stageHeight() - list.height()));
    const double x = std::clamp(origin.x, 0.0, std::max(0.0, s->stageWidth() - list.width()));
    list.setPosition(x, y);
}

} // namespace kit
