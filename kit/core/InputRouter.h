#pragma once

#include "kit/events/MouseEvent.h"

#include <QPointF>
#include <QPointer>
#include <QTimer>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace kit {

class DisplayObject;
class Stage;

// Turns the window's pointer and key input into the kit's events. Pointer input is hit
// tested on the display list (not by Qt's widget rectangles), so containers let it through
// where they draw nothing; the kit event goes to the hit object and bubbles to the stage,
// and the Qt event is handed on to the widget under the pointer (a hosted text field, or
// the display object itself) so focus, tool tips and text editing keep working. While a
// button is held, Qt events keep going to the widget that was pressed.
//
// Key input: "keyDown"/"keyUp" go to the display object that holds the focus (the stage
// when none does) before Qt delivers the key to the focused widget.
class InputRouter {
public:
    explicit InputRouter(Stage& stage);

    // Handles an event that reached the window; true when it was consumed.
    bool handle(QEvent* event, QWidget* window);
    // The object a pointer at this stage position would hit (the stage when nothing else).
    DisplayObject* targetAt(const QPointF& stagePosition) const;
    DisplayObject* hoverTarget() const { return _hover; }
    void focusChanged(QWidget* old, QWidget* now);
    void forget(DisplayObject* object);

private:
    void press(QMouseEvent* event, QWidget* window);
    void move(QMouseEvent* event, QWidget* window);
    void release(QMouseEvent* event, QWidget* window);
    void wheel(QWheelEvent* event, QWidget* window);
    // True when a listener prevented the default: the key goes no further.
    bool key(QKeyEvent* event);
    void updateHover(DisplayObject* target, const QPointF& stagePosition, MouseEvent::Modifiers modifiers);
    void updateCursor(DisplayObject* target, QWidget* receiver, QWidget* window);
    void dispatchMouse(DisplayObject* target, const QString& type, const QPointF& stagePosition,
                       MouseEvent::Modifiers modifiers, bool buttonDown, int delta = 0,
                       DisplayObject* related = nullptr);
    QWidget* receiverAt(DisplayObject* target, const QPointF& windowPosition, QWidget* window) const;
    void forward(QWidget* receiver, QMouseEvent* event, QWidget* window);
    QPointF toStage(const QPointF& windowPosition, QWidget* window) const;
    void giveFocus(QWidget* receiver);
    void armToolTip(QWidget* receiver, const QPointF& windowPosition, QWidget* window);
    void showToolTip();

    Stage& _stage;
    QPointer<DisplayObject> _hover;
    QPointer<DisplayObject> _pressTarget;
    QPointer<QWidget> _pressReceiver;
    int _cursorShape = -1;
    QTimer _toolTipTimer;
    QPointer<QWidget> _toolTipReceiver;
    QPoint _toolTipLocal;
    QPoint _toolTipGlobal;
};

} // namespace kit
