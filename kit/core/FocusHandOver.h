#pragma once

#include <QPointer>

class QWidget;

namespace kit {

class DisplayObject;
class Stage;

// Where the keyboard focus goes when the control that holds it loses its place: it is
// disabled, hidden or taken off the stage while it (or something inside it) has the focus.
// Left to Qt, the focus would move to the first control of the window, or to nothing, and
// the next key typed would land there. Instead it goes, in this order, to:
//   1. the named successor (the one given here, else DisplayObject::focusSuccessor), or
//      that one's successor when it cannot take the focus, and so on;
//   2. the nearest display parent that is a Tab stop itself (a list around its cells);
//   3. the control that held the focus before it went into the leaving object, when it
//      still can (where the person came from);
//   4. the Tab stop that followed the leaving object's place;
// and to nothing when none of them can take it. A successor that is no Tab stop itself
// hands the focus to its first Tab stop. The focus keeps its kind: a focus that came from
// the keyboard shows its ring on the control that takes it over.
//
// Made on the stack around the change: Control::set_enabled, DisplayObject::set_visible
// and the display list's removal do so themselves, and a container that replaces one child
// by another (a navigator) puts one around the whole exchange so that the focus can land in
// the child that comes. While one is at work, Qt's own move of the focus is held back;
// inner ones that see the same focus leave it to the outermost.
class FocusHandOver {
public:
    // leaving may be null (nothing to do). successor overrides leaving's own.
    explicit FocusHandOver(DisplayObject* leaving, DisplayObject* successor = nullptr);
    ~FocusHandOver();
    FocusHandOver(const FocusHandOver&) = delete;
    FocusHandOver& operator=(const FocusHandOver&) = delete;

    // Whether a control that is a stop of the Tab order can take the focus now: on a
    // stage, shown and enabled up to its window, and not under another modal pop-up.
    static bool canTakeFocus(const QWidget* widget);

private:
    bool stillPlaced(const QWidget* focus) const;
    QWidget* takerFrom(DisplayObject* candidate) const;
    QWidget* successorTaker() const;
    QWidget* parentTaker() const;
    QWidget* earlierTaker() const;

    QPointer<DisplayObject> _leaving;
    QPointer<DisplayObject> _successor;
    QPointer<DisplayObject> _formerParent;
    QPointer<Stage> _stage;
    QPointer<QWidget> _nextStop;
    bool _active = false;
};

} // namespace kit
