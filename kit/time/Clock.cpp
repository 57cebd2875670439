#include "kit/time/Clock.h"

#include <QElapsedTimer>

namespace kit {
namespace {

// Started during static initialisation, so "since the program started" holds.
const QElapsedTimer& startTime()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

[[maybe_unused]] const bool started = (startTime(), true);

} // namespace

qint64 Clock::getTimer()
{
    return startTime().elapsed();
}

qint64 Clock::nanoseconds()
{
    return startTime().nsecsElapsed();
}

} // namespace kit
