#pragma once

#include "kit/events/EventDispatcher.h"

namespace kit {

// Per-child settings that a parent's layout reads (percent sizes, anchors...). The
// layouts define the subclasses; a subclass dispatches Event::CHANGE when a value
// changes, and the control that holds it passes that on as "layoutDataChange".
class LayoutData : public EventDispatcher {
public:
    ~LayoutData() override = default;

protected:
    // For setters of subclasses.
    void changed() { dispatchEvent(Event::CHANGE); }
};

} // namespace kit
