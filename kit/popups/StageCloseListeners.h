#pragma once

#include "kit/events/EventDispatcher.h"

#include <functional>

namespace kit {

class DisplayObject;
class KeyboardEvent;
class MouseEvent;

// The stage listeners of a pop-up that closes itself on Escape and on a click outside
// it: they hand every key and click heard on the pop-up's stage to the pop-up's own
// handlers, which decide through PopUpManager::isCloseKeyFor and isClickOutside. The
// listeners go with this object, with clear(), or with the stage.
class StageCloseListeners {
public:
    using KeyHandler = std::function<void(KeyboardEvent&)>;
    using ClickHandler = std::function<void(MouseEvent&)>;

    // Starts listening on popUp's stage. False (and nothing done) when popUp is on no
    // stage or the listeners are already attached.
    bool attach(const DisplayObject* popUp, KeyHandler onKey, ClickHandler onClick);
    void clear() { _listeners.clear(); }
    bool attached() const { return !_listeners.empty(); }

private:
    ScopedListeners _listeners;
};

} // namespace kit
