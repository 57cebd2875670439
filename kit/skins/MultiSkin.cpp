/*
 * Swaps one child view in and out as the state of the control changes. The setters put a view in
 * its slot, release the old one and redraw; draw() then picks the view for the state, makes it the
 * only shown child and sizes it. One view may sit in several slots, so a view is deleted only once
 * no slot holds it, and _shown must be cleared before that happens.
 */
#include "kit/skins/MultiSkin.h"

#include "kit/core/Control.h"

#include <unordered_set>

namespace kit {

MultiSkin::MultiSkin()
{
    redraw();
}

// Collects the views in a set, so one that serves several states is deleted once.
MultiSkin::~MultiSkin()
{
    // The shown view is a child and goes with the container; the others are held here.
    std::unordered_set<DisplayObject*> views{_defaultView, _selectedView, _disabledView};
    for (DisplayObject* view : std::as_const(_stateViews))
        views.insert(view);
    views.erase(nullptr);
    // The shown view leaves both the set and the child list before it is deleted, so neither the
    // loop below nor the container deletes it a second time.
    if (_shown) {
        views.erase(_shown);
        removeChild(_shown);
        delete _shown;
    }
    for (DisplayObject* view : views)
        delete view;
}

void MultiSkin::set_defaultView(DisplayObject* view)
{
    replace(_defaultView, view);
}

void MultiSkin::set_selectedView(DisplayObject* view)
{
    replace(_selectedView, view);
}

void MultiSkin::set_disabledView(DisplayObject* view)
{
    replace(_disabledView, view);
}

void MultiSkin::setViewForState(const QString& state, DisplayObject* view)
{
    // Gives null for a state without a view, so removing a view that was not set ends at the test
    // below.
    DisplayObject* old = _stateViews.value(state);
    if (old == view)
        return;
    if (view)
        _stateViews.insert(state, view);
    else
        _stateViews.remove(state);
    // Comes after the table is updated, since release() looks through the slots to see whether the
    // old view is still in use.
    release(old);
    redraw();
}

DisplayObject* MultiSkin::getViewForState(const QString& state) const
{
    return _stateViews.value(state);
}

void MultiSkin::replace(DisplayObject*& slot, DisplayObject* view)
{
    if (slot == view)
        return;
    DisplayObject* old = slot;
    // The slot is overwritten before release(), or holds() would still find the old view there and
    // it would not be deleted.
    slot = view;
    release(old);
    redraw();
}

bool MultiSkin::holds(const DisplayObject* view) const
{
    if (view == _defaultView || view == _selectedView || view == _disabledView)
        return true;
    for (const DisplayObject* v : _stateViews) {
        if (v == view)
            return true;
    }
    return false;
}

// Deletes a view that no slot holds any more.
void MultiSkin::release(DisplayObject* old)
{
    if (!old || holds(old))
        return;
    // The view is taken off the display and forgotten here, so the redraw that follows does not
    // touch it. It is deleted later, from the event loop.
    if (old == _shown) {
        removeChild(old);
        _shown = nullptr;
    }
    old->deleteLater();
}

DisplayObject* MultiSkin::pickView() const
{
    const QString state = currentState();
    if (!state.isEmpty()) {
        // A state without a view falls through to the choices below, as does an empty state.
        if (DisplayObject* view = _stateViews.value(state))
            return view;
    }
    if (!contextEnabled() && _disabledView)
        return _disabledView;
    if (contextSelected() && _selectedView)
        return _selectedView;
    return _defaultView;
}

void MultiSkin::draw()
{
    DisplayObject* view = pickView();
    if (view != _shown) {
        if (_shown)
            removeChild(_shown);
        // Set before sizeView(), because width() and height() of an unsized dimension are measured
        // from _shown.
        _shown = view;
        if (view)
            addChild(view);
    }
    if (view)
        sizeView(view);
}

void MultiSkin::sizeView(DisplayObject* view)
{
    // One explicit dimension is enough. With only the width set, the view gets that width and its
    // own current height, within minHeight and maxHeight.
    const bool sized = explicitWidth() || explicitHeight();
    if (!sized)
        return;
    if (auto* control = dynamic_cast<Control*>(view))
        control->setSize(width(), height());
    else if (auto* skin = dynamic_cast<ProgrammaticSkin*>(view))
        skin->setSize(width(), height());
}

QSizeF MultiSkin::measuredSize() const
{
    return _shown ? QSizeF(_shown->width(), _shown->height()) : QSizeF(0, 0);
}

// Reaches only the shown view. If that is a MultiSkin, its attachContext() calls this method in
// turn and so passes the change further down.
void MultiSkin::contextChanged()
{
    // A skin shown as the view follows this skin's context, which just changed.
    if (auto* skin = dynamic_cast<ProgrammaticSkin*>(_shown))
        skin->attachContext();
}

} // namespace kit
