#pragma once

#include "kit/events/Event.h"

namespace kit {

// A key went down or up while the window had the keyboard. Dispatched on the object
// that holds the focus (the stage when nothing does) and bubbles to the stage.
// keyCode is a number from Keyboard (13 Enter, 27 Escape, 65 A ...); charCode is the
// character the key typed, 0 for none. A listener that took the key calls preventDefault:
// the focused Qt widget (a text field's editor) then never sees it.
class KeyboardEvent : public Event {
public:
    inline static const QString KEY_DOWN = QStringLiteral("keyDown");
    inline static const QString KEY_UP = QStringLiteral("keyUp");

    KeyboardEvent(QString type, int keyCode, int charCode = 0, bool ctrlKey = false, bool altKey = false,
                  bool shiftKey = false);

    int keyCode() const { return _keyCode; }
    int charCode() const { return _charCode; }
    bool ctrlKey() const { return _ctrlKey; }
    bool altKey() const { return _altKey; }
    bool shiftKey() const { return _shiftKey; }

    std::unique_ptr<Event> clone() const override;

private:
    int _keyCode;
    int _charCode;
    bool _ctrlKey;
    bool _altKey;
    bool _shiftKey;
};

} // namespace kit
