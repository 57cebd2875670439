#pragma once

#include "platform/Trace.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// The one way this program runs work off the main thread. Every service (the store, the
// URL loader, the file worker, the connection probe, name lookups, and every online
// service: search, sign-in, the drive engine, the updater) runs its background work
// through it, and hands results back through kit::runInBackground (kit/core/Background.h),
// which drops a result whose owner is gone.
//
// No thread is detached: each piece of work runs on a thread this registry knows, joined
// once the work has returned. stopBackgroundWork() (the application's exit) cancels every
// job still running and joins it, waiting a bounded time. A job that does not stop within
// it (work blocked in a call that no token reaches: a name lookup the system does not
// answer) is traced and left to the end of the process, which ends its thread.

// Shared between whoever starts a piece of work and the work; the work polls it. Copies
// share one state. Cancelling is permanent and thread-safe.
class CancelToken {
public:
    CancelToken();

    bool isCancelled() const;
    void cancel() const;
    // Sleeps until the token turns or timeout passes; true when it has turned. For work
    // that waits between rounds (a monitor), so that a cancel wakes it at once.
    bool waitCancelled(std::chrono::milliseconds timeout) const;
    // Runs fn once when the token turns, on the thread that cancels; at once, here, when it
    // has turned already. For work blocked in a call with a wake-up of its own (a socket
    // waiting on an HttpCancelToken). fn must be quick and must not throw.
    void onCancel(std::function<void()> fn) const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

// A handle on one piece of background work; copyable; cancel() asks it to stop. A
// default-constructed handle stands for no work: finished, and cancel() does nothing.
class BackgroundJob {
public:
    BackgroundJob() = default;

    void cancel();
    bool isFinished() const;
    // Blocks until the work has returned or timeout passes; true when it has returned.
    bool waitFinished(std::chrono::milliseconds timeout) const;
    // The token the work polls; an empty handle's is a fresh one.
    CancelToken token() const;

    // Shared by the handles and the worker (defined with the registry).
    struct State;

private:
    friend BackgroundJob startInBackground(std::function<void(const CancelToken&)>, SourceLocation);
    std::shared_ptr<State> _state;
};

// Runs work on a worker thread the process knows (never detached). An exception work
// throws is handed to the main thread's uncaught-error handler. where names the caller in
// the trace of a job that will not stop at exit.
BackgroundJob startInBackground(std::function<void(const CancelToken&)> work,
                                SourceLocation where = SourceLocation::current());

// Cancels every job still running, waits up to bound for all of them to return and joins
// them. Jobs started meanwhile are cancelled too. A job still running after bound is traced
// with where it was started and left to the end of the process. Returns how many were
// left. Called from the main thread: the application's exit calls it.
// The application object's destruction does the same with kExitBound.
int stopBackgroundWork(std::chrono::milliseconds bound);

// How long the exit waits for work to stop: a name lookup or a write under way ends
// within it; a job still running then is stuck.
inline constexpr std::chrono::milliseconds kExitBound{5000};

// How many jobs are still running (those that returned but are not joined yet excluded).
int runningBackgroundJobs();

} // namespace platform
