/*
 * Gives layouts one view of three kinds of object: controls, skins and everything else. LayoutItem
 * sorts the object once, on construction, and each call then goes to the control, the skin or a
 * neutral default. AppliedSizes sits on top and records which explicit sizes came from a layout,
 * so that they can be withdrawn later without losing a size set by other code.
 */
#include "kit/layout/LayoutItem.h"

#include "kit/core/Control.h"
#include "kit/skins/ProgrammaticSkin.h"

#include <algorithm>
#include <unordered_set>

namespace kit {

// At most one of _control and _skin is set. The initializer of _skin reads _control, so _control
// must stay declared before it.
LayoutItem::LayoutItem(DisplayObject* object)
    : _object(object), _control(dynamic_cast<Control*>(object)),
      _skin(_control ? nullptr : dynamic_cast<ProgrammaticSkin*>(object))
{
}

bool LayoutItem::included() const
{
    return !_control || _control->includeInLayout();
}

LayoutData* LayoutItem::layoutData() const
{
    return _control ? _control->layoutData() : nullptr;
}

void LayoutItem::validate() const
{
    // Only controls need this; a skin or plain object is read as it stands.
    if (_control)
        _control->validateNow();
}

double LayoutItem::width() const
{
    return _object->width();
}

double LayoutItem::height() const
{
    return _object->height();
}

double LayoutItem::minWidth() const
{
    if (_control)
        return _control->minWidth();
    // Objects that cannot be resized report limits of 0 and infinity, so clamping against them
    // changes no size.
    return _skin ? _skin->minWidth() : 0;
}

double LayoutItem::minHeight() const
{
    if (_control)
        return _control->minHeight();
    return _skin ? _skin->minHeight() : 0;
}

double LayoutItem::maxWidth() const
{
    if (_control)
        return _control->maxWidth();
    return _skin ? _skin->maxWidth() : std::numeric_limits<double>::infinity();
}

double LayoutItem::maxHeight() const
{
    if (_control)
        return _control->maxHeight();
    return _skin ? _skin->maxHeight() : std::numeric_limits<double>::infinity();
}

std::optional<double> LayoutItem::explicitWidth() const
{
    if (_control)
        return _control->explicitWidth();
    return _skin ? _skin->explicitWidth() : std::nullopt;
}

std::optional<double> LayoutItem::explicitHeight() const
{
    if (_control)
        return _control->explicitHeight();
    return _skin ? _skin->explicitHeight() : std::nullopt;
}

void LayoutItem::setWidth(double value) const
{
    if (!resizable())
        return;
    // The minimum wins over a smaller maximum. With limits 40 and 100, a value of 130 becomes 100
    // and 20 becomes 40; the next step rules out negative sizes.
    value = std::max(minWidth(), std::min(value, std::max(minWidth(), maxWidth())));
    value = std::max(value, 0.0);
    if (_control)
        _control->set_width(value);
    else
        _skin->set_width(value);
}

void LayoutItem::setHeight(double value) const
{
    if (!resizable())
        return;
    value = std::max(minHeight(), std::min(value, std::max(minHeight(), maxHeight())));
    value = std::max(value, 0.0);
    if (_control)
        _control->set_height(value);
    else
        _skin->set_height(value);
}

void LayoutItem::resetWidth() const
{
    if (_control)
        _control->resetWidth();
    else if (_skin)
        _skin->resetWidth();
}

void LayoutItem::resetHeight() const
{
    if (_control)
        _control->resetHeight();
    else if (_skin)
        _skin->resetHeight();
}

void LayoutItem::setPosition(double x, double y) const
{
    _object->setPosition(x, y);
}

void AppliedSizes::keepOnly(const std::vector<LayoutItem>& items)
{
    // With no sizes remembered there is nothing to forget, which spares building the set.
    if (_given.empty())
        return;
    std::unordered_set<const DisplayObject*> present;
    present.reserve(items.size());
    for (const LayoutItem& item : items)
        present.insert(item.object());
    // The keys are bare addresses, so entries of absent objects are dropped rather than kept for
    // whatever may later live there.
    std::erase_if(_given, [&](const auto& entry) { return !present.contains(entry.first); });
}

void AppliedSizes::releaseWidth(const LayoutItem& item)
{
    const auto it = _given.find(item.object());
    if (it == _given.end() || !it->second.width)
        return;
    // Suppose the layout gave 120: an item still at 120 is reset to measure itself, while one
    // since set to 90 keeps its 90. Either way the record is cleared below.
    if (item.explicitWidth() == it->second.width)
        item.resetWidth();
    it->second.width.reset();
}

void AppliedSizes::releaseHeight(const LayoutItem& item)
{
    const auto it = _given.find(item.object());
    if (it == _given.end() || !it->second.height)
        return;
    if (item.explicitHeight() == it->second.height)
        item.resetHeight();
    it->second.height.reset();
}

void AppliedSizes::setWidth(const LayoutItem& item, double value)
{
    if (!item.resizable())
        return;
    item.setWidth(value);
    // Records the size read back, not the one asked for: when 130 is cut to a maximum of 100,
    // releaseWidth() has to compare with 100 to recognise it.
    _given[item.object()].width = item.explicitWidth();
}

void AppliedSizes::setHeight(const LayoutItem& item, double value)
{
    if (!item.resizable())
        return;
    item.setHeight(value);
    _given[item.object()].height = item.explicitHeight();
}

} // namespace kit
