/*
 * Shows one item's view at a time and keeps the path to it as a stack of ids in _history, whose
 * last entry is the item on show. Push, pop and a change of root all run the same exchange:
 * leaveActive takes the old view down, _history is altered, then show puts up the new view and
 * connects its events to perform, which may start the next exchange. That order matters, because
 * leaveActive finds the item that owns the old view through the last entry of _history.
 */
#include "kit/navigation/StackNavigator.h"

#include "kit/core/FocusHandOver.h"

#include <QApplication>
#include <algorithm>
#include <stdexcept>

namespace kit {

StackNavigator::StackNavigator() = default;

StackNavigator::~StackNavigator()
{
    // The listeners capture this, so they go before any view is deleted.
    _viewListeners.clear();
    // Kept views that are not on the display list belong to nobody else.
    for (const QPointer<DisplayObject>& view : _keptViews) {
        if (view && !view->parent())
            delete view.data();
    }
}

void StackNavigator::addItem(StackItem item)
{
    const QString id = item.id();
    // Replacing the item on show would make leaveActive give its view back to a different item.
    // Items lower in the history may be replaced; a pop then shows the new one.
    if (!_history.empty() && _history.back() == id)
        throw std::logic_error("addItem: item " + id.toStdString() + " is shown and cannot be replaced");
    // A view shared by several items is listed once, and it stays listed when its item is
    // replaced, so the destructor still reaches it.
    if (DisplayObject* view = item.view()) {
        const auto kept = std::find(_keptViews.begin(), _keptViews.end(), view);
        if (kept == _keptViews.end())
            _keptViews.emplace_back(view);
    }
    _items.insert_or_assign(id, std::move(item));
    // The root may be named before its item is added; the item is then shown as soon as it
    // arrives.
    if (_history.empty() && id == _rootItemID)
        set_rootItemID(id);
}

bool StackNavigator::hasItem(const QString& id) const
{
    return _items.count(id) > 0;
}

void StackNavigator::set_rootItemID(const QString& id)
{
    _rootItemID = id;
    leaveActive();
    _history.clear();
    _returnFocus.clear();
    if (!hasItem(id))
        return;
    _history.push_back(id);
    show(id, {});
}

QString StackNavigator::activeItemID() const
{
    return _history.empty() ? QString() : _history.back();
}

DisplayObject* StackNavigator::pushItem(const QString& id, const StackAction::InjectFunction& inject)
{
    itemFor(id); // unknown items throw before anything changes
    QWidget* focus = QApplication::focusWidget();
    const bool focusInView = _activeView && focus && _activeView->isAncestorOf(focus);
    // Each push adds one entry, null when the focus was elsewhere. From a root A, pushing B and
    // then C leaves the history A, B, C and two entries here: the focus left in A, then in B.
    _returnFocus.emplace_back(focusInView ? focus : nullptr);
    // The covered view keeps no focus: nothing else of the window takes it meanwhile.
    if (focusInView)
        focus->clearFocus();
    leaveActive();
    _history.push_back(id);
    show(id, inject);
    return _activeView;
}

DisplayObject* StackNavigator::popItem(const std::any& returnedObject)
{
    // The last item stays: a pop there changes nothing and returns the view already on show.
    if (_history.size() < 2)
        return _activeView;
    const QString popped = _history.back();
    QPointer<QWidget> returnTo = _returnFocus.empty() ? nullptr : _returnFocus.back();
    if (!_returnFocus.empty())
        _returnFocus.pop_back();
    // Around the whole exchange, so that the focus can land in the view that comes back.
    const FocusHandOver handOver(_activeView, displayObjectAround(returnTo));
    leaveActive();
    _history.pop_back();
    const StackItem& previous = itemFor(_history.back());
    // Handlers belong to the item returned to: when "edit" pops back to "list", the handler that
    // "list" holds for "edit" runs.
    const StackItem::ReturnHandler* handler = previous.returnHandler(popped);
    show(previous.id(), handler ? StackAction::InjectFunction([handler, returnedObject](DisplayObject& view) {
        (*handler)(view, returnedObject);
    })
                                : StackAction::InjectFunction());
    return _activeView;
}

// The injection runs while the view is neither active nor listened to, so events it dispatches
// there start no action. CHANGE goes out last, when activeItemID and the view already agree.
void StackNavigator::show(const QString& id, const StackAction::InjectFunction& inject)
{
    const StackItem& item = itemFor(id);
    DisplayObject* view = item.takeView();
    if (inject)
        inject(*view);
    _activeView = view;
    sizeActiveView();
    addChild(view);
    listenToActive(item);
    setInvalid(InvalidationFlag::LAYOUT);
    dispatchEvent(Event::CHANGE);
}

void StackNavigator::leaveActive()
{
    _viewListeners.clear();
    DisplayObject* view = _activeView;
    _activeView = nullptr;
    if (!view)
        return;
    // A view that was moved to another parent meanwhile is not taken from it.
    if (view->parent() == this)
        removeChild(view);
    if (!_history.empty()) {
        const auto it = _items.find(_history.back());
        if (it != _items.end())
            it->second.giveBack(view);
    }
}

void StackNavigator::listenToActive(const StackItem& item)
{
    for (const auto& entry : item.actions()) {
        // A copy in the listener: performing it replaces these listeners while it runs.
        _viewListeners.add(_activeView, entry.first,
                           [this, action = entry.second](Event& event) { perform(action, event); });
    }
}

void StackNavigator::perform(const StackAction& action, Event& event)
{
    switch (action.kind()) {
    case StackAction::Kind::Push:
        pushItem(action.id(), action.inject());
        break;
    case StackAction::Kind::Pop:
        popItem(action.returnedObject());
        break;
    case StackAction::Kind::NewAction:
        // The function's answer is performed in turn with the same event, and may itself be a
        // NewAction; an empty function does nothing.
        if (action.newAction())
            perform(action.newAction()(event), event);
        break;
    case StackAction::Kind::Listener:
        if (action.listener())
            action.listener()(event);
        break;
    }
}

// Only sizes set explicitly on the navigator are passed down. With a width of 400 and no height,
// the view becomes 400 wide and keeps its own height, which update then reports as measured.
void StackNavigator::sizeActiveView()
{
    auto* control = dynamic_cast<Control*>(_activeView.data());
    if (!control)
        return;
    if (explicitWidth())
        control->set_width(width());
    if (explicitHeight())
        control->set_height(height());
}

DisplayObject* StackNavigator::displayObjectAround(QWidget* widget)
{
    // A hosted editor stands for the control that hosts it.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* object = qobject_cast<DisplayObject*>(w))
            return object;
    }
    return nullptr;
}

const StackItem& StackNavigator::itemFor(const QString& id) const
{
    const auto it = _items.find(id);
    if (it == _items.end())
        throw std::invalid_argument("StackNavigator: no item " + id.toStdString());
    return it->second;
}

void StackNavigator::update()
{
    sizeActiveView();
    if (auto* control = dynamic_cast<Control*>(_activeView.data())) {
        // Validated first, so that the width and height read next are up to date.
        control->validateNow();
        saveMeasurements(control->width(), control->height());
    } else if (_activeView) {
        saveMeasurements(_activeView->width(), _activeView->height());
    } else {
        saveMeasurements(0, 0);
    }
    Control::update();
}

void StackNavigator::dispose()
{
    if (disposed())
        return;
    // Before the history is cleared, so that a view made by a factory is given back. Kept views
    // are disposed below but not deleted; that is left to the destructor or their parent.
    leaveActive();
    _history.clear();
    for (const QPointer<DisplayObject>& view : _keptViews) {
        if (auto* control = dynamic_cast<Control*>(view.data()))
            control->dispose();
    }
    Control::dispose();
}

} // namespace kit
