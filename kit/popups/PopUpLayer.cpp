#include "kit/popups/PopUpLayer.h"

#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/popups/PopUpManager.h"

#include <QApplication>
#include <cmath>

namespace kit {

PopUpLayer::PopUpLayer(Stage* stage) : _stage(stage)
{
    set_name(QStringLiteral("popUpLayer"));
}

QRectF PopUpLayer::ownPaintBounds() const
{
    return QRectF(0, 0, _width, _height);
}

PopUpLayer::Entry* PopUpLayer::find(const DisplayObject* popUp)
{
    for (Entry& e : _entries) {
        if (e.popUp == popUp)
            return &e;
    }
    return nullptr;
}

const PopUpLayer::Entry* PopUpLayer::find(const DisplayObject* popUp) const
{
    return const_cast<PopUpLayer*>(this)->find(popUp);
}

bool PopUpLayer::isPopUp(const DisplayObject* popUp) const
{
    return popUp && find(popUp) != nullptr;
}

DisplayObject* PopUpLayer::overlayOf(const DisplayObject* popUp) const
{
    const Entry* e = find(popUp);
    return e ? e->overlay.data() : nullptr;
}

DisplayObject* PopUpLayer::topPopUp() const
{
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (it->popUp)
            return it->popUp;
    }
    return nullptr;
}

DisplayObject* PopUpLayer::topModalPopUp() const
{
    const Entry* modal = topModal();
    return modal ? modal->popUp.data() : nullptr;
}

DisplayObject* PopUpLayer::popUpOfChild(const DisplayObject* child) const
{
    if (!child)
        return nullptr;
    for (const Entry& e : _entries) {
        if (e.popUp && (e.popUp == child || e.overlay == child))
            return e.popUp;
    }
    return nullptr;
}

DisplayObject* PopUpLayer::add(DisplayObject* popUp, bool modal, bool centered)
{
    if (!popUp)
        return nullptr;
    if (isPopUp(popUp))
        remove(popUp);
    std::erase_if(_entries, [](const Entry& e) { return e.popUp.isNull(); });
    Entry entry;
    entry.popUp = popUp;
    entry.centered = centered;
    if (modal) {
        DisplayObject* overlay = PopUpManager::createOverlay();
        fitOverlay(overlay);
        addChild(overlay);
        entry.overlay = overlay;
    }
    entry.previousFocus = QApplication::focusWidget();
    addChild(popUp);
    entry.resizeListener = popUp->addEventListener(Event::RESIZE, [this, popUp](Event&) {
        const Entry* e = find(popUp);
        if (e && e->centered)
            center(popUp);
    });
    _entries.push_back(entry);
    if (centered)
        center(popUp);
    if (modal)
        popUp->setFocus(Qt::PopupFocusReason);
    return popUp;
}

DisplayObject* PopUpLayer::remove(DisplayObject* popUp)
{
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.popUp == popUp; });
    if (it == _entries.end())
        return popUp;
    popUp->removeEventListener(it->resizeListener);
    forget(it);
    removeChild(popUp);
    return popUp;
}

void PopUpLayer::childDeleted()
{
    // A pop-up deleted while shown is still a display object here, but no longer one of
    // the layer's children. Its entry goes now: later, while the widget underneath is
    // torn down (and hands its focus on), no entry may still point at it.
    auto gone = [this](const Entry& e) { return e.popUp && getChildIndex(e.popUp) < 0; };
    for (auto it = std::find_if(_entries.begin(), _entries.end(), gone); it != _entries.end();
         it = std::find_if(_entries.begin(), _entries.end(), gone))
        forget(it);
}

void PopUpLayer::forget(std::vector<Entry>::iterator it)
{
    const Entry entry = *it;
    const bool wasTopModal = entry.overlay && topModal() == &*it;
    QWidget* focused = QApplication::focusWidget();
    const bool heldFocus = entry.popUp && focused && (focused == entry.popUp || entry.popUp->isAncestorOf(focused));
    _entries.erase(it);
    if (entry.overlay) {
        removeChild(entry.overlay);
        entry.overlay->deleteLater(); // it may be delivering the click that closes the pop-up
    }
    if (!wasTopModal && !heldFocus)
        return;
    // The focus goes back to where it was when the pop-up opened (a drop-down's button, the
    // field being typed in), before the pop-up hides: hidden with the focus inside, Qt
    // would hand it on to the next field in the tab order, an unrelated one.
    const Entry* next = topModal();
    QWidget* modal = next ? next->popUp.data() : nullptr;
    if (canTakeFocusBack(entry.previousFocus, entry.popUp, modal))
        entry.previousFocus->setFocus(Qt::PopupFocusReason);
    else if (modal)
        modal->setFocus(Qt::PopupFocusReason);
    else if (heldFocus)
        focused->clearFocus();
}

bool PopUpLayer::canTakeFocusBack(const QWidget* widget, const QWidget* leaving, const QWidget* modal) const
{
    auto within = [](const QWidget* outer, const QWidget* w) { return outer && (outer == w || outer->isAncestorOf(w)); };
    return widget && _stage->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
           !within(leaving, widget) && (!modal || within(modal, widget));
}

bool PopUpLayer::focusNextPrevChild(bool next)
{
    // Qt asks this when the focus widget is being hidden, too: content taken out of a pop-up
    // that stays open (a callout's picker as the callout closes). The focus stays with the
    // pop-up rather than wandering off to the next field in the tab order.
    QWidget* focused = QApplication::focusWidget();
    if (_stage->handingOverFocus())
        return true; // the hand-over decides where the focus goes
    if (focused && !focused->isVisible()) {
        for (const Entry& e : _entries) {
            if (e.popUp && e.popUp->isAncestorOf(focused) && e.popUp->isVisible()) {
                e.popUp->setFocus(Qt::PopupFocusReason);
                return true;
            }
        }
    }
    return DisplayObjectContainer::focusNextPrevChild(next);
}

void PopUpLayer::center(DisplayObject* popUp)
{
    if (!isPopUp(popUp))
        return;
    if (auto* control = qobject_cast<Control*>(popUp))
        control->validateNow(); // its size is known only after validation
    popUp->setPosition(std::round((_width - popUp->width()) / 2), std::round((_height - popUp->height()) / 2));
}

void PopUpLayer::setLayerSize(int width, int height)
{
    _width = width;
    _height = height;
    applyExtent(QRectF(0, 0, width, height));
    const std::vector<Entry> entries = _entries;
    for (const Entry& e : entries) {
        if (e.overlay)
            fitOverlay(e.overlay);
        if (e.popUp && e.centered)
            center(e.popUp);
    }
}

void PopUpLayer::fitOverlay(DisplayObject* overlay)
{
    overlay->setPosition(0, 0);
    overlay->set_width(_width);
    overlay->set_height(_height);
}

const PopUpLayer::Entry* PopUpLayer::topModal() const
{
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (it->overlay && it->popUp)
            return &*it;
    }
    return nullptr;
}

void PopUpLayer::keepFocus(QWidget* focused)
{
    const Entry* modal = topModal();
    if (!modal || !focused || !_stage->isAncestorOf(focused))
        return;
    // Focus may sit in the modal pop-up or in anything shown above its blocker.
    const int blockerIndex = getChildIndex(modal->overlay);
    for (QWidget* w = focused; w; w = w->parentWidget()) {
        if (w->parentWidget() == this) {
            auto* object = qobject_cast<DisplayObject*>(w);
            if (object && getChildIndex(object) > blockerIndex)
                return;
            break;
        }
    }
    modal->popUp->setFocus(Qt::PopupFocusReason);
}

} // namespace kit
