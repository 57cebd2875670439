/*
 * Builds a top-level widget around one stage and keeps the two in step. Size changes made by code
 * or reported by Qt both end in syncStage(), which dispatches "resize" only when the size really
 * differs. Input is caught by an event filter on the native window handle and offered to the stage
 * before Qt hands it to any widget. Qt's close, state, activation and move events become kit
 * events, dispatched inside guarded(). The stage has to exist before resize() is called, because
 * syncStage() reads its size.
 */
#include "kit/core/Window.h"

#include "kit/core/Guarded.h"
#include "kit/core/Stage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWindow>

namespace kit {

Window::Window(const WindowAttributes& attributes) : QWidget(nullptr), _attributes(attributes)
{
    setWindowTitle(attributes.title);
    Qt::WindowFlags flags = windowFlags();
    if (attributes.borderless)
        flags |= Qt::FramelessWindowHint;
    if (attributes.alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // Set before create(), so the native window is made with these flags; changing them on a shown
    // widget would hide it.
    setWindowFlags(flags);
    _stage = new Stage(this);
    _stage->QWidget::setParent(this);
    _stage->QWidget::move(0, 0);
    _stage->QWidget::show();
    _stage->set_color(attributes.background);
    _stage->set_frameRate(attributes.frameRate);
    resize(attributes.width, attributes.height);
    // Both coordinates are needed: a lone x or y is ignored. The test is for presence, not value,
    // so x = 0 and y = 0 is a real position.
    if (attributes.x && attributes.y)
        QWidget::move(*attributes.x, *attributes.y);
    // The pointer is routed on the display list: watch input where it enters the window.
    create();
    // create() has just made the native handle, so the filter is in place before the first show.
    watchWindowHandle();
    if (attributes.hidden) {
        // The state waits for show(): a window built hidden opens as its attributes ask.
        Qt::WindowStates state = Qt::WindowNoState;
        // If several are set the first match wins: full screen, then maximised, then minimised.
        // The path for a shown window below keeps the same order.
        if (attributes.fullscreen)
            state = Qt::WindowFullScreen;
        else if (attributes.maximized)
            state = Qt::WindowMaximized;
        else if (attributes.minimized)
            state = Qt::WindowMinimized;
        setWindowState(state);
        return;
    }
    if (attributes.fullscreen)
        showFullScreen();
    else if (attributes.maximized)
        showMaximized();
    else if (attributes.minimized)
        showMinimized();
    else
        show();
}

Window::~Window()
{
    // The filter goes first, so that no input reaches a deleted stage. The QPointer is already
    // null if Qt destroyed the handle earlier.
    if (_watched)
        _watched->removeEventFilter(this);
    // Deleting a child widget also takes it off its parent's list, so ~QWidget does not delete it
    // again.
    delete _stage;
}

void Window::watchWindowHandle()
{
    QWindow* handle = windowHandle();
    if (handle == _watched)
        return;
    if (_watched)
        _watched->removeEventFilter(this);
    _watched = handle;
    if (handle)
        handle->installEventFilter(this);
}

void Window::set_title(const QString& title)
{
    setWindowTitle(title);
}

void Window::resize(int width, int height)
{
    // A fixed size sets minimum and maximum together, so a later call can still change it;
    // QWidget::resize() alone would be held to the old limits.
    if (_attributes.resizable)
        QWidget::resize(width, height);
    else
        setFixedSize(width, height);
    syncStage(); // a hidden window gets no resize event until it is shown
}

void Window::setMinSize(int width, int height)
{
    // Qt resizes a window smaller than its new minimum, which drops a full-screen or
    // maximised state; the window keeps it.
    const Qt::WindowStates state = windowState();
    setMinimumSize(width, height);
    if ((state & (Qt::WindowFullScreen | Qt::WindowMaximized)) && windowState() != state)
        setWindowState(state);
    syncStage();
}

// Safe to call twice for one change: if resize() and a resize event both arrive here, the second
// finds the sizes equal and dispatches nothing. Listeners run last, when widget and stage already
// have the new size.
void Window::syncStage()
{
    if (_stage->stageWidth() == QWidget::width() && _stage->stageHeight() == QWidget::height())
        return;
    _stage->QWidget::setGeometry(0, 0, QWidget::width(), QWidget::height());
    _stage->setStageSize(QWidget::width(), QWidget::height());
    dispatchEvent(Event::RESIZE);
}

void Window::set_fullscreen(bool value)
{
    if (value == isFullScreen())
        return;
    // Only the full-screen bit changes, so a maximised window is maximised again after leaving
    // full screen.
    setWindowState(value ? (windowState() | Qt::WindowFullScreen) : (windowState() & ~Qt::WindowFullScreen));
}

void Window::set_minimized(bool value)
{
    if (value == isMinimized())
        return;
    setWindowState(value ? (windowState() | Qt::WindowMinimized) : (windowState() & ~Qt::WindowMinimized));
}

double Window::frameRate() const
{
    return _stage->frameRate();
}

void Window::set_frameRate(double framesPerSecond)
{
    _stage->set_frameRate(framesPerSecond);
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != _watched || !_stage)
        return QWidget::eventFilter(watched, event);
    // An open Qt pop-up (a context menu) gets the pointer as Qt hands it out.
    if (QApplication::activePopupWidget())
        return false;
    // Starts false, so if guarded() returns without handle() having finished, Qt still delivers
    // the event.
    bool consumed = false;
    guarded([&] { consumed = _stage->input().handle(event, this); });
    return consumed;
}

void Window::closeEvent(QCloseEvent* event)
{
    Event request(Event::CLOSE, false, true);
    guarded([&] { dispatchEvent(request); });
    // The answer is read as soon as dispatch returns; a listener that prevents the close later has
    // no effect.
    if (request.isDefaultPrevented()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

void Window::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    guarded([&] {
        if (event->type() == QEvent::WindowStateChange) {
            // State changes also arrive for maximising and full screen. Comparing with the
            // previous value picks out the edges: normal to maximised dispatches nothing, then
            // minimising gives MINIMIZE and coming back gives RESTORE.
            const bool minimizedNow = isMinimized();
            if (minimizedNow && !_wasMinimized)
                dispatchEvent(MINIMIZE);
            else if (!minimizedNow && _wasMinimized)
                dispatchEvent(RESTORE);
            _wasMinimized = minimizedNow;
        } else if (event->type() == QEvent::ActivationChange) {
            dispatchEvent(isActiveWindow() ? Event::ACTIVATE : Event::DEACTIVATE);
        }
    });
}

void Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    guarded([&] { syncStage(); });
}

void Window::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    guarded([&] { dispatchEvent(MOVE); });
}

} // namespace kit
