#pragma once

#include <QString>
#include <any>
#include <functional>

namespace kit {

class DisplayObject;
class Event;

// What a StackNavigator does when the active view dispatches an event type that its item
// maps to an action:
//   Push(id, inject)   shows item id over the current one; inject runs on the new view
//                      before it is shown;
//   Pop(returned)      goes back to the previous item, handing it `returned`;
//   NewAction(fn)      asks fn(event) for the action to perform;
//   Listener(fn)       calls fn(event) and leaves the navigation as it is.
class StackAction {
public:
    enum class Kind { Push, Pop, NewAction, Listener };
    using InjectFunction = std::function<void(DisplayObject&)>;
    using NewActionFunction = std::function<StackAction(Event&)>;
    using ListenerFunction = std::function<void(Event&)>;

    static StackAction Push(QString id, InjectFunction inject = {});
    // Typed form: Push<Form>(id, [](Form& form) {...}); a view of another class is not injected.
    template <typename V>
    static StackAction Push(QString id, std::function<void(V&)> inject)
    {
        return Push(std::move(id), InjectFunction([inject = std::move(inject)](DisplayObject& view) {
                        if (V* typed = dynamic_cast<V*>(&view))
                            inject(*typed);
                    }));
    }
    static StackAction Pop(std::any returnedObject = {});
    static StackAction NewAction(NewActionFunction fn);
    static StackAction Listener(ListenerFunction fn);

    Kind kind() const { return _kind; }
    // Push: the item to show.
    const QString& id() const { return _id; }
    const InjectFunction& inject() const { return _inject; }
    // Pop: what goes back to the previous item.
    const std::any& returnedObject() const { return _returned; }
    const NewActionFunction& newAction() const { return _newAction; }
    const ListenerFunction& listener() const { return _listener; }

private:
    explicit StackAction(Kind kind) : _kind(kind) {}

    Kind _kind;
    QString _id;
    InjectFunction _inject;
    std::any _returned;
    NewActionFunction _newAction;
    ListenerFunction _listener;
};

} // namespace kit
