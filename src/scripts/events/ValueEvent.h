#pragma once

#include "kit/events/Event.h"

#include <QVariant>
#include <memory>

namespace tesmora {

// An event with one payload of any kind (null when it carries none). Self is the event
// class built on it: clone() makes one of those, so a copy dispatched again keeps its class.
template <typename Self>
class ValueEvent : public kit::Event {
public:
    explicit ValueEvent(QString type, QVariant value = {}, bool bubbles = false, bool cancelable = true)
        : kit::Event(std::move(type), bubbles, cancelable), _value(std::move(value))
    {
    }

    const QVariant& value() const { return _value; }
    void set_value(const QVariant& v) { _value = v; }

    std::unique_ptr<kit::Event> clone() const override
    {
        return std::make_unique<Self>(type(), _value, bubbles(), cancelable());
    }

private:
    QVariant _value;
};

} // namespace tesmora
