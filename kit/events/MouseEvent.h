#pragma once

#include "kit/events/Event.h"

namespace kit {

class DisplayObject;

// Keys held while a pointer event happened.
struct MouseModifiers {
    bool ctrlKey = false;
    bool altKey = false;
    bool shiftKey = false;
};

// A pointer event. stageX/stageY are stage coordinates; localX/localY are in the
// coordinates of the object the event was dispatched on (its target). Every type
// except rollOver and rollOut bubbles along the display parents.
class MouseEvent : public Event {
public:
    inline static const QString CLICK = QStringLiteral("click");
    inline static const QString MOUSE_DOWN = QStringLiteral("mouseDown");
    inline static const QString MOUSE_UP = QStringLiteral("mouseUp");
    inline static const QString MOUSE_MOVE = QStringLiteral("mouseMove");
    inline static const QString MOUSE_OVER = QStringLiteral("mouseOver");
    inline static const QString MOUSE_OUT = QStringLiteral("mouseOut");
    inline static const QString MOUSE_WHEEL = QStringLiteral("mouseWheel");
    // Like mouseOver and mouseOut, but sent to each object the pointer enters or leaves
    // with its children counted in; they do not bubble.
    inline static const QString ROLL_OVER = QStringLiteral("rollOver");
    inline static const QString ROLL_OUT = QStringLiteral("rollOut");

    using Modifiers = MouseModifiers;

    MouseEvent(QString type, bool bubbles, double stageX, double stageY, double localX, double localY,
               bool buttonDown = false, int delta = 0, Modifiers modifiers = {},
               DisplayObject* relatedObject = nullptr);

    double stageX() const { return _stageX; }
    double stageY() const { return _stageY; }
    double localX() const { return _localX; }
    double localY() const { return _localY; }
    bool buttonDown() const { return _buttonDown; }
    // Wheel steps: positive away from the user, three per notch of an ordinary wheel.
    int delta() const { return _delta; }
    bool ctrlKey() const { return _modifiers.ctrlKey; }
    bool altKey() const { return _modifiers.altKey; }
    bool shiftKey() const { return _modifiers.shiftKey; }
    // For over/out and roll events: the object the pointer came from or goes to.
    DisplayObject* relatedObject() const { return _relatedObject; }

    std::unique_ptr<Event> clone() const override;

private:
    double _stageX;
    double _stageY;
    double _localX;
    double _localY;
    bool _buttonDown;
    int _delta;
    Modifiers _modifiers;
    DisplayObject* _relatedObject;
};

} // namespace kit
