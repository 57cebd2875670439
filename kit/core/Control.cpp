/*
 * Takes a control from its first stage or validation to disposal: styles and content are set up
 * once, then raised flags collect in _invalid until a validation pass runs update(). Flags raised
 * during that pass wait in _delayedInvalid and become the next pass's work. Sizes set by code and
 * sizes measured in update() both end in _actualWidth and _actualHeight, which the bounds, the
 * background skin and the focus ring read. Listeners run synchronously inside many of these
 * methods, so state is brought up to date before an event is dispatched.
 */
#include "kit/core/Control.h"

#include "kit/core/FocusHandOver.h"
#include "kit/core/FocusRing.h"
#include "kit/core/Guarded.h"
#include "kit/core/Stage.h"
#include "kit/display/RectArea.h"
#include "kit/theme/Theme.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScopeGuard>
#include <algorithm>

namespace kit {

Control::Control() = default;

Control::~Control()
{
    _listening.clear();
    // The layout data is shared and may outlive the control, while its listener captures this, so
    // the listener has to go first.
    if (_layoutData)
        _layoutData->removeEventListener(_layoutDataListener);
}

void Control::initializeNow()
{
    // _initializing stops a nested call, for instance a validateNow() made from initialize(), from
    // building the control twice.
    if (_initialized || _initializing || _disposed)
        return;
    {
        _initializing = true;
        const auto initializing = qScopeGuard([this] { _initializing = false; });
        try {
            applyStyles();
            initialize();
        } catch (...) {
            // A failed initialisation is not retried every frame.
            _initialized = true;
            _invalid = ALL_INVALIDATION_FLAGS;
            throw;
        }
    }
    // Replaces whatever was raised while building, so the first update() sees the full set.
    _invalid = ALL_INVALIDATION_FLAGS;
    _initialized = true;
    // A listener may delete the control. The token is taken before the dispatch, and no member is
    // touched once it has expired.
    const std::weak_ptr<void> alive = aliveToken();
    Event initialized(INITIALIZE);
    dispatchEvent(initialized);
    if (!alive.expired())
        queueValidation();
}

void Control::setInvalid(InvalidationFlag flag)
{
    setInvalid(InvalidationFlags(flag));
}

void Control::setInvalid(InvalidationFlags flags)
{
    if (_disposed)
        return;
    if (_validating) {
        // Raised by this control's own update: it runs again, but not in this call.
        _delayedInvalid |= flags;
        return;
    }
    // What changes the size: the container that lays this control out measures again. (A
    // look that changes with the pointer or the state moves nothing; a style that does
    // resizes the control, which its container hears then.)
    constexpr InvalidationFlags sizing =
        InvalidationFlag::DATA | InvalidationFlag::SIZE | InvalidationFlag::LAYOUT;
    // A control held at a width and a height keeps its size whatever its content does.
    const bool newlySizing = (flags & sizing) && !(_invalid & sizing) && !(_explicitWidth && _explicitHeight);
    // Merged only after newlySizing was worked out, which needs the old flags: with SIZE already
    // pending, a further DATA does not notify the container again.
    _invalid |= flags;
    if (_initialized)
        queueValidation();
    // While the container validates, its own pass measures the child (or the child's resize
    // follows): no second pass for what the container itself changed.
    if (newlySizing) {
        if (auto* container = dynamic_cast<Control*>(parent()); container && !container->_validating)
            container->childInvalidated(*this);
    }
}

// Off the stage nothing is queued; the flags stay in _invalid and stageJoined() queues the control
// later.
void Control::queueValidation()
{
    if (Stage* s = stage(); s && isInvalid())
        s->validationQueue().add(this);
}

void Control::validateNow()
{
    if (_disposed)
        return;
    if (!_initialized) {
        if (_initializing)
            return;
        initializeNow();
    }
    if (_validating || !isInvalid())
        return;
    {
        _validating = true;
        // Also when update() throws: flags raised during it wait for the next pass.
        const auto finish = qScopeGuard([this] {
            _validating = false;
            // What this pass handled is dropped and what it raised takes its place: if a SIZE pass
            // raises LAYOUT, _invalid goes from SIZE to LAYOUT alone.
            _invalid = _delayedInvalid;
            _delayedInvalid = {};
        });
        update();
    }
    // The guard has run at the end of the block, so this sees the delayed flags and queues another
    // pass only if there are some. It is not reached when update() throws; the flags then wait
    // until something queues the control again.
    queueValidation();
}

// The root has depth 0, and a control inside a child of the root has depth 2.
int Control::depth() const
{
    int depth = 0;
    for (const DisplayObject* o = parent(); o; o = o->parent())
        ++depth;
    return depth;
}

void Control::update()
{
    // Overrides call this last, so the skin and the ring take the size just measured.
    layoutBackgroundSkin();
    // The size may have changed, or whether the control takes the focus (a pane that holds
    // it and turns out to scroll shows its ring now).
    if (showsFocusRing() || isInvalid(InvalidationFlag::FOCUS))
        updateFocusRing();
}

bool Control::showsFocusRing() const
{
    return _focusRing && _focusRing->visible();
}

void Control::updateFocusRing()
{
    const Stage* s = stage();
    const bool show = s && _focusEnabled && s->focusFromKeyboard() && QApplication::focusWidget() == this;
    if (!show) {
        if (_focusRing)
            _focusRing->set_visible(false);
        return;
    }
    // Created on first need, then hidden and reused, so a control that never shows a ring has no
    // extra child.
    if (!_focusRing) {
        _focusRing = new FocusRing;
        addRawChild(_focusRing, RawLayer::Above);
    }
    _focusRing->drawAround(width(), height(), Theme::focusRingColor());
    _focusRing->set_visible(true);
}

void Control::focusInEvent(QFocusEvent* event)
{
    Sprite::focusInEvent(event);
    guarded([this, event] {
        // Qt's own Tab (the window's, while nothing had the focus) counts as the keyboard's.
        Stage* s = stage();
        if (s && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason))
            s->set_focusFromKeyboard(true);
        // Comes after the keyboard mode is set, because the ring shows only in that mode.
        updateFocusRing();
    });
}

void Control::focusOutEvent(QFocusEvent* event)
{
    Sprite::focusOutEvent(event);
    guarded([this] { updateFocusRing(); });
}

void Control::set_enabled(bool value)
{
    if (value == _enabled)
        return;
    // Constructed before setEnabled(false), since Qt takes the focus off a widget that becomes
    // disabled, and kept alive until the method returns.
    const FocusHandOver handOver(value ? nullptr : this);
    _enabled = value;
    setEnabled(value);
    setInvalid(InvalidationFlag::STATE);
    dispatchEvent(value ? ENABLE : DISABLE);
}

void Control::set_includeInLayout(bool value)
{
    if (value == _includeInLayout)
        return;
    _includeInLayout = value;
    dispatchEvent(LAYOUT_DATA_CHANGE);
}

void Control::set_width(double value)
{
    // Compared with the explicit width, not the actual one: on a control measured at 100,
    // set_width(100) still pins the width, but applySize() then finds no change and neither
    // invalidates nor dispatches.
    if (_explicitWidth == value)
        return;
    _explicitWidth = value;
    applySize(value, _actualHeight);
}

void Control::set_height(double value)
{
    if (_explicitHeight == value)
        return;
    _explicitHeight = value;
    applySize(_actualWidth, value);
}

// Sets both axes before applying them, so listeners get one resize event and never see the new
// width with the old height.
void Control::setSize(double width, double height)
{
    if (_explicitWidth == width && _explicitHeight == height)
        return;
    _explicitWidth = width;
    _explicitHeight = height;
    applySize(width, height);
}

void Control::resetWidth()
{
    if (!_explicitWidth)
        return;
    // The actual width stays as it is until the next update() measures the control.
    _explicitWidth.reset();
    setInvalid(InvalidationFlag::SIZE);
}

void Control::resetHeight()
{
    if (!_explicitHeight)
        return;
    _explicitHeight.reset();
    setInvalid(InvalidationFlag::SIZE);
}

// Limits are not applied to explicit sizes: with a minimum of 50, set_width(10) gives 10. The new
// size is stored before the dispatch, so listeners read it.
void Control::applySize(double width, double height)
{
    if (width == _actualWidth && height == _actualHeight)
        return;
    _actualWidth = width;
    _actualHeight = height;
    refreshExtent();
    setInvalid(InvalidationFlag::SIZE);
    dispatchEvent(Event::RESIZE);
}

// An explicit limit hides the measured one without erasing it, so resetting it brings back the
// value of the last saveMeasurements().
double Control::minWidth() const
{
    return _explicitMinWidth.value_or(_measuredMinWidth);
}

double Control::minHeight() const
{
    return _explicitMinHeight.value_or(_measuredMinHeight);
}

double Control::maxWidth() const
{
    return _explicitMaxWidth.value_or(_measuredMaxWidth);
}

double Control::maxHeight() const
{
    return _explicitMaxHeight.value_or(_measuredMaxHeight);
}

namespace {

void setLimit(Control& control, std::optional<double>& limit, double value)
{
    // An empty limit equals no number, so setting 0 for the first time still counts as a change.
    if (limit == value)
        return;
    limit = value;
    control.setInvalid(InvalidationFlag::SIZE);
}

void resetLimit(Control& control, std::optional<double>& limit)
{
    if (!limit)
        return;
    limit.reset();
    control.setInvalid(InvalidationFlag::SIZE);
}

} // namespace

void Control::set_minWidth(double value)
{
    setLimit(*this, _explicitMinWidth, value);
}

void Control::set_minHeight(double value)
{
    setLimit(*this, _explicitMinHeight, value);
}

void Control::set_maxWidth(double value)
{
    setLimit(*this, _explicitMaxWidth, value);
}

void Control::set_maxHeight(double value)
{
    setLimit(*this, _explicitMaxHeight, value);
}

void Control::resetMinWidth()
{
    resetLimit(*this, _explicitMinWidth);
}

void Control::resetMinHeight()
{
    resetLimit(*this, _explicitMinHeight);
}

void Control::resetMaxWidth()
{
    resetLimit(*this, _explicitMaxWidth);
}

void Control::resetMaxHeight()
{
    resetLimit(*this, _explicitMaxHeight);
}

bool Control::saveMeasurements(double width, double height, double minWidth, double minHeight, double maxWidth,
                               double maxHeight)
{
    // Stored before the limits are read below, so the getters already return the new measured
    // values where no explicit limit is set.
    _measuredMinWidth = minWidth;
    _measuredMinHeight = minHeight;
    _measuredMaxWidth = maxWidth;
    _measuredMaxHeight = maxHeight;
    const double lowW = this->minWidth();
    const double lowH = this->minHeight();
    // The minimum wins over a smaller maximum. Measured 200 with limits 50 and 120 gives 120;
    // measured 40 with minimum 50 and maximum 30 gives 50.
    const double newWidth = _explicitWidth.value_or(std::max(lowW, std::min(width, std::max(lowW, this->maxWidth()))));
    const double newHeight =
        _explicitHeight.value_or(std::max(lowH, std::min(height, std::max(lowH, this->maxHeight()))));
    if (newWidth == _actualWidth && newHeight == _actualHeight)
        return false;
    // Unlike applySize(), this raises no SIZE flag: inside update() the flag would only be delayed
    // and cause another pass.
    _actualWidth = newWidth;
    _actualHeight = newHeight;
    refreshExtent();
    dispatchEvent(Event::RESIZE);
    return true;
}

void Control::set_layoutData(std::shared_ptr<LayoutData> data)
{
    if (data == _layoutData)
        return;
    if (_layoutData)
        _layoutData->removeEventListener(_layoutDataListener);
    _layoutData = std::move(data);
    _layoutDataListener = {};
    if (_layoutData) {
        // Passes a change inside the data on as the control's own event, so whoever lays the
        // control out need not listen to the data itself.
        _layoutDataListener =
            _layoutData->addEventListener(Event::CHANGE, [this](Event&) { dispatchEvent(LAYOUT_DATA_CHANGE); });
    }
    dispatchEvent(LAYOUT_DATA_CHANGE);
}

bool Control::replaceSkin(StyleValue<DisplayObject*>& slot, DisplayObject* skin, RawLayer layer)
{
    DisplayObject* old = slot.get();
    if (skin == old) {
        setStyle(slot, skin); // a write by code still claims the style
        return false;
    }
    // Equal values were dealt with above, so false here can only mean that a theme is styling a
    // slot that code has set.
    if (!setStyle(slot, skin)) {
        if (skin)
            skin->deleteLater(); // refused, but ours to dispose of
        return false;
    }
    if (old) {
        removeRawChild(old);
        // Deferred deletion keeps the old skin valid for code of its own that may still be on the
        // call stack.
        old->deleteLater();
    }
    if (skin)
        addRawChild(skin, layer);
    return true;
}

void Control::set_backgroundSkin(DisplayObject* skin)
{
    if (!replaceSkin(_backgroundSkin, skin, RawLayer::Below))
        return;
    // Read before layoutBackgroundSkin() stretches the skin: a 20 by 10 skin on a 100 by 40
    // control is remembered as 20 by 10.
    _backgroundSkinSize = skin ? QSizeF(skin->width(), skin->height()) : QSizeF(0, 0);
    if (skin)
        layoutBackgroundSkin();
}

DisplayObject* Control::clearStyle_backgroundSkin()
{
    DisplayObject* old = _backgroundSkin.get();
    // Also drops the claim made by code, so the next applyStyles() may fill the slot again; until
    // then it holds its initial null.
    clearStyle(_backgroundSkin);
    if (old && old != _backgroundSkin.get()) {
        _backgroundSkinSize = QSizeF(0, 0);
        removeRawChild(old);
        old->deleteLater();
    }
    return _backgroundSkin.get();
}

void Control::layoutBackgroundSkin()
{
    DisplayObject* skin = _backgroundSkin.get();
    if (!skin)
        return;
    skin->setPosition(0, 0);
    if (skin->width() != _actualWidth)
        skin->set_width(_actualWidth);
    if (skin->height() != _actualHeight)
        skin->set_height(_actualHeight);
}

void Control::set_variant(const QString& value)
{
    if (value == _variant)
        return;
    _variant = value;
    // A control that names its variant while building itself gets that variant's look too.
    if (_initialized || _initializing)
        applyStyles();
}

void Control::applyStyles()
{
    if (_applyingStyles)
        return;
    // While this is set, setStyle() treats each write as the theme's and leaves values set by code
    // alone. A nested call, such as from a set_variant() during styling, is dropped.
    _applyingStyles = true;
    const auto applying = qScopeGuard([this] { _applyingStyles = false; });
    Theme::applyStyles(*this);
}

DisplayObject::Hit Control::hitWholeBox(const QPointF& local)
{
    Hit hit = Sprite::hitTarget(local);
    if (hit.hit || !visible())
        return hit;
    if (QRectF(0, 0, width(), height()).contains(local))
        return {mouseEnabled() ? this : nullptr, true};
    return hit;
}

void Control::set_focusEnabled(bool value)
{
    if (value == _focusEnabled)
        return;
    _focusEnabled = value;
    setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
    setInvalid(InvalidationFlag::FOCUS);
}

void Control::dispose()
{
    if (_disposed)
        return;
    // From here on setInvalid(), initializeNow() and validateNow() return at once, so no further
    // update() starts.
    _disposed = true;
    _listening.clear();
    removeAllEventListeners();
    if (_layoutData)
        _layoutData->removeEventListener(_layoutDataListener);
    _layoutDataListener = {};
    _queuedIn = nullptr;
}

ListenerId Control::listen(EventDispatcher* target, const QString& type, Listener listener, int priority)
{
    return _listening.add(target, type, std::move(listener), priority);
}

QRectF Control::ownBounds() const
{
    QRectF bounds = Sprite::ownBounds();
    // The box counts even where nothing is drawn, so the bounds follow the actual size; both
    // places that change it call refreshExtent() before dispatching the resize.
    const QRectF own(0, 0, _actualWidth, _actualHeight);
    return unitedByArea(bounds, own);
}

QRectF Control::ownPaintBounds() const
{
    QRectF bounds = Sprite::ownPaintBounds();
    const QRectF own(0, 0, _actualWidth, _actualHeight);
    return unitedByArea(bounds, own);
}

void Control::stageLeaving()
{
    // The old stage's queue skips it; the next stage queues it afresh when it joins.
    _queuedIn = nullptr;
}

void Control::stageJoined()
{
    // The first join builds the control, and initializeNow() queues it itself; a later join queues
    // the flags raised while it was off the stage.
    if (!_initialized)
        initializeNow();
    else
        queueValidation();
}

} // namespace kit
