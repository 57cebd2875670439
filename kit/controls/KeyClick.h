#pragma once

#include "kit/core/Control.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"

namespace kit {

// Makes a control that acts on a click (an icon or a text used as a button) a keyboard
// control too: it joins the Tab order with its focus ring, and Space or Enter pressed on
// it dispatches a "click" MouseEvent on it, at its centre, as a click of the pointer would.
inline void clickOnKeys(Control& control)
{
    control.set_focusEnabled(true);
    Control* self = &control;
    control.addEventListener(KeyboardEvent::KEY_DOWN, [self](Event& event) {
        const auto* key = event.as<KeyboardEvent>();
        if (!key || event.target() != self || !self->enabled() || key->ctrlKey() || key->altKey())
            return;
        if (key->keyCode() != Keyboard::SPACE && key->keyCode() != Keyboard::ENTER)
            return;
        event.preventDefault();
        const Point centre{self->width() / 2, self->height() / 2};
        const Point onStage = self->localToGlobal(centre);
        MouseEvent click(MouseEvent::CLICK, true, onStage.x, onStage.y, centre.x, centre.y);
        self->dispatchEvent(click);
    });
}

} // namespace kit
