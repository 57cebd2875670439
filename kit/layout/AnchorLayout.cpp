/*
 * Sizes and places items by their anchors, treating each axis alone. Stretched items first get
 * their size on a fixed axis while the others measure themselves; the largest need then gives the
 * container's size on an axis that is not fixed. Only then can items be stretched on a measured
 * axis, and positions set. The sizes given are remembered in _applied between calls, so that a
 * later call can take them back.
 */
#include "kit/layout/AnchorLayout.h"

#include "kit/display/DisplayObject.h"
#include "kit/layout/AnchorLayoutData.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

double within(double value, double low, double high)
{
    // The lower limit wins when the limits cross: low 80 and high 50 give 80.
    return std::max(low, std::min(value, std::max(low, high)));
}

// The anchors of one axis.
struct Anchors {
    std::optional<double> start;  // left or top
    std::optional<double> end;    // right or bottom
    std::optional<double> center; // horizontalCenter or verticalCenter

    bool stretched() const { return start && end; }

    // The container size this item needs on the axis.
    double need(double size, double position) const
    {
        // The order of these cases must match place(), or the container would be measured for one
        // anchor and the item placed by another.
        if (stretched())
            return *start + size + *end;
        // The offset counts twice because the free room is split evenly: size 100 with offset 20
        // needs 140, and place() then puts the item at 40, ending at 140.
        if (center)
            return size + 2 * std::abs(*center);
        if (start)
            return *start + size;
        if (end)
            return size + *end;
        return position + size;
    }

    // The item's position in a container of the given size.
    double place(double container, double size, double position) const
    {
        if (stretched())
            return *start;
        if (center)
            return (container - size) / 2 + *center;
        if (start)
            return *start;
        if (end)
            return container - *end - size;
        return position;
    }
};

struct Anchored {
    LayoutItem item;
    Anchors horizontal;
    Anchors vertical;
};

} // namespace

ILayout::Result AnchorLayout::layout(const std::vector<DisplayObject*>& items, const Measurements& m)
{
    std::vector<Anchored> entries;
    std::vector<LayoutItem> included;
    entries.reserve(items.size());
    for (DisplayObject* object : items) {
        LayoutItem item(object);
        if (!item.included())
            continue;
        included.push_back(item);
        Anchored entry{item, {}, {}};
        if (auto* data = dynamic_cast<AnchorLayoutData*>(item.layoutData())) {
            entry.horizontal = {data->left(), data->right(), data->horizontalCenter()};
            entry.vertical = {data->top(), data->bottom(), data->verticalCenter()};
        }
        entries.push_back(entry);
    }
    // Must precede the sizing below, which adds entries for items still laid out.
    _applied.keepOnly(included);

    // Stretched items take their size from the container when its size is fixed; for
    // measuring (and when not stretched) they measure themselves.
    for (const Anchored& e : entries) {
        if (m.width && e.horizontal.stretched())
            _applied.setWidth(e.item, std::max(0.0, *m.width - *e.horizontal.start - *e.horizontal.end));
        else
            _applied.releaseWidth(e.item);
        if (m.height && e.vertical.stretched())
            _applied.setHeight(e.item, std::max(0.0, *m.height - *e.vertical.start - *e.vertical.end));
        else
            _applied.releaseHeight(e.item);
        e.item.validate();
    }

    double needWidth = 0;
    double needHeight = 0;
    for (const Anchored& e : entries) {
        // An unanchored item counts from its present position, so x 30 and width 50 need 80.
        needWidth = std::max(needWidth, e.horizontal.need(e.item.width(), e.item.object()->x()));
        needHeight = std::max(needHeight, e.vertical.need(e.item.height(), e.item.object()->y()));
    }
    const double width = m.width ? *m.width : within(needWidth, m.minWidth, m.maxWidth);
    const double height = m.height ? *m.height : within(needHeight, m.minHeight, m.maxHeight);

    for (const Anchored& e : entries) {
        bool resized = false;
        // The measured size is known only now: anchors 10 and 10 in a width of 200 give 180.
        if (!m.width && e.horizontal.stretched()) {
            _applied.setWidth(e.item, std::max(0.0, width - *e.horizontal.start - *e.horizontal.end));
            resized = true;
        }
        if (!m.height && e.vertical.stretched()) {
            _applied.setHeight(e.item, std::max(0.0, height - *e.vertical.start - *e.vertical.end));
            resized = true;
        }
        // A new size on one axis may alter the other, so the control is brought up to date before
        // place() reads both.
        if (resized)
            e.item.validate();
        const DisplayObject* object = e.item.object();
        e.item.setPosition(e.horizontal.place(width, e.item.width(), object->x()),
                           e.vertical.place(height, e.item.height(), object->y()));
    }
    return {needWidth, needHeight, width, height};
}

} // namespace kit
