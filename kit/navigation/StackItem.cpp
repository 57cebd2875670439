/*
 * Implements a screen in two forms, told apart by whether a factory is set. The navigator calls
 * takeView to show the item and giveBack with the same view on leaving; with a kept view, giveBack
 * does nothing. Return handlers are stored by the id of the item that pops.
 */
#include "kit/navigation/StackItem.h"

#include "kit/core/Control.h"

#include <stdexcept>

namespace kit {

StackItem StackItem::withClass(QString id, Factory factory, Actions actions)
{
    if (!factory)
        throw std::invalid_argument("StackItem::withClass needs a factory");
    StackItem item;
    item._id = std::move(id);
    item._factory = std::move(factory);
    item._actions = std::move(actions);
    return item;
}

StackItem StackItem::withDisplayObject(QString id, DisplayObject* view, Actions actions)
{
    if (!view)
        throw std::invalid_argument("StackItem::withDisplayObject needs a view");
    StackItem item;
    item._id = std::move(id);
    item._view = view;
    item._actions = std::move(actions);
    return item;
}

void StackItem::setReturnHandler(const QString& poppedId, ReturnHandler handler)
{
    // An empty handler removes the entry, so returnHandler gives null or a callable function.
    if (handler)
        _returnHandlers[poppedId] = std::move(handler);
    else
        _returnHandlers.erase(poppedId);
}

// The pointer leads into this item's map and holds until that handler is erased or the item goes.
const StackItem::ReturnHandler* StackItem::returnHandler(const QString& poppedId) const
{
    const auto it = _returnHandlers.find(poppedId);
    return it == _returnHandlers.end() ? nullptr : &it->second;
}

DisplayObject* StackItem::takeView() const
{
    if (!_factory)
        return _view;
    DisplayObject* view = _factory();
    if (!view)
        throw std::runtime_error("The factory of stack item " + _id.toStdString() + " made no view");
    return view;
}

void StackItem::giveBack(DisplayObject* view) const
{
    if (!_factory || !view)
        return;
    if (auto* control = dynamic_cast<Control*>(view))
        control->dispose();
    // Later: the view may be dispatching the very event that made the navigator leave it.
    view->deleteLater();
}

} // namespace kit
