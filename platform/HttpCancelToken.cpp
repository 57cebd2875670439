#include "platform/HttpCancelToken.h"

#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

HttpCancelToken::HttpCancelToken() : _eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (_eventFd < 0)
        throw std::runtime_error("Cannot create an event descriptor");
}

HttpCancelToken::~HttpCancelToken()
{
    ::close(_eventFd);
}

void HttpCancelToken::cancel()
{
    if (_cancelled.exchange(true, std::memory_order_acq_rel))
        return;
    // The counter never drops back: every later poll() sees the descriptor readable.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(_eventFd, &one, sizeof one);
}

} // namespace platform
