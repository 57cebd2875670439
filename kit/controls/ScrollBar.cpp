/*
 * Maps a value to a thumb's place on a track, and a drag of the thumb back to a value. thumbSpan()
 * holds the geometry for both directions: update() draws from it, and the mouse handlers compare
 * and scale with it. A press on the thumb adds listeners to the stage, so the drag goes on outside
 * the bar; ending the drag drops them. Range, value and page changes mark DATA invalid, while
 * hover, drag and enabled changes dispatch STATE_CHANGE.
 */
#include "kit/controls/ScrollBar.h"

#include "kit/core/ButtonState.h"
#include "kit/core/Stage.h"
#include "kit/events/MouseEvent.h"

#include <algorithm>
#include <cmath>

namespace kit {

ScrollBar::ScrollBar()
{
    addEventListener(MouseEvent::ROLL_OVER, [this](Event&) { setHover(true); });
    addEventListener(MouseEvent::ROLL_OUT, [this](Event&) { setHover(false); });
    addEventListener(MouseEvent::MOUSE_DOWN, this, &ScrollBar::onMouseDown);
}

ScrollBar::~ScrollBar() = default;

QString ScrollBar::currentState() const
{
    if (!enabled())
        return ButtonState::DISABLED;
    if (_dragging)
        return ButtonState::DOWN;
    return _hover ? ButtonState::HOVER : ButtonState::UP;
}

void ScrollBar::setRange(double minimum, double maximum)
{
    // A maximum below the minimum gives an empty range at the minimum; std::clamp needs its bounds
    // in order.
    maximum = std::max(minimum, maximum);
    if (minimum == _minimum && maximum == _maximum)
        return;
    _minimum = minimum;
    _maximum = maximum;
    // Kept within the range without "change": the owner sets the range, then the value.
    _value = std::clamp(_value, _minimum, _maximum);
    setInvalid(InvalidationFlag::DATA);
}

void ScrollBar::set_value(double value)
{
    // Clamped before the comparison, so paging on at the end of the range dispatches no "change".
    value = std::clamp(value, _minimum, _maximum);
    if (value == _value)
        return;
    _value = value;
    setInvalid(InvalidationFlag::DATA);
    dispatchEvent(Event::CHANGE);
}

void ScrollBar::set_page(double value)
{
    value = std::max(0.0, value);
    if (value == _page)
        return;
    _page = value;
    setInvalid(InvalidationFlag::DATA);
}

void ScrollBar::set_thumbSkin(DisplayObject* skin)
{
    // The size is taken here, before update() stretches the skin, so that measuring does not feed
    // on the bar's own earlier layout.
    if (replaceSkin(_thumbSkin, skin, RawLayer::Above))
        _thumbSkinSize = skin ? QSizeF(skin->width(), skin->height()) : QSizeF(0, 0);
}

void ScrollBar::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

std::pair<double, double> ScrollBar::thumbSpan() const
{
    const double track = std::max(0.0, height() - paddingTop() - paddingBottom());
    const double range = _maximum - _minimum;
    // The thumb is to the track what the page is to the whole content.
    const double whole = range + _page;
    // With a track of 100, a range of 0 to 300 and a page of 100, the whole is 400 and the thumb
    // 25 long. At value 150 it then lies 75 * 150 / 300 = 37.5 below the top padding.
    double length = whole > 0 ? track * _page / whole : track;
    // The track wins over minThumbLength: on a very short bar the thumb fills the track, and
    // travel is 0 rather than negative.
    length = std::min(track, std::max(length, minThumbLength()));
    const double travel = track - length;
    const double at = range > 0 ? travel * (_value - _minimum) / range : 0;
    return {paddingTop() + at, length};
}

double ScrollBar::thumbY() const
{
    return thumbSpan().first;
}

double ScrollBar::thumbLength() const
{
    return thumbSpan().second;
}

void ScrollBar::update()
{
    const QSizeF track = backgroundSkinSize();
    saveMeasurements(std::max(track.width(), paddingLeft() + _thumbSkinSize.width() + paddingRight()),
                     std::max(track.height(), paddingTop() + minThumbLength() + paddingBottom()));
    if (DisplayObject* thumb = _thumbSkin.get()) {
        const auto [top, length] = thumbSpan();
        // Whole pixels: a thin thumb on fractional ones looks blurred.
        thumb->setPosition(paddingLeft(), std::round(top));
        thumb->set_width(std::max(0.0, width() - paddingLeft() - paddingRight()));
        thumb->set_height(std::round(length));
        thumb->set_visible(_maximum > _minimum);
    }
    Control::update();
}

void ScrollBar::setHover(bool value)
{
    if (value == _hover)
        return;
    _hover = value;
    dispatchEvent(STATE_CHANGE);
}

void ScrollBar::setDragging(bool value)
{
    if (value == _dragging)
        return;
    _dragging = value;
    if (!value)
        _dragListeners.clear();
    dispatchEvent(STATE_CHANGE);
}

void ScrollBar::onMouseDown(MouseEvent& event)
{
    // Stopped before the checks, so a press on a disabled bar or one with nothing to scroll goes
    // no further either.
    event.stopPropagation();
    if (!enabled() || _maximum <= _minimum)
        return;
    // thumbSpan() works in local coordinates, so the pointer is brought into them first.
    const double y = globalToLocal(Point{event.stageX(), event.stageY()}).y;
    const auto [top, length] = thumbSpan();
    if (y < top) {
        set_value(_value - _page);
        return;
    }
    if (y > top + length) {
        set_value(_value + _page);
        return;
    }
    Stage* s = stage();
    if (!s)
        return;
    _dragStartValue = _value;
    _dragStartStageY = event.stageY();
    _dragListeners.add(s, MouseEvent::MOUSE_MOVE,
                       [this](Event& e) { onStageMouseMove(static_cast<MouseEvent&>(e)); });
    _dragListeners.add(s, MouseEvent::MOUSE_UP, [this](Event&) { setDragging(false); });
    setDragging(true);
}

void ScrollBar::onStageMouseMove(MouseEvent& event)
{
    const auto [top, length] = thumbSpan();
    Q_UNUSED(top);
    const double travel = height() - paddingTop() - paddingBottom() - length;
    // A thumb that fills the track has nowhere to go, and the division below would fail.
    if (travel <= 0)
        return;
    const double perPixel = (_maximum - _minimum) / travel;
    // Counted from the press, not from the last move, so clamping at an end does not shift the
    // thumb under the pointer. With a range of 300 over a travel of 75, 10 pixels change the value
    // by 40.
    set_value(_dragStartValue + (event.stageY() - _dragStartStageY) * perPixel);
}

void ScrollBar::set_enabled(bool value)
{
    if (value == enabled())
        return;
    if (!value) {
        _hover = false;
        // Ends a running drag, whose stage listeners would otherwise go on moving the value of a
        // disabled bar.
        setDragging(false);
    }
    Control::set_enabled(value);
    dispatchEvent(STATE_CHANGE);
}

void ScrollBar::dispose()
{
    // A drag may still be running, and its listeners on the stage point to this bar.
    _dragListeners.clear();
    Control::dispose();
}

} // namespace kit
