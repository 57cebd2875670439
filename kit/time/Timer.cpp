/*
 * Counts the ticks of a repeating QTimer and dispatches an event for each, plus one at the end of
 * a limited run. Listeners may stop, restart or destroy the Timer during a dispatch, so tick()
 * settles the count and the stop first and checks an alive token after each dispatch. The
 * destructor reads _ticking to learn that it was called from inside a tick.
 */
#include "kit/time/Timer.h"

#include "kit/time/TimerEvent.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kit {
namespace {

double checkedDelay(double delay)
{
    if (std::isnan(delay) || delay < 0)
        throw std::invalid_argument("Timer delay must be a number of milliseconds, 0 or more");
    return delay;
}

std::chrono::milliseconds timerInterval(double delay)
{
    constexpr double limit = std::numeric_limits<int>::max();
    return std::chrono::milliseconds(static_cast<int>(std::min(delay, limit)));
}

} // namespace

Timer::Timer(double delay, int repeatCount)
    : _timer(std::make_unique<QTimer>()), _delay(checkedDelay(delay)), _repeatCount(std::max(0, repeatCount))
{
    // Precise timers keep their start order; coarse ones may be shifted past each other.
    _timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), [this] { tick(); });
}

Timer::~Timer()
{
    _timer->stop();
    _timer->disconnect();
    // Destroyed by one of its own listeners: the QTimer is still inside its timeout
    // signal, so it goes once the event loop is back in control.
    if (_ticking)
        _timer.release()->deleteLater();
}

void Timer::start()
{
    if (running() || ownerGone())
        return;
    _timer->start(timerInterval(_delay));
}

void Timer::stop()
{
    _timer->stop();
}

void Timer::reset()
{
    stop();
    _currentCount = 0;
}

bool Timer::running() const
{
    return _timer->isActive();
}

void Timer::set_delay(double delay)
{
    _delay = checkedDelay(delay);
    if (running()) {
        stop();
        start();
    }
}

void Timer::set_repeatCount(int count)
{
    _repeatCount = std::max(0, count);
    if (_repeatCount > 0 && _currentCount >= _repeatCount)
        stop();
}

void Timer::set_owner(QObject* owner)
{
    // The old owner is let go first; otherwise its destruction would stop a timer that now belongs
    // to another.
    QObject::disconnect(_ownerWatch);
    _owner = owner;
    // QPointer turns null on destruction, so this flag tells a destroyed owner from none at all.
    _hasOwner = owner != nullptr;
    if (owner)
        _ownerWatch = QObject::connect(owner, &QObject::destroyed, _timer.get(), [this] { stop(); });
}

void Timer::tick()
{
    if (ownerGone()) {
        stop();
        return;
    }
    ++_currentCount;
    // With a repeatCount of 3, the third tick raises the count to 3 and is the last.
    const bool last = _repeatCount > 0 && _currentCount >= _repeatCount;
    if (last)
        stop();

    const std::weak_ptr<void> alive = aliveToken();
    _ticking = true;
    TimerEvent tickEvent(TimerEvent::TIMER);
    dispatchEvent(tickEvent);
    // The object is gone by now: not even _ticking may be touched.
    if (alive.expired())
        return;
    if (last && !ownerGone()) {
        TimerEvent complete(TimerEvent::TIMER_COMPLETE);
        dispatchEvent(complete);
        if (alive.expired())
            return;
    }
    _ticking = false;
}

} // namespace kit
