/*
 * Drives a window's display list from one timer: each tick sends the frame event to the listeners,
 * runs one validation pass, and stops the timer once neither has work left. A new frame listener,
 * or a control entering the empty validation queue, starts it again through startClock(). Focus
 * changes arrive from the application object, are recorded in the history, and then go to the
 * pop-up layer and the input router.
 */
#include "kit/core/Stage.h"

#include "kit/core/Control.h"
#include "kit/core/FocusOrder.h"
#include "kit/core/Guarded.h"
#include "kit/popups/PopUpLayer.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kit {

// The wake callback uses _clock, which is declared before _validation and therefore already exists
// when the queue is built.
Stage::Stage(Window* window) : _window(window), _validation([this] { startClock(); }), _input(*this)
{
    _clock.setTimerType(Qt::PreciseTimer);
    set_frameRate(_frameRate);
    connect(&_clock, &QTimer::timeout, this, [this] { guarded([this] { onFrame(); }); });
    joinStage(this);
    _popUpLayer = new PopUpLayer(this);
    addRawChild(_popUpLayer, RawLayer::Above);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { guarded([&] { onFocusChanged(old, now); }); });
}

Stage::~Stage()
{
    // The display list goes while the stage it refers to is still whole; focus moves
    // that deleting it causes are no longer ours to follow.
    disconnect(qApp, nullptr, this, nullptr);
    // Nor are the focus hand-overs of the objects going down with it.
    beginFocusHandOver();
    _clock.stop();
    deleteAllChildren();
    _popUpLayer = nullptr;
}

void Stage::setStageSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == _width && height == _height)
        return;
    _width = width;
    _height = height;
    applyExtent(QRectF(0, 0, width, height));
    // The layer gets the new size before the event goes out, so resize listeners run after it.
    if (_popUpLayer)
        _popUpLayer->setLayerSize(width, height);
    Event resized(Event::RESIZE);
    dispatchEvent(resized);
}

void Stage::set_frameRate(double framesPerSecond)
{
    // Written as a negation so that NaN, for which every comparison is false, is refused along
    // with zero and negative rates.
    if (!(framesPerSecond > 0))
        return;
    _frameRate = framesPerSecond;
    // Whole milliseconds: 60 frames give 16.67, rounded to 17. A rate of 5000 would round to 0, an
    // interval that fires whenever the event loop is idle, so 1 is the floor.
    _clock.setInterval(std::max(1, static_cast<int>(std::lround(1000.0 / framesPerSecond))));
}

void Stage::set_color(quint32 rgb)
{
    if (rgb == _color)
        return;
    _color = rgb;
    QWidget::update();
}

DisplayObject* Stage::focus() const
{
    // The focused widget may be a plain Qt widget hosted in a display object, so the nearest
    // display object above it decides; one on another stage gives null.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* object = qobject_cast<DisplayObject*>(w))
            return object->stage() == this ? object : nullptr;
    }
    return nullptr;
}

void Stage::set_focus(DisplayObject* object)
{
    if (object)
        object->setFocus(Qt::OtherFocusReason);
    else if (QWidget* w = QApplication::focusWidget(); w && isAncestorOf(w))
        w->clearFocus();
}

void Stage::set_focusFromKeyboard(bool value)
{
    if (value == _focusFromKeyboard)
        return;
    _focusFromKeyboard = value;
    if (auto* control = qobject_cast<Control*>(QApplication::focusWidget()); control && control->stage() == this)
        control->updateFocusRing();
}

void Stage::advanceFrame()
{
    onFrame();
}

void Stage::validateNow()
{
    // A control that invalidates itself in every update would keep this going; a few
    // passes settle any sane screen, the rest waits for the frame clock.
    for (int pass = 0; pass < 8 && !_validation.empty() && !_validation.validating(); ++pass)
        _validation.validate();
}

DisplayObject::Hit Stage::hitTarget(const QPointF& local)
{
    const Hit hit = DisplayObjectContainer::hitTarget(local);
    if (hit.target)
        return hit;
    return {this, true};
}

void Stage::setFrameListener(DisplayObject* object, bool listening)
{
    // Adding twice keeps one entry. Removing the last listener leaves the clock running; the next
    // onFrame() stops it.
    auto it = std::find(_frameListeners.begin(), _frameListeners.end(), object);
    if (listening && it == _frameListeners.end()) {
        _frameListeners.emplace_back(object);
        startClock();
    } else if (!listening && it != _frameListeners.end()) {
        _frameListeners.erase(it);
    }
}

void Stage::forgetObject(DisplayObject* object)
{
    std::erase(_frameListeners, object);
    _input.forget(object);
}

QRectF Stage::ownPaintBounds() const
{
    return QRectF(0, 0, _width, _height);
}

void Stage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgb(_color & 0xFFFFFF));
}

void Stage::startClock()
{
    if (!_clock.isActive())
        _clock.start();
}

void Stage::onFrame()
{
    if (!_frameListeners.empty()) {
        // Iterates over a copy because a listener may add or remove listeners. One added now waits
        // for the next frame; one deleted or taken off the stage meanwhile is skipped by the test
        // below.
        const std::vector<QPointer<DisplayObject>> listeners = _frameListeners;
        for (const QPointer<DisplayObject>& object : listeners) {
            if (object && object->stage() == this) {
                Event frame(Event::ENTER_FRAME);
                object->dispatchEvent(frame);
            }
        }
    }
    // Runs after the listeners so that controls they invalidate are validated in this same frame.
    _validation.validate();
    std::erase_if(_frameListeners, [](const QPointer<DisplayObject>& o) { return o.isNull(); });
    if (_frameListeners.empty() && _validation.empty())
        _clock.stop();
}

void Stage::onFocusChanged(QWidget* old, QWidget* now)
{
    if (!_popUpLayer)
        return;
    if (now && isAncestorOf(now)) {
        constexpr size_t KEPT = 8;
        // Moves the widget to the front without duplicates: with A, B, C recorded, focusing B
        // gives B, A, C.
        std::erase_if(_focusHistory, [now](const QPointer<QWidget>& w) { return w.isNull() || w == now; });
        _focusHistory.insert(_focusHistory.begin(), now);
        if (_focusHistory.size() > KEPT)
            _focusHistory.resize(KEPT);
    }
    _popUpLayer->keepFocus(now);
    _input.focusChanged(old, now);
}

bool Stage::focusNextPrevChild(bool next)
{
    // Returning true reports the move as handled, so the focus stays where it is.
    if (_handingOver > 0)
        return true;
    // Under a modal pop-up Tab goes round that pop-up's controls only: the rest of the stage
    // is blocked, and a focus sent there would only be sent back to the pop-up.
    if (DisplayObject* modal = _popUpLayer ? _popUpLayer->topModalPopUp() : nullptr) {
        moveFocus(modal, next);
        return true;
    }
    return moveFocus(this, next);
}

} // namespace kit
