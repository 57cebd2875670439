#pragma once

#include <atomic>

namespace platform {

// Lets another thread stop a blocking network operation: a request waiting in
// connect or read, or a listener waiting in accept, wakes at once and fails with
// "cancelled". Share it through a std::shared_ptr between the worker and whoever
// may cancel. Cancelling is permanent; use a new token for the next operation.
class HttpCancelToken {
public:
    HttpCancelToken();
    ~HttpCancelToken();
    HttpCancelToken(const HttpCancelToken&) = delete;
    HttpCancelToken& operator=(const HttpCancelToken&) = delete;

    // Thread-safe and idempotent.
    void cancel();
    bool cancelled() const { return _cancelled.load(std::memory_order_acquire); }
    // A descriptor that becomes readable once cancel() ran: waits poll() it beside their socket.
    int waitDescriptor() const { return _eventFd; }

private:
    std::atomic<bool> _cancelled{false};
    int _eventFd = -1;
};

} // namespace platform
