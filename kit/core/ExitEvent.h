#pragma once

#include "kit/events/Event.h"

namespace kit {

// The application is about to end with exitCode; dispatched once, before the process ends.
class ExitEvent : public Event {
public:
    inline static const QString EXIT = QStringLiteral("exit");

    explicit ExitEvent(int exitCode) : Event(EXIT), _exitCode(exitCode) {}
    int exitCode() const { return _exitCode; }
    std::unique_ptr<Event> clone() const override { return std::make_unique<ExitEvent>(_exitCode); }

private:
    int _exitCode;
};

} // namespace kit
