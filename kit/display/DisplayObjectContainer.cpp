/*
 * Keeps three lists of children, raw ones below, ordinary ones and raw ones above, whose sequence
 * sets the painting, the widget stacking and, in reverse, the pointer search. A child is put on
 * its list first and then passed to attach(), which sets its parent, places it and brings it onto
 * the stage; detach() undoes this and may find that a listener has moved the child meanwhile. Size
 * changes come in through childGeometryChanged(), which avoids measuring all children where it can
 * and passes its own change up the tree.
 */
#include "kit/display/DisplayObjectContainer.h"

#include "kit/core/FocusHandOver.h"
#include "kit/core/Stage.h"
#include "kit/display/RectArea.h"

#include <algorithm>
#include <stdexcept>

namespace kit {

DisplayObjectContainer::DisplayObjectContainer() = default;

DisplayObjectContainer::~DisplayObjectContainer()
{
    // Left to QWidget's destructor, the children would be deleted after the lists are gone, and
    // their childDestroyed() calls would reach a container that is no longer whole.
    deleteAllChildren();
}

void DisplayObjectContainer::deleteAllChildren()
{
    // Makes childDestroyed() skip the extent update and the childDeleted() call. Nothing here
    // resets it, so this is for a container on its way out. The loop runs over a copy, as each
    // deletion shortens the lists.
    _destroying = true;
    // Children go while this container is still whole; each takes itself off the lists.
    for (DisplayObject* child : allChildren())
        delete child;
}

DisplayObject* DisplayObjectContainer::addChild(DisplayObject* child)
{
    const int size = static_cast<int>(_children.size());
    // A child already here moves to the last place, a new one goes behind it: with three children
    // that is index 2 or index 3.
    return insertAt(child, child && child->_parent == this ? size - 1 : size);
}

DisplayObject* DisplayObjectContainer::addChildAt(DisplayObject* child, int index)
{
    return insertAt(child, index);
}

// The one implementation behind addChild and addChildAt, so that a subclass redirecting
// either of them still reaches the real list through the base class.
DisplayObject* DisplayObjectContainer::insertAt(DisplayObject* child, int index)
{
    if (!child)
        throw std::invalid_argument("addChildAt: no child");
    if (child == this || child->isAncestorOf(this))
        throw std::invalid_argument("addChildAt: a container cannot hold itself or an ancestor");
    // Moving within the same container only changes the order: the child does not leave the stage
    // and no stage events are sent.
    if (child->_parent == this) {
        if (index < 0 || index >= static_cast<int>(_children.size()))
            throw std::out_of_range("addChildAt: index out of range");
        DisplayObjectContainer::setChildIndex(child, index);
        return child;
    }
    if (index < 0 || index > static_cast<int>(_children.size()))
        throw std::out_of_range("addChildAt: index out of range");
    if (child->_parent && !child->_parent->detach(child))
        return child; // a removedFromStage listener put it elsewhere
    // Listeners called by detach() may have removed children here. If the index was 5 of 5 and one
    // has gone, it must become 4 to stay a valid place.
    index = std::min(index, static_cast<int>(_children.size()));
    _children.insert(_children.begin() + index, child);
    attach(child);
    childAdded(child);
    return child;
}

// The child must already be on one of the lists, because restack() looks it up there. setParent()
// hides the widget and moves it to (0, 0), so position and visibility are applied after it. The
// stage comes last, so that listeners see a child that is fully in place.
void DisplayObjectContainer::attach(DisplayObject* child)
{
    child->_parent = this;
    child->QWidget::setParent(this);
    restack(child);
    child->refreshExtent();
    child->placeOwnWidget();
    child->applyWidgetVisibility();
    childGeometryChanged({}, child->paintedRectInParent());
    // A new parent changes the offset between a mask and its owner, so the clip is computed again
    // even if the child's own size is the same.
    if (child->_mask || child->_maskOwner)
        child->geometryChangedInParent(child->rectInParent());
    if (stage() && child->_stage != stage())
        child->joinStage(stage());
}

bool DisplayObjectContainer::detach(DisplayObject* child)
{
    const FocusHandOver handOver(child);
    if (child->_stage) {
        // Listeners run while the child is still on the list. If one of them gives it another
        // parent, false tells the caller that the child is no longer its to place.
        child->leaveStage();
        if (child->_parent != this)
            return false;
    }
    if (child->_stage)
        child->clearStage();
    const QRectF before = child->paintedRectInParent();
    // Taken off the lists before childGeometryChanged(), which would otherwise count the child
    // again when it measures the extent.
    forgetChild(child);
    child->_parent = nullptr;
    child->QWidget::setParent(nullptr);
    child->applyWidgetVisibility();
    childGeometryChanged(before, {});
    return true;
}

void DisplayObjectContainer::childDestroyed(DisplayObject* child)
{
    // Looked up before forgetChild() erases the entry. Raw children do not lead to childDeleted().
    // The child is in its base destructor by now, so only its stored extent and flags are used.
    const bool listed = std::find(_children.begin(), _children.end(), child) != _children.end();
    const QRectF before = child->paintedRectInParent();
    forgetChild(child);
    if (_destroying)
        return; // the container goes too: nothing to tell
    childGeometryChanged(before, {});
    if (listed)
        childDeleted();
}

void DisplayObjectContainer::forgetChild(DisplayObject* child)
{
    std::erase(_children, child);
    std::erase(_rawBelow, child);
    std::erase(_rawAbove, child);
}

DisplayObject* DisplayObjectContainer::removeChild(DisplayObject* child)
{
    if (!child || child->_parent != this)
        return child;
    const bool listed = std::find(_children.begin(), _children.end(), child) != _children.end();
    if (!listed)
        return child; // raw children go through removeRawChild
    if (detach(child))
        childRemoved(child);
    return child;
}

DisplayObject* DisplayObjectContainer::removeChildAt(int index)
{
    DisplayObject* child = DisplayObjectContainer::getChildAt(index);
    return child ? DisplayObjectContainer::removeChild(child) : nullptr;
}

void DisplayObjectContainer::removeChildren(int beginIndex, int endIndex)
{
    // endIndex is included and may lie past the end: with five children, 1 to 100 removes the last
    // four. The range is copied first because each removal shifts the indices.
    const int last = std::min(endIndex, static_cast<int>(_children.size()) - 1);
    if (beginIndex < 0 || beginIndex > last)
        return;
    const std::vector<DisplayObject*> doomed(_children.begin() + beginIndex, _children.begin() + last + 1);
    for (DisplayObject* child : doomed)
        DisplayObjectContainer::removeChild(child);
}

DisplayObject* DisplayObjectContainer::getChildAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(_children.size()))
        return nullptr;
    return _children[static_cast<size_t>(index)];
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const
{
    const auto it = std::find(_children.begin(), _children.end(), child);
    return it == _children.end() ? -1 : static_cast<int>(it - _children.begin());
}

void DisplayObjectContainer::setChildIndex(DisplayObject* child, int index)
{
    const int current = DisplayObjectContainer::getChildIndex(child);
    if (current < 0)
        return;
    // An index out of range is clamped here, whereas insertAt() throws. The index counts in the
    // finished list: moving A in A, B, C to 2 leaves B, C and then A.
    index = std::clamp(index, 0, static_cast<int>(_children.size()) - 1);
    if (index == current)
        return;
    _children.erase(_children.begin() + current);
    _children.insert(_children.begin() + index, child);
    restack(child);
}

int DisplayObjectContainer::numChildren() const
{
    return static_cast<int>(_children.size());
}

bool DisplayObjectContainer::contains(const DisplayObject* object) const
{
    for (const DisplayObject* o = object; o; o = o->_parent) {
        if (o == this)
            return true;
    }
    return false;
}

void DisplayObjectContainer::set_mouseChildren(bool value)
{
    _mouseChildren = value;
}

void DisplayObjectContainer::addRawChild(DisplayObject* child, RawLayer layer)
{
    if (!child || child == this || child->isAncestorOf(this))
        return;
    // A raw child is taken out first so that it can change its layer. removeRawChild() ignores a
    // child on the ordinary list; the next check detaches that one, without a childRemoved() call.
    if (child->_parent == this)
        removeRawChild(child);
    if (child->_parent && !child->_parent->detach(child))
        return;
    (layer == RawLayer::Below ? _rawBelow : _rawAbove).push_back(child);
    attach(child);
}

void DisplayObjectContainer::removeRawChild(DisplayObject* child)
{
    if (!child || child->_parent != this)
        return;
    const bool raw = std::find(_rawBelow.begin(), _rawBelow.end(), child) != _rawBelow.end() ||
                     std::find(_rawAbove.begin(), _rawAbove.end(), child) != _rawAbove.end();
    if (raw)
        detach(child);
}

std::vector<DisplayObject*> DisplayObjectContainer::paintOrder() const
{
    std::vector<DisplayObject*> order;
    order.reserve(_rawBelow.size() + _children.size() + _rawAbove.size());
    order.insert(order.end(), _rawBelow.begin(), _rawBelow.end());
    order.insert(order.end(), _children.begin(), _children.end());
    order.insert(order.end(), _rawAbove.begin(), _rawAbove.end());
    return order;
}

std::vector<DisplayObject*> DisplayObjectContainer::allChildren() const
{
    return paintOrder();
}

void DisplayObjectContainer::restack(DisplayObject* moved)
{
    // Qt draws sibling widgets in their stacking order; keep it equal to the paint order.
    const std::vector<DisplayObject*> order = paintOrder();
    // Only the moved widget is restacked, directly under its successor in paint order or on top if
    // it has none; the others keep their order among themselves.
    const auto it = std::find(order.begin(), order.end(), moved);
    if (it == order.end())
        return;
    if (it + 1 == order.end())
        moved->raise();
    else
        moved->stackUnder(*(it + 1));
}

QRectF DisplayObjectContainer::computeExtent() const
{
    QRectF extent = ownPaintBounds();
    // A clipping container is as large as its own area, so its children never widen it and
    // childGeometryChanged() can ignore them.
    if (clipsChildren())
        return extent;
    for (const DisplayObject* child : paintOrder())
        extent = unitedByArea(extent, child->paintedRectInParent());
    return extent;
}

void DisplayObjectContainer::childGeometryChanged(const QRectF& before, const QRectF& after)
{
    if (clipsChildren())
        return;
    const QRectF extent = this->extent();
    // Growth needs just a union: an extent from 0 to 100 with a child now reaching 110 becomes 0
    // to 110. The edge the child came from is not checked here, so the extent may stay larger than
    // needed until the next refreshExtent().
    if (!hasNoArea(after) && (hasNoArea(extent) || !extent.contains(after))) {
        const QRectF mine = rectInParent();
        applyExtent(unitedByArea(extent, after));
        geometryChangedInParent(mine);
        return;
    }
    if (hasNoArea(before))
        return;
    // The extent can only shrink on an edge that the old rectangle held and the
    // container's own area does not.
    const QRectF own = ownPaintBounds();
    const bool ownEmpty = hasNoArea(own);
    // With an extent from 0 to 100 and an own area up to 60, a child that reached from 70 to 100
    // held the right edge, so all is measured again. One that reached from 20 to 50 held no edge
    // and costs nothing.
    const bool atRisk = (before.left() <= extent.left() && (ownEmpty || own.left() > extent.left())) ||
                        (before.top() <= extent.top() && (ownEmpty || own.top() > extent.top())) ||
                        (before.right() >= extent.right() && (ownEmpty || own.right() < extent.right())) ||
                        (before.bottom() >= extent.bottom() && (ownEmpty || own.bottom() < extent.bottom()));
    if (atRisk)
        refreshExtent();
}

void DisplayObjectContainer::repositionChildWidgets()
{
    for (DisplayObject* child : paintOrder())
        child->placeOwnWidget();
}

DisplayObject::Hit DisplayObjectContainer::hitChild(DisplayObject* child, const QPointF& local)
{
    const Hit hit = child->hitTarget(local - QPointF(child->x(), child->y()));
    if (!hit.hit)
        return {};
    // With mouseChildren off, a hit on a child counts as a hit on this container, as does a hit on
    // content that takes no events itself.
    if (hit.target && _mouseChildren)
        return hit;
    if (mouseEnabled())
        return {this, true};
    return {}; // neither this nor the child takes it: it passes through
}

DisplayObject::Hit DisplayObjectContainer::hitTarget(const QPointF& local)
{
    if (!visible() || _maskOwner || !maskContains(local))
        return {};
    if (clipsChildren() && !ownPaintBounds().contains(local))
        return {}; // what is cut off is not there for the pointer either
    const std::vector<DisplayObject*> order = paintOrder();
    // Runs from the topmost child down. A child that lets the point through does not end the
    // search, so siblings below it can still take the event; the container's own drawing lies
    // under them all and comes last.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if ((*it)->_maskOwner)
            continue;
        const Hit hit = hitChild(*it, local);
        if (hit.hit)
            return hit;
    }
    if (mouseEnabled() && ownHit(local))
        return {this, true};
    return {};
}

} // namespace kit
