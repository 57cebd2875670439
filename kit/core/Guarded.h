#pragma once

#include "platform/MainThread.h"

#include <exception>
#include <utility>

namespace kit {

// Runs fn and hands any exception it throws to the application's uncaught-error handler.
// Every place where Qt calls into the kit (paint, input, timers, frame ticks) goes
// through it, so no exception crosses the Qt event loop.
template <typename F>
void guarded(F&& fn) noexcept
{
    try {
        std::forward<F>(fn)();
    } catch (...) {
        platform::reportUncaught(std::current_exception());
    }
}

} // namespace kit
