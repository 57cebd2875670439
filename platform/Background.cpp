/*
 * Runs each piece of work on a thread of its own and keeps the threads in a registry until they
 * are collected for joining. A job's state is shared by its handle, its thread and the registry;
 * the token in it carries the cancel request, which the work must notice by polling, waiting or a
 * callback. Starting a job also joins threads whose jobs have returned, while stopping cancels the
 * rest and waits up to a bound. The registry's mutex guards the list and each token has its own;
 * cancel callbacks and joins run outside these locks.
 */
#include "platform/Background.h"

#include "platform/MainThread.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

struct CancelToken::State {
    std::mutex mutex;
    std::condition_variable turned;
    bool cancelled = false;
    std::vector<std::function<void()>> onCancel;
};

CancelToken::CancelToken() : _state(std::make_shared<State>()) {}

bool CancelToken::isCancelled() const
{
    std::lock_guard lock(_state->mutex);
    return _state->cancelled;
}

// The flag is set and the list taken under one lock, so a callback runs once: here, or directly in
// onCancel() if it is registered later. Running them unlocked lets a callback use the token again.
void CancelToken::cancel() const
{
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(_state->mutex);
        if (_state->cancelled)
            return;
        _state->cancelled = true;
        callbacks.swap(_state->onCancel);
    }
    _state->turned.notify_all();
    for (auto& fn : callbacks)
        fn();
}

bool CancelToken::waitCancelled(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(_state->mutex);
    // The predicate covers spurious wake-ups and a cancel made before the wait; false means the
    // time ran out.
    return _state->turned.wait_for(lock, timeout, [this] { return _state->cancelled; });
}

void CancelToken::onCancel(std::function<void()> fn) const
{
    if (!fn)
        return;
    {
        std::lock_guard lock(_state->mutex);
        if (!_state->cancelled) {
            _state->onCancel.push_back(std::move(fn));
            return;
        }
    }
    // Already cancelled: the callback runs now, on the calling thread, with the lock released.
    fn();
}

struct BackgroundJob::State {
    explicit State(SourceLocation at) : where(at) {}
    CancelToken token;
    const SourceLocation where;
    // Written under the registry's mutex; read anywhere.
    std::atomic<bool> finished{false};
};

namespace {

struct Registry {
    std::mutex mutex;
    // The application object that has the exit hook; a later one gets its own.
    const QCoreApplication* hooked = nullptr;
    // Notified whenever a job returns.
    std::condition_variable returned;
    struct Entry {
        std::shared_ptr<BackgroundJob::State> job;
        std::thread thread;
    };
    std::list<Entry> entries;
};

// Never destroyed: a job that would not stop at exit may still mark itself finished while
// the process ends.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Moves the threads of returned jobs out of the registry, for joining outside its lock.
void takeReturned(Registry& r, std::vector<std::thread>& out)
{
    for (auto it = r.entries.begin(); it != r.entries.end();) {
        if (it->job->finished) {
            // Moved out before the erase, because destroying a joinable std::thread terminates the
            // program.
            out.push_back(std::move(it->thread));
            it = r.entries.erase(it);
        } else {
            ++it;
        }
    }
}

void joinAll(std::vector<std::thread>& threads)
{
    for (std::thread& t : threads)
        if (t.joinable())
            t.join();
    threads.clear();
}

void runJob(const std::shared_ptr<BackgroundJob::State>& job, std::function<void(const CancelToken&)> work)
{
    try {
        work(job->token);
    } catch (...) {
        // An exception leaving the thread's function would end the process, so it is rethrown in a
        // call posted to the main thread.
        postToMain([error = std::current_exception()] { std::rethrow_exception(error); });
    }
    // What the work captured goes before anyone can see the job as finished.
    work = nullptr;
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        // Set under the mutex, so a waiter cannot miss it between testing its predicate and going
        // to sleep.
        job->finished = true;
    }
    r.returned.notify_all();
}

// The application object's end joins what is left, for programs that do not stop the work
// themselves on exit (kit::Application does).
void stopAtApplicationEnd()
{
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Cleared so that a later application object gets its hook even if it has the same
        // address.
        r.hooked = nullptr;
    }
    stopBackgroundWork(kExitBound);
}

void hookApplicationEnd(Registry& r)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || r.hooked == app)
        return;
    r.hooked = app;
    qAddPostRoutine(&stopAtApplicationEnd);
}

QString describe(const SourceLocation& where)
{
    return QString::fromUtf8(where.file_name()) + QLatin1Char(':') + QString::number(where.line());
}

} // namespace

void BackgroundJob::cancel()
{
    if (_state)
        _state->token.cancel();
}

bool BackgroundJob::isFinished() const
{
    return !_state || _state->finished;
}

bool BackgroundJob::waitFinished(std::chrono::milliseconds timeout) const
{
    if (!_state)
        return true;
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    // All jobs share this condition, so the predicate picks out the return of this one.
    return r.returned.wait_for(lock, timeout, [this] { return _state->finished.load(); });
}

CancelToken BackgroundJob::token() const
{
    return _state ? _state->token : CancelToken();
}

BackgroundJob startInBackground(std::function<void(const CancelToken&)> work, SourceLocation where)
{
    BackgroundJob handle;
    handle._state = std::make_shared<BackgroundJob::State>(where);
    if (!work) {
        // Empty work never enters the registry; its handle is finished from the start.
        handle._state->finished = true;
        return handle;
    }
    Registry& r = registry();
    std::vector<std::thread> returned;
    {
        std::lock_guard lock(r.mutex);
        takeReturned(r, returned);
        hookApplicationEnd(r);
        // The lock is held until the thread object is in place, so a very short job cannot be
        // marked finished and collected while its entry still holds an empty thread.
        r.entries.push_back({handle._state, std::thread()});
        try {
            r.entries.back().thread = std::thread(runJob, handle._state, std::move(work));
        } catch (...) {
            // An entry left without a thread would never finish and would hold up
            // stopBackgroundWork() until its deadline.
            r.entries.pop_back();
            throw;
        }
    }
    joinAll(returned);
    return handle;
}

int stopBackgroundWork(std::chrono::milliseconds bound)
{
    // Fixed once for all rounds: with a bound of 2 s, a job that returns after 1.5 s leaves 0.5 s
    // of waiting for the others.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    Registry& r = registry();
    std::vector<std::thread> returned;
    std::vector<std::shared_ptr<BackgroundJob::State>> left;
    for (;;) {
        // Each round cancels what is not yet cancelled and then looks again, since running jobs
        // and cancel callbacks may start more work. Waiting begins only when every listed job is
        // cancelled.
        std::vector<std::shared_ptr<BackgroundJob::State>> toCancel;
        {
            std::unique_lock lock(r.mutex);
            takeReturned(r, returned);
            for (const auto& e : r.entries)
                if (!e.job->token.isCancelled())
                    toCancel.push_back(e.job);
            if (toCancel.empty()) {
                if (r.entries.empty())
                    break;
                const bool changed = r.returned.wait_until(lock, deadline, [&r] {
                    return std::any_of(r.entries.begin(), r.entries.end(), [](const Registry::Entry& e) {
                        return e.job->finished || !e.job->token.isCancelled();
                    });
                });
                if (!changed) {
                    // Time is up: these entries stay in the registry unjoined, since a join would
                    // block for as long as the work goes on.
                    for (const auto& e : r.entries)
                        left.push_back(e.job);
                    break;
                }
                continue;
            }
        }
        // Outside the lock: a cancel callback may start or look at work.
        for (const auto& job : toCancel)
            job->token.cancel();
    }
    joinAll(returned);
    for (const auto& job : left)
        trace(QStringLiteral("Background work started at ") + describe(job->where) +
              QStringLiteral(" did not stop; the process ends without it"));
    return static_cast<int>(left.size());
}

int runningBackgroundJobs()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Returned jobs stay listed until their threads are collected, so they are left out here.
    return static_cast<int>(std::count_if(r.entries.begin(), r.entries.end(),
                                          [](const Registry::Entry& e) { return !e.job->finished; }));
}

} // namespace platform
