#pragma once

#include "kit/events/Event.h"

namespace kit {

class DisplayObject;

// Keyboard focus moved: "focusIn" on the object that received it, "focusOut" on the one
// that lost it. Both bubble. relatedObject is the other side of the move, or null.
class FocusEvent : public Event {
public:
    inline static const QString FOCUS_IN = QStringLiteral("focusIn");
    inline static const QString FOCUS_OUT = QStringLiteral("focusOut");

    FocusEvent(QString type, DisplayObject* relatedObject);
    DisplayObject* relatedObject() const { return _relatedObject; }
    std::unique_ptr<Event> clone() const override;

private:
    DisplayObject* _relatedObject;
};

} // namespace kit
