/*
 * Builds and copies pointer events. The caller decides about bubbling, so clone must hand that
 * flag on; cancelable stays false, which leaves preventDefault without effect. The related object
 * is copied as a plain pointer.
 */
#include "kit/events/MouseEvent.h"

namespace kit {

MouseEvent::MouseEvent(QString type, bool bubbles, double stageX, double stageY, double localX, double localY,
                       bool buttonDown, int delta, Modifiers modifiers, DisplayObject* relatedObject)
    : Event(std::move(type), bubbles), _stageX(stageX), _stageY(stageY), _localX(localX), _localY(localY),
      _buttonDown(buttonDown), _delta(delta), _modifiers(modifiers), _relatedObject(relatedObject)
{
}

std::unique_ptr<Event> MouseEvent::clone() const
{
    return std::make_unique<MouseEvent>(type(), bubbles(), _stageX, _stageY, _localX, _localY, _buttonDown, _delta,
                                        _modifiers, _relatedObject);
}

} // namespace kit
