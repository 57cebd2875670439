#pragma once

#include "kit/navigation/StackAction.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <map>

namespace kit {

class DisplayObject;

// One screen of a StackNavigator: an identifier (such as "views.intro::Landing"), how its
// view is made, and the actions keyed by the event types its view dispatches.
//
// withClass makes a new view each time the item becomes active and disposes it when the
// item is left; withDisplayObject shows the same view every time and never disposes it
// (the navigator keeps it, and deletes it with itself).
class StackItem {
public:
    using Actions = std::map<QString, StackAction>;
    using Factory = std::function<DisplayObject*()>;
    // Runs on the view of the item that a Pop returns to, with the popped item's object.
    using ReturnHandler = std::function<void(DisplayObject& view, const std::any& returnedObject)>;

    static StackItem withClass(QString id, Factory factory, Actions actions = {});
    template <typename T>
    static StackItem withClass(QString id, Actions actions = {})
    {
        return withClass(std::move(id), [] { return static_cast<DisplayObject*>(new T()); }, std::move(actions));
    }
    static StackItem withDisplayObject(QString id, DisplayObject* view, Actions actions = {});

    const QString& id() const { return _id; }
    const Actions& actions() const { return _actions; }
    // Whether the view is made anew on each activation (withClass).
    bool makesViews() const { return static_cast<bool>(_factory); }
    // withDisplayObject: the view (null once it was deleted).
    DisplayObject* view() const { return _view; }

    // Called when item poppedId pops back to this one.
    void setReturnHandler(const QString& poppedId, ReturnHandler handler);
    const ReturnHandler* returnHandler(const QString& poppedId) const;

    // For the navigator: the view to show now, and giving it back when the item is left
    // (a made view is disposed and deleted later).
    DisplayObject* takeView() const;
    void giveBack(DisplayObject* view) const;

private:
    StackItem() = default;

    QString _id;
    Factory _factory;
    QPointer<DisplayObject> _view;
    Actions _actions;
    std::map<QString, ReturnHandler> _returnHandlers;
};

} // namespace kit
