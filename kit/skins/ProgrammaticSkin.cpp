/*
 * Gives skins their size, finds the context and control they follow, and redraws when either
 * matters. A size setter goes through sizeChanged(), which redraws and reports the new content. A
 * change of parent or explicit context goes through attachContext(), which renews the listeners,
 * tells the subclass and redraws. The context and control are looked up afresh at each query,
 * while the listeners stay on the objects found last, so attachContext() has to run whenever the
 * lookup could give another result.
 */
#include "kit/skins/ProgrammaticSkin.h"

#include "kit/core/Control.h"
#include "kit/core/IStateContext.h"
#include "kit/core/IToggle.h"
#include "kit/display/RectArea.h"

#include <QEvent>
#include <QScopeGuard>
#include <algorithm>

namespace kit {

ProgrammaticSkin::ProgrammaticSkin() = default;

ProgrammaticSkin::~ProgrammaticSkin()
{
    // The listeners capture this, so they go first, while the members still exist.
    _contextListeners.clear();
}

double ProgrammaticSkin::width() const
{
    if (_explicitWidth)
        return *_explicitWidth;
    // An explicit width ignores both limits. For a measured one the minimum beats the maximum:
    // measured 80 with minimum 50 and maximum 30 gives max(50, min(80, 50)) = 50.
    return std::max(_minWidth, std::min(measuredSize().width(), std::max(_minWidth, _maxWidth)));
}

double ProgrammaticSkin::height() const
{
    if (_explicitHeight)
        return *_explicitHeight;
    return std::max(_minHeight, std::min(measuredSize().height(), std::max(_minHeight, _maxHeight)));
}

void ProgrammaticSkin::set_width(double value)
{
    // An unset width equals no value, so the first call goes through even if it names the measured
    // width.
    if (_explicitWidth == value)
        return;
    _explicitWidth = value;
    sizeChanged();
}

void ProgrammaticSkin::set_height(double value)
{
    if (_explicitHeight == value)
        return;
    _explicitHeight = value;
    sizeChanged();
}

void ProgrammaticSkin::setSize(double width, double height)
{
    // Sets both dimensions with a single redraw, where set_width() and set_height() would cause
    // two.
    if (_explicitWidth == width && _explicitHeight == height)
        return;
    _explicitWidth = width;
    _explicitHeight = height;
    sizeChanged();
}

void ProgrammaticSkin::resetWidth()
{
    if (!_explicitWidth)
        return;
    _explicitWidth.reset();
    sizeChanged();
}

void ProgrammaticSkin::resetHeight()
{
    if (!_explicitHeight)
        return;
    _explicitHeight.reset();
    sizeChanged();
}

void ProgrammaticSkin::set_minWidth(double value)
{
    if (value == _minWidth)
        return;
    _minWidth = value;
    sizeChanged();
}

void ProgrammaticSkin::set_minHeight(double value)
{
    if (value == _minHeight)
        return;
    _minHeight = value;
    sizeChanged();
}

void ProgrammaticSkin::set_maxWidth(double value)
{
    if (value == _maxWidth)
        return;
    _maxWidth = value;
    sizeChanged();
}

void ProgrammaticSkin::set_maxHeight(double value)
{
    if (value == _maxHeight)
        return;
    _maxHeight = value;
    sizeChanged();
}

void ProgrammaticSkin::sizeChanged()
{
    redraw();
    contentChanged();
}

IStateContext* ProgrammaticSkin::stateContext() const
{
    return resolveContext();
}

void ProgrammaticSkin::set_stateContext(IStateContext* context)
{
    _explicitContext = context;
    auto* object = dynamic_cast<QObject*>(context);
    // Remembered now, because a null QPointer alone could later mean either a deleted QObject or a
    // context that was not a QObject at all.
    _explicitContextIsQObject = object != nullptr;
    _explicitContextObject = object;
    attachContext();
}

IStateContext* ProgrammaticSkin::resolveContext() const
{
    // Once an explicit QObject context is deleted, the answer is null and the stored pointer is
    // not used. The parent's context is not taken up until set_stateContext(nullptr) is called.
    if (_explicitContext)
        return _explicitContextIsQObject && !_explicitContextObject ? nullptr : _explicitContext;
    DisplayObject* p = parent();
    if (auto* context = dynamic_cast<IStateContext*>(p))
        return context;
    // Asks the enclosing skin for its context, so an explicit context set there also holds for the
    // skins inside it.
    if (auto* skin = dynamic_cast<ProgrammaticSkin*>(p))
        return skin->resolveContext();
    return nullptr;
}

// Prefers the context if it is itself a Control, otherwise climbs through enclosing skins to one.
// The context and the control can therefore be different objects.
Control* ProgrammaticSkin::resolveControl() const
{
    if (auto* control = dynamic_cast<Control*>(resolveContext()))
        return control;
    DisplayObject* p = parent();
    if (auto* control = dynamic_cast<Control*>(p))
        return control;
    if (auto* skin = dynamic_cast<ProgrammaticSkin*>(p))
        return skin->resolveControl();
    return nullptr;
}

void ProgrammaticSkin::attachContext()
{
    // Dropped first, so attaching again neither doubles the redraws nor leaves the skin listening
    // to its former context.
    _contextListeners.clear();
    IStateContext* context = resolveContext();
    auto refresh = [this](Event&) { redraw(); };
    if (auto* dispatcher = dynamic_cast<EventDispatcher*>(context)) {
        _contextListeners.add(dispatcher, IStateContext::STATE_CHANGE, refresh);
        if (dynamic_cast<IToggle*>(context))
            _contextListeners.add(dispatcher, Event::CHANGE, refresh);
    }
    // Listened to separately, since enabling and disabling are events of the control, which need
    // not be the context.
    if (Control* control = resolveControl()) {
        _contextListeners.add(control, Control::ENABLE, refresh);
        _contextListeners.add(control, Control::DISABLE, refresh);
    }
    // Called before redraw(), so a nested skin already follows the new context when this one
    // draws.
    contextChanged();
    redraw();
}

QString ProgrammaticSkin::currentState() const
{
    const IStateContext* context = resolveContext();
    return context ? context->currentState() : QString();
}

bool ProgrammaticSkin::contextEnabled() const
{
    const Control* control = resolveControl();
    return !control || control->enabled();
}

bool ProgrammaticSkin::contextSelected() const
{
    const auto* toggle = dynamic_cast<const IToggle*>(resolveContext());
    return toggle && toggle->selected();
}

void ProgrammaticSkin::redraw()
{
    // A redraw asked for while draw() is running is dropped, not queued, which stops recursion.
    // Settings that draw() has already read are not picked up by such a call.
    if (_drawing)
        return;
    _drawing = true;
    // Resets the flag however draw() ends; left set, it would block every later redraw.
    const auto reset = qScopeGuard([this] { _drawing = false; });
    draw();
}

// Reports a hit with no target for the skin's whole width by height, drawn on or not, and also for
// drawn content outside it. An invisible skin is not hit.
DisplayObject::Hit ProgrammaticSkin::hitTarget(const QPointF& local)
{
    if (!visible())
        return {};
    const bool inside = QRectF(0, 0, width(), height()).contains(local);
    if (inside || Sprite::hitTarget(local).hit)
        return {nullptr, true};
    return {};
}

// Includes the skin's full size even where nothing is drawn; ownPaintBounds() does the same.
QRectF ProgrammaticSkin::ownBounds() const
{
    const QRectF drawn = Sprite::ownBounds();
    const QRectF own(0, 0, width(), height());
    return unitedByArea(drawn, own);
}

QRectF ProgrammaticSkin::ownPaintBounds() const
{
    const QRectF drawn = Sprite::ownPaintBounds();
    const QRectF own(0, 0, width(), height());
    return unitedByArea(drawn, own);
}

bool ProgrammaticSkin::event(QEvent* event)
{
    // A new parent can bring another context or control, so the listeners are renewed before the
    // base class handles the event.
    if (event->type() == QEvent::ParentChange && !_explicitContext)
        attachContext();
    return Sprite::event(event);
}

} // namespace kit
