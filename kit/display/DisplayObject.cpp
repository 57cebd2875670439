/*
 * Turns display-list values held as doubles into the integer geometry, clip region and effect of
 * the underlying widget. A change in drawn content runs from contentChanged() through
 * refreshExtent() to applyExtent(), which fits the widget around the extent and records where the
 * local origin falls in _origin. geometryChangedInParent() then lets the parent container grow or
 * shrink in turn and renews the clips that depend on position. Code that changes geometry
 * therefore reads the old rectangle first. Joining and leaving the stage walk down the tree and
 * call listeners on the way, so both walks recheck what still exists.
 */
#include "kit/display/DisplayObject.h"

#include "kit/core/FocusHandOver.h"
#include "kit/core/Guarded.h"
#include "kit/core/Stage.h"
#include "kit/display/DisplayEffect.h"
#include "kit/display/DisplayObjectContainer.h"
#include "kit/display/RectArea.h"

#include <QMouseEvent>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kit {

DisplayObject::DisplayObject() : QWidget(nullptr)
{
    // The widget starts hidden and without size although _visible is true: applyWidgetVisibility()
    // shows it once it has a parent widget, and applyExtent() sizes it once something is drawn.
    setFocusPolicy(Qt::NoFocus);
    QWidget::setVisible(false);
    QWidget::setGeometry(0, 0, 0, 0);
}

DisplayObject::~DisplayObject()
{
    // A mask outlives its owner, so it gets its own visibility back; an object that loses its mask
    // this way is no longer clipped.
    if (_mask) {
        _mask->_maskOwner = nullptr;
        _mask->applyWidgetVisibility();
    }
    if (_maskOwner) {
        _maskOwner->_mask = nullptr;
        _maskOwner->clearMask();
    }
    if (_parent)
        _parent->childDestroyed(this);
    // A stage that is its own _stage is left out, because its derived part is already destroyed
    // when this base destructor runs.
    if (_stage && _stage != this)
        _stage->forgetObject(this);
}

void DisplayObject::set_x(double value)
{
    setPosition(value, _y);
}

void DisplayObject::set_y(double value)
{
    setPosition(_x, value);
}

void DisplayObject::setPosition(double x, double y)
{
    if (x == _x && y == _y)
        return;
    const QRectF before = rectInParent();
    _x = x;
    _y = y;
    placeOwnWidget();
    geometryChangedInParent(before);
}

double DisplayObject::width() const
{
    return localBounds().width();
}

void DisplayObject::set_width(double value)
{
    // The scale comes from the unscaled drawing alone, without children or rotation: a drawing 50
    // wide set to 100 gets scale 2. With nothing drawn there is no ratio to form and the call has
    // no effect.
    const QRectF drawn = drawnBounds();
    if (drawn.width() > 0)
        set_scaleX(value / drawn.width());
}

double DisplayObject::height() const
{
    return localBounds().height();
}

void DisplayObject::set_height(double value)
{
    const QRectF drawn = drawnBounds();
    if (drawn.height() > 0)
        set_scaleY(value / drawn.height());
}

void DisplayObject::set_scaleX(double value)
{
    if (value == _scaleX)
        return;
    _scaleX = value;
    contentChanged();
}

void DisplayObject::set_scaleY(double value)
{
    if (value == _scaleY)
        return;
    _scaleY = value;
    contentChanged();
}

void DisplayObject::set_rotation(double degrees)
{
    // Kept within -180 to 180, as reading it back after a full turn expects.
    degrees = std::fmod(degrees, 360.0);
    // For example 270 becomes -90 and -190 becomes 170, while 540 is first reduced to 180 and
    // stays there.
    if (degrees > 180)
        degrees -= 360;
    else if (degrees < -180)
        degrees += 360;
    if (degrees == _rotation)
        return;
    _rotation = degrees;
    contentChanged();
}

void DisplayObject::set_alpha(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == _alpha)
        return;
    _alpha = value;
    updateEffect();
}

void DisplayObject::set_visible(bool value)
{
    if (value == _visible)
        return;
    // Created before the flag changes and alive until the method returns, so it spans the whole
    // change. Showing an object hands over no focus, hence the null.
    const FocusHandOver handOver(value ? nullptr : this);
    const QRectF before = paintedRectInParent();
    _visible = value;
    applyWidgetVisibility();
    // The parent is told directly because geometryChangedInParent() judges the old rectangle by
    // the new flag: on hiding it would drop that rectangle and the parent would not shrink.
    if (_parent)
        _parent->childGeometryChanged(before, paintedRectInParent());
}

void DisplayObject::set_focusSuccessor(DisplayObject* successor)
{
    if (!successor) {
        _focusSuccessor = nullptr;
        return;
    }
    // The QPointer turns null when the successor is deleted, so the stored function then names
    // none instead of returning a dangling pointer.
    _focusSuccessor = [successor = QPointer<DisplayObject>(successor)]() -> DisplayObject* { return successor; };
}

QRectF DisplayObject::paintedRectInParent() const
{
    return _visible ? rectInParent() : QRectF();
}

void DisplayObject::set_name(const QString& value)
{
    _name = value;
}

void DisplayObject::set_toolTip(const QString& text)
{
    setToolTip(text);
}

void DisplayObject::set_mouseEnabled(bool value)
{
    _mouseEnabled = value;
}

void DisplayObject::set_mask(DisplayObject* mask)
{
    if (mask == _mask || mask == this)
        return;
    if (_mask) {
        DisplayObject* old = _mask;
        _mask = nullptr;
        old->_maskOwner = nullptr;
        old->applyWidgetVisibility();
    }
    if (mask) {
        // A mask serves one owner at a time. Its previous owner gives it up through its own
        // set_mask(), which also removes that owner's clip.
        if (mask->_maskOwner)
            mask->_maskOwner->set_mask(nullptr);
        mask->_maskOwner = this;
        _mask = mask;
        mask->applyWidgetVisibility();
    }
    applyMaskRegion();
}

void DisplayObject::set_filters(std::vector<GlowFilter> filters)
{
    if (filters == _filters)
        return;
    _filters = std::move(filters);
    updateEffect();
}

// Measures afresh through the whole subtree on each call. Unlike _extent it uses the measured
// rather than the painted bounds and counts hidden children too; children that serve as masks are
// left out.
QRectF DisplayObject::localBounds() const
{
    QRectF bounds = ownBounds();
    if (auto* container = dynamic_cast<const DisplayObjectContainer*>(this)) {
        for (DisplayObject* child : container->allChildren()) {
            if (child->_maskOwner)
                continue;
            const QRectF r = child->localBounds().translated(child->_x, child->_y);
            bounds = unitedByArea(bounds, r);
        }
    }
    return hasNoArea(bounds) ? QRectF(0, 0, 0, 0) : bounds;
}

Rectangle DisplayObject::getBounds(const DisplayObject* targetCoordinateSpace) const
{
    const QRectF r = localBounds().translated(offsetTo(targetCoordinateSpace));
    return {r.x(), r.y(), r.width(), r.height()};
}

bool DisplayObject::hitTestPoint(double stageX, double stageY, bool shapeFlag) const
{
    // Only the position is subtracted here; ownHit() undoes scale and rotation. Children receive
    // the stage point unchanged, since each subtracts its own stage position. Visibility plays no
    // part in this test.
    const QPointF local = QPointF(stageX, stageY) - stagePosition();
    if (!shapeFlag)
        return localBounds().contains(local);
    if (ownHit(local))
        return true;
    if (auto* container = dynamic_cast<const DisplayObjectContainer*>(this)) {
        for (DisplayObject* child : container->allChildren()) {
            if (!child->_maskOwner && child->hitTestPoint(stageX, stageY, true))
                return true;
        }
    }
    return false;
}

// Adds up the positions from this object to the root: an object at 5 in a parent at 10 lies at 15.
// Scale and rotation stay out because they do not move children.
QPointF DisplayObject::stagePosition() const
{
    QPointF p;
    for (const DisplayObject* o = this; o; o = o->_parent)
        p += QPointF(o->_x, o->_y);
    return p;
}

Point DisplayObject::localToGlobal(const Point& local) const
{
    const QPointF p = stagePosition();
    return {local.x + p.x(), local.y + p.y()};
}

Point DisplayObject::globalToLocal(const Point& global) const
{
    const QPointF p = stagePosition();
    return {global.x - p.x(), global.y - p.y()};
}

QPointF DisplayObject::offsetTo(const DisplayObject* other) const
{
    if (other == this)
        return {};
    const QPointF mine = stagePosition();
    return other ? mine - other->stagePosition() : mine;
}

DisplayObject::Hit DisplayObject::hitTarget(const QPointF& local)
{
    if (!_visible || _maskOwner || !maskContains(local))
        return {};
    return ownHit(local) ? Hit{nullptr, true} : Hit{};
}

void DisplayObject::placeWidget(QWidget* widget, const QRectF& local)
{
    if (!widget)
        return;
    // The local rectangle is remembered so that applyExtent() can place the widget again when the
    // origin moves. Entries of deleted widgets are dropped whenever a new one is added.
    auto it = std::find_if(_hosted.begin(), _hosted.end(), [&](const auto& h) { return h.first == widget; });
    if (it == _hosted.end()) {
        std::erase_if(_hosted, [](const auto& h) { return h.first.isNull(); });
        _hosted.emplace_back(widget, local);
    } else {
        it->second = local;
    }
    widget->setGeometry(local.translated(_origin).toAlignedRect());
}

QRectF DisplayObject::rectInParent() const
{
    if (hasNoArea(_extent))
        return {};
    QRectF r = _extent.translated(_x, _y);
    if (_effect) {
        // The glow margin is added here and not in _extent, so the parent makes room for it while
        // the widget keeps the size of its content.
        const int m = _effect->outerMargin();
        r.adjust(-m, -m, m, m);
    }
    return r;
}

bool DisplayObject::drawnHit(const QPointF& point) const
{
    Q_UNUSED(point);
    return false;
}

void DisplayObject::paintDrawn(QPainter& painter) const
{
    Q_UNUSED(painter);
}

QPainterPath DisplayObject::maskOutline() const
{
    QPainterPath path;
    const QRectF r = ownBounds();
    if (!hasNoArea(r))
        path.addRect(r);
    return path;
}

QRectF DisplayObject::ownBounds() const
{
    const QRectF drawn = drawnBounds();
    // Only an all-zero rectangle means that nothing is drawn. mapRect() gives the upright box
    // around the turned content: 100 by 50 at the origin, turned by 90 degrees, covers x from -50
    // to 0 and y from 0 to 100.
    if (drawn.isNull() && drawn.topLeft().isNull())
        return {};
    return contentTransform().mapRect(drawn);
}

QRectF DisplayObject::ownPaintBounds() const
{
    const QRectF drawn = drawnPaintBounds();
    if (drawn.isNull() && drawn.topLeft().isNull())
        return {};
    return contentTransform().mapRect(drawn);
}

bool DisplayObject::ownHit(const QPointF& local) const
{
    // With a scale of 0 the transform has no inverse, and the object cannot be hit.
    bool invertible = false;
    const QTransform inverse = contentTransform().inverted(&invertible);
    return invertible && drawnHit(inverse.map(local));
}

QTransform DisplayObject::contentTransform() const
{
    // QTransform applies the last call first, so points are scaled and then turned: with scaleX 2
    // and 90 degrees, (1, 0) goes to (2, 0) and then to (0, 2).
    QTransform t;
    t.rotate(_rotation);
    t.scale(_scaleX, _scaleY);
    return t;
}

void DisplayObject::contentChanged()
{
    refreshExtent();
    // Needed even when the extent stays the same, as refreshExtent() then returns early although
    // the picture or the mask shape may differ.
    QWidget::update();
    if (_maskOwner)
        _maskOwner->applyMaskRegion();
}

void DisplayObject::refreshExtent()
{
    const QRectF extent = computeExtent();
    if (extent == _extent)
        return;
    const QRectF before = rectInParent();
    applyExtent(extent);
    geometryChangedInParent(before);
}

void DisplayObject::applyExtent(const QRectF& extent)
{
    _extent = extent;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!hasNoArea(extent)) {
        // Rounds outward so that no partly covered pixel is cut off. An extent from -3.5 to 10.2
        // across gives left -4 and right 11, thus a width of 15 and an origin 4 pixels inside the
        // widget.
        left = static_cast<int>(std::floor(extent.left()));
        top = static_cast<int>(std::floor(extent.top()));
        right = static_cast<int>(std::ceil(extent.right()));
        bottom = static_cast<int>(std::ceil(extent.bottom()));
    }
    const QPoint origin(-left, -top);
    const bool originChanged = origin != _origin;
    _origin = origin;
    const QSize size(right - left, bottom - top);
    if (QWidget::size() != size)
        QWidget::resize(size);
    placeOwnWidget();
    // Child widgets, hosted widgets and the clip region are all placed in widget coordinates, so a
    // moved origin shifts every one of them. Without this step they would jump when the object
    // grows to the left or top.
    if (originChanged) {
        repositionChildWidgets();
        std::erase_if(_hosted, [](const auto& h) { return h.first.isNull(); });
        for (const auto& [widget, local] : _hosted)
            widget->setGeometry(local.translated(_origin).toAlignedRect());
        if (_mask)
            applyMaskRegion();
    }
    QWidget::update();
}

bool DisplayObject::maskContains(const QPointF& local) const
{
    if (!_mask)
        return true;
    return _mask->maskOutline().translated(_mask->offsetTo(this)).contains(local);
}

void DisplayObject::placeOwnWidget()
{
    if (!_parent)
        return;
    // Both origins enter: with the parent's origin at 4, x at 10.4 and an own origin of 3, the
    // widget goes to 4 + 10 - 3 = 11.
    const QPoint p = _parent->_origin + QPoint(qRound(_x), qRound(_y)) - _origin;
    if (QWidget::pos() != p)
        QWidget::move(p);
}

void DisplayObject::applyWidgetVisibility()
{
    // Without a parent widget it must stay hidden, or Qt would open it as a window of its own.
    // isHidden() is compared because isVisible() is also false when merely an ancestor is hidden.
    const bool show = _visible && !_maskOwner && parentWidget() != nullptr;
    if (QWidget::isHidden() == show)
        QWidget::setVisible(show);
}

void DisplayObject::updateEffect()
{
    // Read while the old effect is in place, since rectInParent() includes its margin. A change of
    // alpha alone leaves the margin as it was, and the parent hears nothing.
    const QRectF before = rectInParent();
    const bool needed = _alpha < 1 || !_filters.empty();
    if (!needed) {
        if (!_effect)
            return;
        _effect = nullptr;
        setGraphicsEffect(nullptr); // deletes the effect
    } else {
        if (!_effect) {
            _effect = new DisplayEffect;
            setGraphicsEffect(_effect);
        }
        _effect->setOpacity(_alpha);
        _effect->setFilters(_filters);
    }
    if (rectInParent() != before)
        geometryChangedInParent(before);
}

void DisplayObject::applyMaskRegion()
{
    if (!_mask) {
        clearMask();
        return;
    }
    // The outline goes from the mask's coordinates to this object's and then, by _origin, to those
    // of the widget, which setMask() expects.
    const QPainterPath path = _mask->maskOutline().translated(_mask->offsetTo(this) + QPointF(_origin));
    QRegion region;
    for (const QPolygonF& polygon : path.toFillPolygons())
        region += QRegion(polygon.toPolygon());
    // An empty region would mean "no mask" to Qt; clip everything instead.
    if (region.isEmpty())
        region = QRegion(-2, -2, 1, 1);
    setMask(region);
}

void DisplayObject::geometryChangedInParent(const QRectF& before)
{
    // A hidden object took no room before either, so it reports two empty rectangles. Clips are
    // renewed on both sides because they depend on the offset between mask and owner.
    if (_parent)
        _parent->childGeometryChanged(_visible ? before : QRectF(), paintedRectInParent());
    if (_maskOwner)
        _maskOwner->applyMaskRegion();
    if (_mask)
        applyMaskRegion();
}

void DisplayObject::joinStage(Stage* stage)
{
    // Listeners may remove or delete this object or its children meanwhile.
    const std::weak_ptr<void> alive = aliveToken();
    // Set before any listener runs, so that listeners find the stage in place. The order is the
    // hook, then the event, then the children; after each, the walk stops if the object is gone or
    // has changed stage.
    _stage = stage;
    if (hasEventListener(Event::ENTER_FRAME))
        stage->setFrameListener(this, true);
    stageJoined();
    if (alive.expired() || _stage != stage)
        return;
    Event added(Event::ADDED_TO_STAGE);
    dispatchEvent(added);
    if (alive.expired() || _stage != stage)
        return;
    for (const QPointer<DisplayObject>& child : childrenSnapshot()) {
        // A listener may have moved the child away or already brought it onto the stage; joining
        // again would send the event twice.
        if (child && child->_parent == this && child->_stage != stage)
            child->joinStage(stage);
        if (alive.expired() || _stage != stage)
            return;
    }
}

void DisplayObject::leaveStage()
{
    const std::weak_ptr<void> alive = aliveToken();
    // _stage itself stays set during this walk, so listeners can still reach the stage;
    // clearStage() resets it afterwards, without events.
    Stage* stage = _stage;
    stageLeaving();
    if (alive.expired())
        return;
    Event removed(Event::REMOVED_FROM_STAGE);
    dispatchEvent(removed);
    if (alive.expired())
        return;
    for (const QPointer<DisplayObject>& child : childrenSnapshot()) {
        if (child && child->_parent == this && child->_stage == stage)
            child->leaveStage();
        if (alive.expired())
            return;
    }
}

std::vector<QPointer<DisplayObject>> DisplayObject::childrenSnapshot() const
{
    std::vector<QPointer<DisplayObject>> children;
    if (auto* container = dynamic_cast<const DisplayObjectContainer*>(this)) {
        for (DisplayObject* child : container->allChildren())
            children.emplace_back(child);
    }
    return children;
}

void DisplayObject::clearStage()
{
    if (_stage)
        _stage->forgetObject(this);
    _stage = nullptr;
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(this)) {
        for (DisplayObject* child : container->allChildren())
            child->clearStage();
    }
}

void DisplayObject::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    guarded([&] {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Painting starts in widget coordinates. Moving to the origin and then combining the
        // content transform lets paintDrawn() work in unscaled local coordinates.
        painter.translate(_origin);
        painter.setTransform(contentTransform(), true);
        paintDrawn(painter);
    });
}

// The stage routes pointer events; the widget only keeps Qt from passing them on.
void DisplayObject::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void DisplayObject::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void DisplayObject::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void DisplayObject::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

EventDispatcher* DisplayObject::bubbleParent() const
{
    return _parent;
}

void DisplayObject::listenersChanged(const QString& type)
{
    // Off the stage there is nothing to register with; joinStage() catches up on listeners added
    // before.
    if (type == Event::ENTER_FRAME && _stage)
        _stage->setFrameListener(this, hasEventListener(type));
}

} // namespace kit
