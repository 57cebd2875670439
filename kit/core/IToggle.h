#pragma once

namespace kit {

// A control that can be selected (toggle buttons, check boxes, list item renderers).
// The implementing class is an EventDispatcher and dispatches Event::CHANGE after
// selected() changes; skins show their selected look then.
class IToggle {
public:
    virtual ~IToggle() = default;
    virtual bool selected() const = 0;
    virtual void set_selected(bool value) = 0;
};

} // namespace kit
