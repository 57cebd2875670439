#pragma once

#include "kit/events/EventDispatcher.h"

#include <QMetaObject>
#include <QPointer>
#include <memory>

class QObject;
class QTimer;

namespace kit {

// A repeating timer on the main thread's event loop. Every `delay` milliseconds it
// counts one tick and dispatches a TimerEvent "timer"; after `repeatCount` ticks
// (0 = without end) it stops and dispatches "timerComplete". Timers of equal delay
// fire in the order in which they were started. Destroying the timer stops it, and a
// timer given an owner never fires once that owner is destroyed.
class Timer : public EventDispatcher {
public:
    // delay in milliseconds (fractions are dropped); throws std::invalid_argument when
    // it is negative or not a number.
    explicit Timer(double delay, int repeatCount = 0);
    ~Timer() override;

    // Starts counting from now; does nothing while running.
    void start();
    // Stops; currentCount keeps its value and a later start() goes on counting.
    void stop();
    // Stops and sets currentCount back to 0.
    void reset();

    bool running() const;
    int currentCount() const { return _currentCount; }
    double delay() const { return _delay; }
    // A running timer restarts with the new delay.
    void set_delay(double delay);
    int repeatCount() const { return _repeatCount; }
    // A running timer that has already reached the new count stops.
    void set_repeatCount(int count);

    // Ties the timer to owner's life: when owner is destroyed the timer stops for good.
    // nullptr unties it.
    void set_owner(QObject* owner);
    QObject* owner() const { return _owner; }

private:
    void tick();
    bool ownerGone() const { return _hasOwner && _owner.isNull(); }

    std::unique_ptr<QTimer> _timer;
    QPointer<QObject> _owner;
    QMetaObject::Connection _ownerWatch;
    bool _hasOwner = false;
    bool _ticking = false;
    double _delay = 0;
    int _repeatCount = 0;
    int _currentCount = 0;
};

} // namespace kit
