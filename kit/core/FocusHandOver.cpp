#include "kit/core/FocusHandOver.h"

#include "kit/core/FocusOrder.h"
#include "kit/core/Stage.h"
#include "kit/display/DisplayObject.h"
#include "kit/popups/PopUpLayer.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace kit {

namespace {

// Chains of successors that name each other end here.
constexpr int SUCCESSOR_CHAIN_LIMIT = 8;

bool within(const QWidget* outer, const QWidget* widget)
{
    return outer && widget && (outer == widget || outer->isAncestorOf(widget));
}

Stage* stageOfWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* object = qobject_cast<const DisplayObject*>(w))
            return object->stage();
    }
    return nullptr;
}

// Where Tab goes round now: the topmost modal pop-up, else the whole stage.
DisplayObject* tabRoot(Stage& stage)
{
    DisplayObject* modal = stage.popUpLayer() ? stage.popUpLayer()->topModalPopUp() : nullptr;
    return modal ? modal : &stage;
}

} // namespace

FocusHandOver::FocusHandOver(DisplayObject* leaving, DisplayObject* successor)
{
    if (!leaving)
        return;
    Stage* stage = leaving->stage();
    QWidget* focus = QApplication::focusWidget();
    if (!stage || stage->handingOverFocus() || !within(leaving, focus))
        return;
    _active = true;
    _leaving = leaving;
    // Asked now, while the leaving object still stands where it stood.
    _successor = successor ? successor : leaving->focusSuccessor();
    _formerParent = leaving->parent();
    _stage = stage;
    // The stop that follows the leaving object, taken while it still stands in the order.
    const std::vector<QWidget*> order = focusOrder(tabRoot(*stage));
    const auto last = std::find_if(order.rbegin(), order.rend(), [&](QWidget* w) { return within(leaving, w); });
    if (last != order.rend()) {
        const auto after = std::find_if(last.base(), order.end(), [&](QWidget* w) { return !within(leaving, w); });
        if (after != order.end())
            _nextStop = *after;
    }
    stage->beginFocusHandOver();
}

FocusHandOver::~FocusHandOver()
{
    if (!_active || !_stage)
        return;
    _stage->endFocusHandOver();
    if (stillPlaced(QApplication::focusWidget()))
        return;
    QWidget* taker = successorTaker();
    if (!taker)
        taker = parentTaker();
    if (!taker)
        taker = earlierTaker();
    if (!taker && canTakeFocus(_nextStop))
        taker = _nextStop;
    if (taker) {
        taker->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focus = QApplication::focusWidget(); focus && _stage->isAncestorOf(focus)) {
        focus->clearFocus();
    }
}

bool FocusHandOver::canTakeFocus(const QWidget* widget)
{
    if (!widget)
        return false;
    const QWidget* taker = widget->focusProxy() ? widget->focusProxy() : widget;
    if (!(taker->focusPolicy() & Qt::TabFocus) || !taker->isEnabled() || !taker->isVisibleTo(taker->window()))
        return false;
    Stage* stage = stageOfWidget(taker);
    if (!stage || !stage->isAncestorOf(taker))
        return false;
    const DisplayObject* root = tabRoot(*stage);
    return root == stage || within(root, taker);
}

bool FocusHandOver::stillPlaced(const QWidget* focus) const
{
    // Qt's own move is held back while the change runs: a focus still standing (one the
    // change itself put elsewhere on purpose) is left where it is.
    return focus && _stage->isAncestorOf(focus) && !within(_leaving, focus) && focus->isEnabled() &&
           focus->isVisibleTo(focus->window());
}

QWidget* FocusHandOver::takerFrom(DisplayObject* candidate) const
{
    if (!candidate || within(_leaving, candidate))
        return nullptr;
    for (QWidget* w : focusOrder(candidate)) {
        if (canTakeFocus(w))
            return w;
    }
    return nullptr;
}

QWidget* FocusHandOver::successorTaker() const
{
    DisplayObject* candidate = _successor;
    for (int step = 0; candidate && step < SUCCESSOR_CHAIN_LIMIT; ++step) {
        if (QWidget* taker = takerFrom(candidate))
            return taker;
        candidate = candidate->focusSuccessor();
    }
    return nullptr;
}

QWidget* FocusHandOver::parentTaker() const
{
    // Taken before the change: a removed object has no parent any more.
    for (DisplayObject* p = _formerParent; p; p = p->parent()) {
        if (!p->focusProxy() && canTakeFocus(p))
            return p;
    }
    return nullptr;
}

QWidget* FocusHandOver::earlierTaker() const
{
    for (const QPointer<QWidget>& w : _stage->focusHistory()) {
        if (w && !within(_leaving, w) && canTakeFocus(w))
            return w;
    }
    return nullptr;
}

} // namespace kit
