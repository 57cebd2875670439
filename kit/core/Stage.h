#pragma once

#include "kit/core/InputRouter.h"
#include "kit/core/ValidationQueue.h"
#include "kit/display/DisplayObjectContainer.h"

#include <QTimer>

namespace kit {

class PopUpLayer;
class Window;

// The root of a window's display list: it fills the window, paints its background colour,
// keeps the frame clock, validates invalid controls once per frame, routes pointer and
// key input to the display objects and holds the pop-up layer above all its children.
//
// The frame clock (a timer at the frame rate) runs only while something needs it: an
// "enterFrame" listener on a display object of this stage, or controls waiting for
// validation. Stage listeners hear every pointer and key event, since they all bubble here.
class Stage : public DisplayObjectContainer {
    Q_OBJECT
public:
    explicit Stage(Window* window = nullptr);
    ~Stage() override;

    int stageWidth() const { return _width; }
    int stageHeight() const { return _height; }
    // Sets the stage's size (the window does so when it resizes); dispatches "resize".
    void setStageSize(int width, int height);
    double frameRate() const { return _frameRate; }
    void set_frameRate(double framesPerSecond);
    quint32 color() const { return _color; }
    void set_color(quint32 rgb);
    // The display object that holds the keyboard focus (the one around the focused
    // widget), or null.
    DisplayObject* focus() const;
    void set_focus(DisplayObject* object);
    // Whether the focus last moved by the keyboard (Tab, Shift+Tab) rather than by a press
    // of the pointer: the focused control shows its focus ring only then. True until the
    // pointer is first pressed, so that a control given the focus at start (a pop-up's
    // pane) shows where the keys go.
    bool focusFromKeyboard() const { return _focusFromKeyboard; }
    void set_focusFromKeyboard(bool value);
    // The widgets that held the keyboard focus on this stage, the latest first (a few;
    // gone ones are skipped): where the person came from (see FocusHandOver).
    const std::vector<QPointer<QWidget>>& focusHistory() const { return _focusHistory; }
    // While a FocusHandOver is at work, Tab's move of the focus (which Qt also runs for a
    // focused widget that is disabled or hidden) is held back.
    bool handingOverFocus() const { return _handingOver > 0; }
    void beginFocusHandOver() { ++_handingOver; }
    void endFocusHandOver() { --_handingOver; }

    Window* window() const { return _window; }
    PopUpLayer* popUpLayer() const { return _popUpLayer; }
    ValidationQueue& validationQueue() { return _validation; }
    InputRouter& input() { return _input; }
    bool frameClockActive() const { return _clock.isActive(); }
    // Runs what the next frame would run (enterFrame, then validation) right now.
    void advanceFrame();
    // Validates the waiting controls at once, pass after pass until none waits (at most
    // eight passes: the rest waits for the frame clock).
    void validateNow();

    Hit hitTarget(const QPointF& local) override;

    // Called by display objects; not for application code.
    void setFrameListener(DisplayObject* object, bool listening);
    void forgetObject(DisplayObject* object);

protected:
    bool clipsChildren() const override { return true; }
    QRectF ownPaintBounds() const override;
    void paintEvent(QPaintEvent* event) override;
    // Tab and Shift+Tab follow the display list (see FocusOrder.h), within the topmost
    // modal pop-up while one is open.
    bool focusNextPrevChild(bool next) override;

private:
    void startClock();
    void onFrame();
    void onFocusChanged(QWidget* old, QWidget* now);

    Window* _window;
    // Until the pointer is pressed, whatever takes the focus takes it for the keyboard.
    bool _focusFromKeyboard = true;
    int _handingOver = 0;
    std::vector<QPointer<QWidget>> _focusHistory;
    int _width = 0;
    int _height = 0;
    double _frameRate = 60;
    quint32 _color = 0xFFFFFF;
    QTimer _clock;
    std::vector<QPointer<DisplayObject>> _frameListeners;
    ValidationQueue _validation;
    InputRouter _input;
    PopUpLayer* _popUpLayer = nullptr;
};

} // namespace kit
