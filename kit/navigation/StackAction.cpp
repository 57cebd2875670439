/*
 * Builds the four kinds of action through the private constructor, which fixes the kind; a factory
 * fills the fields of its own kind alone, and StackNavigator::perform switches on the kind before
 * it reads them.
 */
#include "kit/navigation/StackAction.h"

namespace kit {

StackAction StackAction::Push(QString id, InjectFunction inject)
{
    StackAction action(Kind::Push);
    action._id = std::move(id);
    action._inject = std::move(inject);
    return action;
}

StackAction StackAction::Pop(std::any returnedObject)
{
    StackAction action(Kind::Pop);
    action._returned = std::move(returnedObject);
    return action;
}

StackAction StackAction::NewAction(NewActionFunction fn)
{
    StackAction action(Kind::NewAction);
    action._newAction = std::move(fn);
    return action;
}

StackAction StackAction::Listener(ListenerFunction fn)
{
    StackAction action(Kind::Listener);
    action._listener = std::move(fn);
    return action;
}

} // namespace kit
