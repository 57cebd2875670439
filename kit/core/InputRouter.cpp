/*
 * Turns a window's Qt events into the kit's mouse, keyboard and focus events, and hands mouse
 * events on to Qt widgets. A pointer event is mapped to the stage, where the router finds the
 * display object that hears the kit event and the widget that takes the Qt event; the kit event
 * goes out first. Press target and press receiver are kept from press to release, for the click
 * test and the grab. Listeners may delete or move objects during a dispatch, so pointers are held
 * in QPointers and tested again afterwards.
 */
#include "kit/core/InputRouter.h"

#include "kit/core/Stage.h"
#include "kit/display/Sprite.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/Keyboard.h"
#include "kit/events/FocusEvent.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

namespace kit {
namespace {

// The result is filled by position: control, alt, shift. Other modifiers are dropped.
MouseEvent::Modifiers modifiersOf(Qt::KeyboardModifiers m)
{
    return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ShiftModifier)};
}

// The display object a Qt widget belongs to: itself, or the nearest display object above it.
DisplayObject* owningObject(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* object = qobject_cast<DisplayObject*>(w))
            return object;
    }
    // A null widget also ends here, so focusChanged can pass on a side that has no focus widget.
    return nullptr;
}

bool containsOrIs(DisplayObject* outer, DisplayObject* inner)
{
    if (!outer || !inner)
        return false;
    if (outer == inner)
        return true;
    auto* container = qobject_cast<DisplayObjectContainer*>(outer);
    return container && container->contains(inner);
}

} // namespace

// The stage is held by reference and is also the context of the timer's connection, so it must
// outlive the router.
InputRouter::InputRouter(Stage& stage) : _stage(stage)
{
    _toolTipTimer.setSingleShot(true);
    _toolTipTimer.setInterval(700);
    QObject::connect(&_toolTipTimer, &QTimer::timeout, &_stage, [this] { showToolTip(); });
}

// True reports the event as handled, which mouse and wheel events are whatever the listeners did.
// A key event counts as handled only when a listener prevented its default. The second press of a
// double click goes through press too, so it also gives a MOUSE_DOWN.
bool InputRouter::handle(QEvent* event, QWidget* window)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        press(static_cast<QMouseEvent*>(event), window);
        return true;
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent*>(event), window);
        return true;
    case QEvent::MouseButtonRelease:
        release(static_cast<QMouseEvent*>(event), window);
        return true;
    case QEvent::Wheel:
        wheel(static_cast<QWheelEvent*>(event), window);
        return true;
    case QEvent::Leave:
        _toolTipTimer.stop();
        // With no new target, the old one gets its out events, with (0, 0) as the stage position.
        updateHover(nullptr, {}, {});
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return key(static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

// Falls back to the stage when nothing is hit, so the result is not null. Callers test their
// QPointer to it because a listener may delete the object later.
DisplayObject* InputRouter::targetAt(const QPointF& stagePosition) const
{
    DisplayObject* target = _stage.hitTarget(stagePosition).target;
    // Disabled controls take no input; their first enabled ancestor hears it instead.
    while (target && target != &_stage && !target->isEnabled())
        target = target->parent();
    return target ? target : &_stage;
}

// Qt's mapFrom needs window to be a parent of the stage.
QPointF InputRouter::toStage(const QPointF& windowPosition, QWidget* window) const
{
    return _stage.mapFrom(window, windowPosition);
}

QWidget* InputRouter::receiverAt(DisplayObject* target, const QPointF& windowPosition, QWidget* window) const
{
    if (!target)
        return nullptr;
    // A hosted Qt widget (no display object) under the pointer takes the Qt event.
    QWidget* widget = target->childAt(target->mapFrom(window, windowPosition).toPoint());
    if (!widget)
        return target;
    // A display object between the widget and target means the widget belongs to that object. When
    // targetAt has climbed out of a disabled control, this keeps the event from the editor hosted
    // in it.
    for (QWidget* w = widget; w && w != target; w = w->parentWidget()) {
        if (qobject_cast<DisplayObject*>(w))
            return target;
    }
    return widget;
}

void InputRouter::press(QMouseEvent* event, QWidget* window)
{
    _toolTipTimer.stop();
    QToolTip::hideText();
    const QPointF stagePosition = toStage(event->position(), window);
    QPointer<DisplayObject> target = targetAt(stagePosition);
    QPointer<QWidget> receiver = receiverAt(target, event->position(), window);
    const auto modifiers = modifiersOf(event->modifiers());
    // The hover comes first, so an object that appeared under a resting pointer gets its over
    // events before MOUSE_DOWN.
    updateHover(target, stagePosition, modifiers);
    _pressTarget = target;
    _pressReceiver = receiver;
    if (target)
        dispatchMouse(target, MouseEvent::MOUSE_DOWN, stagePosition, modifiers, true);
    // A press gives the focus without the ring that a Tab shows.
    _stage.set_focusFromKeyboard(false);
    if (!receiver)
        return;
    // The keyboard flag is already cleared here, so focus listeners that ask the stage see a focus
    // given by the pointer. They may delete the receiver, hence the new test below.
    giveFocus(receiver);
    if (receiver)
        forward(receiver, event, window);
    // The forwarded press may have taken the receiver off the window, and mapFrom needs the window
    // above it. The type test keeps a double click from asking for a second menu.
    if (receiver && window->isAncestorOf(receiver) && event->button() == Qt::RightButton &&
        event->type() == QEvent::MouseButtonPress) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, receiver->mapFrom(window, event->position()).toPoint(),
                               event->globalPosition().toPoint(), event->modifiers());
        QApplication::sendEvent(receiver, &menu);
    }
}

void InputRouter::move(QMouseEvent* event, QWidget* window)
{
    const QPointF stagePosition = toStage(event->position(), window);
    QPointer<DisplayObject> target = targetAt(stagePosition);
    QPointer<QWidget> receiver = receiverAt(target, event->position(), window);
    const auto modifiers = modifiersOf(event->modifiers());
    updateHover(target, stagePosition, modifiers);
    if (target)
        dispatchMouse(target, MouseEvent::MOUSE_MOVE, stagePosition, modifiers, event->buttons() != Qt::NoButton);
    // While a button is held, the pressed widget keeps getting Qt's moves even when the pointer
    // has left it, as dragging a selection needs. MOUSE_MOVE still goes to the object under the
    // pointer.
    const bool grabbed = _pressReceiver && event->buttons() != Qt::NoButton;
    if (QWidget* to = grabbed ? _pressReceiver.data() : receiver.data())
        forward(to, event, window);
    if (target)
        updateCursor(target, receiver, window);
    if (event->buttons() == Qt::NoButton)
        armToolTip(receiver, event->position(), window);
}

void InputRouter::release(QMouseEvent* event, QWidget* window)
{
    const QPointF stagePosition = toStage(event->position(), window);
    QPointer<DisplayObject> target = targetAt(stagePosition);
    QPointer<QWidget> receiver = receiverAt(target, event->position(), window);
    const auto modifiers = modifiersOf(event->modifiers());
    // On a release, buttons() no longer includes the button let go: right up while left stays down
    // gives true.
    const bool buttonsLeft = event->buttons() != Qt::NoButton;
    if (target)
        dispatchMouse(target, MouseEvent::MOUSE_UP, stagePosition, modifiers, buttonsLeft);
    // Press on A and release on B gives MOUSE_UP on B and no CLICK. A target dropped by forget,
    // even from a MOUSE_UP listener, gets no CLICK either.
    if (target && target == _pressTarget)
        dispatchMouse(target, MouseEvent::CLICK, stagePosition, modifiers, buttonsLeft);
    if (QWidget* to = _pressReceiver ? _pressReceiver.data() : receiver.data())
        forward(to, event, window);
    // The grab lasts until the last button is up.
    if (!buttonsLeft) {
        _pressTarget = nullptr;
        _pressReceiver = nullptr;
    }
}

// MOUSE_WHEEL carries the vertical angle only, in whole steps: 120 gives 3, -120 gives -3, and 100
// gives 2.
void InputRouter::wheel(QWheelEvent* event, QWidget* window)
{
    const QPointF stagePosition = toStage(event->position(), window);
    QPointer<DisplayObject> target = targetAt(stagePosition);
    QPointer<QWidget> receiver = receiverAt(target, event->position(), window);
    // 120 units per notch; three steps per notch.
    const int delta = event->angleDelta().y() / 40;
    if (target)
        dispatchMouse(target, MouseEvent::MOUSE_WHEEL, stagePosition, modifiersOf(event->modifiers()),
                      event->buttons() != Qt::NoButton, delta);
    // Only a hosted widget needs the Qt event as well; a display object has already heard
    // MOUSE_WHEEL.
    if (receiver && receiver != target.data() && window->isAncestorOf(receiver)) {
        QWheelEvent copy(receiver->mapFrom(window, event->position()), event->globalPosition(), event->pixelDelta(),
                         event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                         event->inverted(), event->source(), event->pointingDevice());
        QApplication::sendEvent(receiver, &copy);
    }
}

// Without a focused display object, the stage itself hears the key.
bool InputRouter::key(QKeyEvent* event)
{
    DisplayObject* target = _stage.focus();
    if (!target)
        target = &_stage;
    const QString text = event->text();
    // The first UTF-16 unit of the text: "a" gives 97, and a key without text gives 0.
    const int charCode = text.isEmpty() ? 0 : text.at(0).unicode();
    const Qt::KeyboardModifiers m = event->modifiers();
    KeyboardEvent keyEvent(event->type() == QEvent::KeyPress ? KeyboardEvent::KEY_DOWN : KeyboardEvent::KEY_UP,
                           Keyboard::keyCodeFromQt(event->key(), m), charCode, m.testFlag(Qt::ControlModifier),
                           m.testFlag(Qt::AltModifier), m.testFlag(Qt::ShiftModifier));
    target->dispatchEvent(keyEvent);
    return keyEvent.isDefaultPrevented();
}

void InputRouter::focusChanged(QWidget* old, QWidget* now)
{
    QPointer<DisplayObject> from = owningObject(old);
    QPointer<DisplayObject> to = owningObject(now);
    // An object on another stage counts as no object, so this stage reports the focus as coming
    // from or going to nowhere.
    if (from && from->stage() != &_stage)
        from = nullptr;
    if (to && to->stage() != &_stage)
        to = nullptr;
    // A move within one display object, such as from a text field to its own editor, is no change
    // for the kit.
    if (from == to)
        return;
    if (from) {
        FocusEvent out(FocusEvent::FOCUS_OUT, to);
        from->dispatchEvent(out);
    }
    // A FOCUS_OUT listener may have deleted the object that gains the focus.
    if (to) {
        FocusEvent in(FocusEvent::FOCUS_IN, from);
        to->dispatchEvent(in);
    }
}

// Drops the object without sending it out events, and a release over it no longer makes a click.
void InputRouter::forget(DisplayObject* object)
{
    if (_hover == object)
        _hover = nullptr;
    if (_pressTarget == object)
        _pressTarget = nullptr;
}

// Moving from A to B, both inside P, gives MOUSE_OUT and ROLL_OUT on A, then MOUSE_OVER and
// ROLL_OVER on B. P contains both and gets no roll event of its own.
void InputRouter::updateHover(DisplayObject* target, const QPointF& stagePosition, MouseEvent::Modifiers modifiers)
{
    if (target == _hover)
        return;
    QPointer<DisplayObject> old = _hover;
    QPointer<DisplayObject> now = target;
    // Set before any dispatch, so a listener that leads back here compares with the new target.
    _hover = target;
    if (old) {
        dispatchMouse(old, MouseEvent::MOUSE_OUT, stagePosition, modifiers, false, 0, now);
        // rollOut on every object the pointer left, innermost first.
        std::vector<QPointer<DisplayObject>> left;
        // The chain is collected before the first ROLL_OUT, because a listener may change the
        // parents that the loop climbs. With no new target, every ancestor counts as left.
        for (DisplayObject* o = old; o; o = o->parent()) {
            if (!containsOrIs(o, now))
                left.emplace_back(o);
        }
        for (const auto& o : left) {
            if (o)
                dispatchMouse(o, MouseEvent::ROLL_OUT, stagePosition, modifiers, false, 0, now);
        }
    }
    if (now) {
        dispatchMouse(now, MouseEvent::MOUSE_OVER, stagePosition, modifiers, false, 0, old);
        // rollOver on every object the pointer entered, outermost first.
        std::vector<QPointer<DisplayObject>> entered;
        for (DisplayObject* o = now; o; o = o->parent()) {
            if (!containsOrIs(o, old))
                entered.emplace_back(o);
        }
        for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
            if (*it)
                dispatchMouse(*it, MouseEvent::ROLL_OVER, stagePosition, modifiers, false, 0, old);
        }
    }
}

// The nearest sprite with a pointerShape wins; failing that, a hosted widget's own cursor, then
// the hand, then the arrow.
void InputRouter::updateCursor(DisplayObject* target, QWidget* receiver, QWidget* window)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (receiver && receiver != target)
        shape = receiver->cursor().shape();
    else if (auto* sprite = qobject_cast<Sprite*>(target); sprite && sprite->showsHandCursor())
        shape = Qt::PointingHandCursor;
    // A sprite that asks for a shape decides for everything inside it.
    for (DisplayObject* o = target; o; o = o->parent()) {
        if (auto* sprite = qobject_cast<Sprite*>(o); sprite && sprite->pointerShape()) {
            shape = *sprite->pointerShape();
            break;
        }
    }
    // Skips the call to the window on the many moves that keep the same shape.
    if (shape == _cursorShape)
        return;
    _cursorShape = shape;
    if (QWindow* handle = window->windowHandle())
        handle->setCursor(shape);
}

void InputRouter::dispatchMouse(DisplayObject* target, const QString& type, const QPointF& stagePosition,
                                MouseEvent::Modifiers modifiers, bool buttonDown, int delta, DisplayObject* related)
{
    const Point local = target->globalToLocal({stagePosition.x(), stagePosition.y()});
    // updateHover sends roll events to each object in the chain itself; if they bubbled, a parent
    // would hear its children's as well.
    const bool bubbles = type != MouseEvent::ROLL_OVER && type != MouseEvent::ROLL_OUT;
    MouseEvent event(type, bubbles, stagePosition.x(), stagePosition.y(), local.x, local.y, buttonDown, delta,
                     modifiers, related);
    target->dispatchEvent(event);
}

void InputRouter::forward(QWidget* receiver, QMouseEvent* event, QWidget* window)
{
    // A listener may have taken the widget off the window meanwhile.
    if (!window->isAncestorOf(receiver))
        return;
    // The copy carries the position in the receiver's own coordinates; scene and global positions
    // stay as they were.
    QMouseEvent copy(event->type(), receiver->mapFrom(window, event->position()), event->scenePosition(),
                     event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                     event->pointingDevice());
    QApplication::sendEvent(receiver, &copy);
}

// Climbs from the receiver to the nearest enabled widget that accepts click focus. If there is
// none up to the stage or the window, the focus stays where it is.
void InputRouter::giveFocus(QWidget* receiver)
{
    for (QWidget* w = receiver; w; w = w->parentWidget()) {
        // StrongFocus includes the ClickFocus bit and passes; TabFocus alone does not.
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow() || w == &_stage)
            return;
    }
}

// Positions are stored now because no mouse event is at hand when the timer fires.
void InputRouter::armToolTip(QWidget* receiver, const QPointF& windowPosition, QWidget* window)
{
    if (!receiver || !window->isAncestorOf(receiver)) {
        _toolTipTimer.stop();
        return;
    }
    _toolTipReceiver = receiver;
    _toolTipLocal = receiver->mapFrom(window, windowPosition).toPoint();
    _toolTipGlobal = window->mapToGlobal(windowPosition).toPoint();
    // Starting a running timer begins its 700 ms again, so the tip waits until the pointer rests.
    _toolTipTimer.start();
}

void InputRouter::showToolTip()
{
    if (!_toolTipReceiver)
        return;
    // Qt hands a tool-tip request up the parents until one has a tip to show.
    QHelpEvent help(QEvent::ToolTip, _toolTipLocal, _toolTipGlobal);
    QApplication::sendEvent(_toolTipReceiver, &help);
}

} // namespace kit
