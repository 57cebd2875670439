#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class QObject;

namespace platform {

// Queues fn to run on the main thread's event loop. Safe from any thread, and
// before the loop (or even the application object) exists: what is queued early
// runs as soon as the loop turns. An exception thrown by fn is caught and handed
// to the uncaught-error handler; it never crosses the event loop.
void postToMain(std::function<void()> fn);

// The same, but fn is dropped when context (an object of the main thread) is destroyed
// before fn runs. From another thread, the caller must know that context is alive at the
// moment of the call; work whose owner may go at any moment hands its result over through
// kit::runInBackground, whose worker never touches the owner.
void postToMain(QObject* context, std::function<void()> fn);

// Runs everything queued so far on the calling thread (the main thread). The event
// loop calls it; tests call it to deliver posted work without spinning a loop.
// Returns how many callbacks ran.
int runPostedCallbacks();

// Where exceptions that escape posted callbacks go. The kit's application installs
// its own; the default traces the message.
using UncaughtHandler = std::function<void(std::exception_ptr)>;
void setUncaughtHandler(UncaughtHandler handler);
void reportUncaught(std::exception_ptr error);

// True on the thread that first used postToMain's machinery with an application
// object present (the thread that runs QCoreApplication).
bool isMainThread();

// A thread-safe FIFO queue of messages between workers and the main thread. take()
// never blocks: a per-frame poller reads one message a frame.
template <typename T>
class MessageQueue {
public:
    void push(T message)
    {
        std::lock_guard lock(_mutex);
        _items.push_back(std::move(message));
    }

    std::optional<T> take()
    {
        std::lock_guard lock(_mutex);
        if (_items.empty())
            return std::nullopt;
        T front = std::move(_items.front());
        _items.pop_front();
        return front;
    }

    bool empty() const
    {
        std::lock_guard lock(_mutex);
        return _items.empty();
    }

    void clear()
    {
        std::lock_guard lock(_mutex);
        _items.clear();
    }

private:
    mutable std::mutex _mutex;
    std::deque<T> _items;
};

} // namespace platform
