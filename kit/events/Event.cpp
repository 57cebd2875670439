/*
 * Builds events, copies them and clears their delivery state. A copy takes type, flags and
 * payload; phase, targets and the prevented and stopped marks stay behind, so clones start
 * undelivered.
 */
#include "kit/events/Event.h"

namespace kit {

Event::Event(QString type, bool bubbles, bool cancelable)
    : _type(std::move(type)), _bubbles(bubbles), _cancelable(cancelable)
{
}

// The delivery members are left to their in-class defaults instead of being taken from the source.
Event::Event(const Event& other)
    : _type(other._type), _bubbles(other._bubbles), _cancelable(other._cancelable)
{
}

void Event::preventDefault()
{
    if (_cancelable)
        _defaultPrevented = true;
}

std::unique_ptr<Event> Event::clone() const
{
    // make_unique cannot reach the protected copy constructor, so new is called inside the class.
    return std::unique_ptr<Event>(new Event(*this));
}

void Event::resetDelivery()
{
    _defaultPrevented = false;
    _stopped = false;
    _stoppedImmediately = false;
    _phase = Phase::None;
    _target = nullptr;
    _currentTarget = nullptr;
}

TextEvent::TextEvent(QString type, QString text, bool bubbles, bool cancelable)
    : Event(std::move(type), bubbles, cancelable), _text(std::move(text))
{
}

std::unique_ptr<Event> TextEvent::clone() const
{
    return std::make_unique<TextEvent>(type(), _text, bubbles(), cancelable());
}

ErrorEvent::ErrorEvent(QString type, QString text, int errorID)
    : TextEvent(std::move(type), std::move(text)), _errorID(errorID)
{
}

std::unique_ptr<Event> ErrorEvent::clone() const
{
    // Neither flag needs passing: the constructor leaves both false, as in the source.
    return std::make_unique<ErrorEvent>(type(), text(), _errorID);
}

ProgressEvent::ProgressEvent(QString type, qint64 bytesLoaded, qint64 bytesTotal)
    : Event(std::move(type)), _bytesLoaded(bytesLoaded), _bytesTotal(bytesTotal)
{
}

std::unique_ptr<Event> ProgressEvent::clone() const
{
    return std::make_unique<ProgressEvent>(type(), _bytesLoaded, _bytesTotal);
}

} // namespace kit
