#pragma once

#include <QtGlobal>
#include <functional>

class QObject;

namespace kit {

// Identifies one pending setTimeout call. Zero means "none".
struct TimeoutId {
    quint64 value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const TimeoutId&) const = default;
};

// Runs fn once, ms milliseconds from now, on the main thread's event loop. Calls with
// equal delays run in the order they were made, also among Timers. With an owner, fn
// never runs once the owner is destroyed. An exception fn throws goes to the
// uncaught-error handler. Negative delays count as 0.
TimeoutId setTimeout(std::function<void()> fn, double ms, QObject* owner = nullptr);

// Cancels a pending call. True when it was still pending; false when it had already
// run, had been cleared, or id is unknown.
bool clearTimeout(TimeoutId id);

// Calls not yet run (for tests and diagnostics).
int pendingTimeouts();

} // namespace kit
