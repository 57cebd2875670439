/*
 * Keeps one scroll offset and moves the content and the bar to match it. Wheel, keys, bar and
 * focus all end in set_scrollY(), which clamps the offset, places both and calls the scrolled
 * callback. The owner calls setRange() after its layout to supply the limit; until then the limit
 * is 0 and nothing scrolls. A remembered focused control is shown again after each layout until
 * the user scrolls by other means.
 */
#include "kit/controls/VerticalScroller.h"

#include "kit/controls/ScrollBar.h"
#include "kit/core/Control.h"
#include "kit/core/FocusRing.h"
#include "kit/events/FocusEvent.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/LayoutGroup.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace kit {

VerticalScroller::VerticalScroller(Control& owner, DisplayObject& view, LayoutGroup& content, ScrollBar& bar)
    : _owner(owner), _view(view), _content(content), _bar(bar)
{
    _bar.set_visible(false);
    _bar.addEventListener(Event::CHANGE, [this](Event&) {
        _focused = nullptr;
        set_scrollY(_bar.value());
    });
    _owner.addEventListener(MouseEvent::MOUSE_WHEEL, [this](Event& e) { onWheel(e); });
    _owner.addEventListener(FocusEvent::FOCUS_IN, [this](Event& e) { onFocusIn(e); });
    _owner.addEventListener(KeyboardEvent::KEY_DOWN, [this](Event& e) { onKeyDown(e); });
}

void VerticalScroller::set_scrollsByKeys(bool value)
{
    _keys = value;
    keepFocusable();
}

void VerticalScroller::keepFocusable()
{
    // Content that fits leaves nothing to scroll, so the owner drops out of focus. With the keys
    // off, its focus setting is left alone.
    if (_keys)
        _owner.set_focusEnabled(_maxScrollY > 0);
}

void VerticalScroller::onKeyDown(Event& event)
{
    const auto* key = event.as<KeyboardEvent>();
    // A prevented event was already used by a control within.
    if (!_keys || !key || _maxScrollY <= 0 || event.isDefaultPrevented() || key->altKey())
        return;
    const double step = 3 * (stepSize ? stepSize() : WHEEL_STEP);
    // With the default step of 20, an arrow moves 60; a view 300 high pages by 240. In a view 100
    // high the page would be 40, so it is raised to 60.
    const double page = std::max(step, _view.height() - step);
    double to = _scrollY;
    switch (key->keyCode()) {
    case Keyboard::UP: to -= step; break;
    case Keyboard::DOWN: to += step; break;
    case Keyboard::PAGE_UP: to -= page; break;
    case Keyboard::PAGE_DOWN: to += page; break;
    case Keyboard::HOME: to = 0; break;
    case Keyboard::END: to = _maxScrollY; break;
    default: return;
    }
    _focused = nullptr;
    set_scrollY(to);
    // Consumed even at the end of the range, unlike the wheel, which passes on a step that moved
    // nothing.
    event.preventDefault();
    event.stopPropagation();
}

void VerticalScroller::set_scrollY(double value)
{
    value = std::clamp(value, 0.0, _maxScrollY);
    // Also ends the round trip if the bar reports back the value place() gave it.
    if (value == _scrollY)
        return;
    _scrollY = value;
    place();
    if (scrolled)
        scrolled();
}

void VerticalScroller::setRange(double maxScrollY, double barX, double barY, double barHeight)
{
    // Content shorter than the view may give a negative range; it becomes 0 first, since
    // std::clamp needs an upper bound no lower than 0 here.
    _maxScrollY = std::max(0.0, maxScrollY);
    _scrollY = std::clamp(_scrollY, 0.0, _maxScrollY);
    const bool needed = _maxScrollY > 0;
    _bar.set_visible(needed);
    keepFocusable();
    if (needed) {
        _bar.setPosition(barX, barY);
        _bar.set_height(barHeight);
        // Set before place() hands over the value, so that the value meets the new range.
        _bar.setRange(0, _maxScrollY);
        _bar.set_page(barHeight);
        _bar.validateNow();
    }
    place();
    if (_focused) {
        const QWidget* focus = QApplication::focusWidget();
        // Shown again only while the focus is still on the control or inside it; otherwise it is
        // forgotten, and later layouts leave the offset alone.
        if (focus && (_focused == focus || _focused->isAncestorOf(focus)))
            scrollToShow(_focused);
        else
            _focused = nullptr;
    }
}

void VerticalScroller::place()
{
    // The content sits on whole pixels while the offset keeps its fraction: 10.6 puts it at -11,
    // and the bar gets 10.6.
    _content.setPosition(0, -std::round(_scrollY));
    _bar.set_value(_scrollY);
}

void VerticalScroller::onWheel(Event& event)
{
    const auto* wheel = event.as<MouseEvent>();
    if (!wheel || _maxScrollY <= 0)
        return;
    const double before = _scrollY;
    _focused = nullptr;
    // A positive delta scrolls towards the top: from 100, a delta of 3 at 20 pixels gives 40.
    set_scrollY(_scrollY - wheel->delta() * (stepSize ? stepSize() : WHEEL_STEP));
    // A scroller around this one keeps still while this one moved.
    if (_scrollY != before)
        event.stopPropagation();
}

void VerticalScroller::onFocusIn(Event& event)
{
    // The focus lands on a hosted editor; the whole control around it comes into view.
    const auto* target = dynamic_cast<const DisplayObject*>(event.target());
    // Climbs to the nearest Control. Reaching the owner means no control within took the focus,
    // and nothing scrolls.
    while (target && target != &_owner && !qobject_cast<const Control*>(target))
        target = target->parent();
    if (target && target != &_owner) {
        _focused = const_cast<DisplayObject*>(target);
        scrollToShow(target);
    }
}

void VerticalScroller::scrollToShow(const DisplayObject* descendant)
{
    if (!descendant || descendant == &_content || !_content.contains(descendant) || _maxScrollY <= 0)
        return;
    // Its own box and the ring drawn around it, not the rest of what it paints outside it
    // (a glow).
    constexpr double ring = FocusRing::OFFSET + FocusRing::THICKNESS;
    // Measured in the view at the current offset, so top and bottom are distances to add to that
    // offset. The ring lies on both sides, hence twice in the height.
    const double top = _view.globalToLocal(descendant->localToGlobal({0, 0})).y - ring;
    const double bottom = top + descendant->height() + 2 * ring;
    const double room = _view.height();
    // A top of -30 at offset 100 scrolls to 70. In a view 200 high, a bottom of 230 at offset 50
    // scrolls to 80. Something taller than the view is aligned by its top, tested first because
    // its bottom could not fit as well.
    if (top < 0 || bottom - top > room)
        set_scrollY(_scrollY + top);
    else if (bottom > room)
        set_scrollY(_scrollY + bottom - room);
}

} // namespace kit
