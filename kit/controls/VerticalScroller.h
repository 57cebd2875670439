#pragma once

#include <QPointer>
#include <functional>

namespace kit {

class Control;
class DisplayObject;
class Event;
class LayoutGroup;
class ScrollBar;

// The vertical scrolling that ScrollContainer and Panel share: a content group moved
// within a view, a scroll bar kept in step with it, the owner's mouse wheel, and the
// keyboard focus bringing the control that takes it into view. The owner lays the
// content out and tells the scroller how far it scrolls and where the bar goes.
class VerticalScroller {
public:
    // Listens to owner (wheel, focus) and bar; content is a child of view, or of owner
    // when owner is the view. All four outlive the scroller's use (the owner holds them).
    VerticalScroller(Control& owner, DisplayObject& view, LayoutGroup& content, ScrollBar& bar);
    VerticalScroller(const VerticalScroller&) = delete;
    VerticalScroller& operator=(const VerticalScroller&) = delete;

    // The default pixels per wheel step (three steps per notch of an ordinary wheel), the
    // lists' step too, so that every view moves as far for one notch.
    static constexpr double WHEEL_STEP = 20;

    // Pixels scrolled per wheel step; asked at each step.
    std::function<double()> stepSize;
    // Called after scrollY changed.
    std::function<void()> scrolled;

    double scrollY() const { return _scrollY; }
    // Kept within 0 and maxScrollY().
    void set_scrollY(double value);
    double maxScrollY() const { return _maxScrollY; }
    // After a layout: how far the content scrolls (0: not at all, the bar hides), and the
    // bar's place and length in the owner. Keeps scrollY within the new range.
    void setRange(double maxScrollY, double barX, double barY, double barHeight);
    // Scrolls so that descendant (in the content) is wholly in view with the room of its
    // focus ring, or its top when it is taller than the view.
    void scrollToShow(const DisplayObject* descendant);
    // Whether the keys scroll: while the content is higher than the view the owner is in
    // the Tab order (with its focus ring), and Up and Down (three wheel steps), Page Up and
    // Page Down (a view less a step), Home and End scroll, pressed on the owner or on a
    // control within that left the key alone. Off by default.
    bool scrollsByKeys() const { return _keys; }
    void set_scrollsByKeys(bool value);

private:
    void place();
    void onWheel(Event& event);
    void onFocusIn(Event& event);
    void onKeyDown(Event& event);
    void keepFocusable();

    Control& _owner;
    DisplayObject& _view;
    LayoutGroup& _content;
    ScrollBar& _bar;
    double _scrollY = 0;
    double _maxScrollY = 0;
    bool _keys = false;
    // The control that took the focus: each layout shows it again where the layout put it
    // (a row added and focused at once, a row closed above it), until the person scrolls.
    QPointer<DisplayObject> _focused;
};

} // namespace kit
