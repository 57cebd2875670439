#pragma once

#include <QtGlobal>

namespace kit {

// The kit's monotonic clock: milliseconds since the program started. Never goes back,
// unaffected by changes of the wall clock.
class Clock {
public:
    static qint64 getTimer();
    // The same in nanoseconds, for animation steps finer than a millisecond.
    static qint64 nanoseconds();
};

// Milliseconds since the program started.
inline qint64 getTimer()
{
    return Clock::getTimer();
}

} // namespace kit
