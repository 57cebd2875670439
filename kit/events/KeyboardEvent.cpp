/*
 * Builds and copies key events. The constructor makes each one bubbling and cancelable, so clone
 * passes only the key data and gets both flags back.
 */
#include "kit/events/KeyboardEvent.h"

namespace kit {

KeyboardEvent::KeyboardEvent(QString type, int keyCode, int charCode, bool ctrlKey, bool altKey, bool shiftKey)
    : Event(std::move(type), true, true), _keyCode(keyCode), _charCode(charCode), _ctrlKey(ctrlKey), _altKey(altKey),
      _shiftKey(shiftKey)
{
}

std::unique_ptr<Event> KeyboardEvent::clone() const
{
    return std::make_unique<KeyboardEvent>(type(), _keyCode, _charCode, _ctrlKey, _altKey, _shiftKey);
}

} // namespace kit
