/*
 * Wraps a pop-up's two handlers in listeners on its stage, each calling its handler only when the
 * event has the expected type and the handler is set.
 */
#include "kit/popups/StageCloseListeners.h"

#include "kit/core/Stage.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"

namespace kit {

bool StageCloseListeners::attach(const DisplayObject* popUp, KeyHandler onKey, ClickHandler onClick)
{
    Stage* stage = popUp ? popUp->stage() : nullptr;
    // A second attach would add another pair, and each click would be handled twice.
    if (!stage || attached())
        return false;
    _listeners.add(stage, MouseEvent::CLICK, [onClick = std::move(onClick)](Event& e) {
        if (auto* click = e.as<MouseEvent>(); click && onClick)
            onClick(*click);
    });
    _listeners.add(stage, KeyboardEvent::KEY_DOWN, [onKey = std::move(onKey)](Event& e) {
        if (auto* key = e.as<KeyboardEvent>(); key && onKey)
            onKey(*key);
    });
    return true;
}

} // namespace kit
