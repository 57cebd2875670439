#include "platform/TcpListener.h"

#include "platform/HttpCancelToken.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

TcpListener::TcpListener() : _closed(std::make_shared<HttpCancelToken>()) {}

TcpListener::~TcpListener()
{
    close();
    if (_fd >= 0)
        ::close(_fd);
}

bool TcpListener::listen(quint16 port, int backlog)
{
    std::lock_guard lock(_mutex);
    // _fd keeps its value after close(), so a second listen() ends here. A failed attempt leaves
    // _fd at -1, and the caller may try again, for example with another port.
    if (_fd >= 0 || _closed->cancelled()) {
        _error = QStringLiteral("The listener was already used");
        return false;
    }
    // Non-blocking, because a connection that poll() reported can be gone before accept4() runs; a
    // blocking accept4() would then hang where the _closed token cannot wake it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        _error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname() overwrites address with what was really bound: for port 0, if the system picks
    // 40123, _port becomes 40123.
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        _error = QStringLiteral("Cannot listen on 127.0.0.1:%1: %2")
                     .arg(port)
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    _fd = fd;
    _port = ntohs(address.sin_port);
    return true;
}

bool TcpListener::isListening() const
{
    std::lock_guard lock(_mutex);
    return _fd >= 0 && !_closed->cancelled();
}

std::unique_ptr<TcpSocket> TcpListener::accept(const HttpCancelToken* cancel)
{
    int fd;
    {
        std::lock_guard lock(_mutex);
        if (_fd < 0 || _closed->cancelled())
            return nullptr;
        fd = _fd; // stays open until destruction, so it cannot be reused under our feet
    }
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {_closed->waitDescriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::lock_guard lock(_mutex);
            _error = QString::fromLocal8Bit(std::strerror(errno));
            return nullptr;
        }
        // Checked before accept4(), so a connection that arrives together with close() is not
        // handed out.
        if (_closed->cancelled())
            return nullptr;
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client >= 0)
            return std::make_unique<TcpSocket>(client, cancel);
        // These concern one connection or one call, not the listener, so the wait starts again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
            continue;
        std::lock_guard lock(_mutex);
        _error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
}

std::optional<TcpListener::Activity> TcpListener::waitForActivity(const std::vector<const TcpSocket*>& sockets,
                                                                  int timeoutMs, const HttpCancelToken* cancel)
{
    int fd;
    {
        std::lock_guard lock(_mutex);
        fd = _fd;
    }
    // poll() passes over a negative descriptor: before listen() only the rest is watched.
    std::vector<pollfd> fds;
    // Three fixed entries come first, so sockets[0] is at fds[3]; the result loop below relies on
    // that offset.
    fds.reserve(sockets.size() + 3);
    fds.push_back({fd, POLLIN, 0});
    fds.push_back({_closed->waitDescriptor(), POLLIN, 0});
    fds.push_back({cancel ? cancel->waitDescriptor() : -1, POLLIN, 0});
    for (const TcpSocket* socket : sockets)
        fds.push_back({socket->descriptor(), POLLIN, 0});

    Activity activity;
    activity.readable.assign(sockets.size(), false);
    if (::poll(fds.data(), nfds_t(fds.size()), timeoutMs) < 0) {
        if (errno == EINTR)
            return activity;
        // Saved first, since locking and building the string may change errno.
        const int error = errno;
        std::lock_guard lock(_mutex);
        _error = QString::fromLocal8Bit(std::strerror(error));
        return std::nullopt;
    }
    // Nothing in the result names close() or cancel as the reason for waking; the caller has to
    // ask for that itself.
    activity.connectionWaiting = (fds[0].revents & POLLIN) != 0;
    for (size_t i = 0; i < sockets.size(); ++i)
        activity.readable[i] = fds[i + 3].revents != 0;
    return activity;
}

std::unique_ptr<TcpSocket> TcpListener::tryAccept(const HttpCancelToken* cancel, bool* failed)
{
    *failed = false;
    int fd;
    {
        std::lock_guard lock(_mutex);
        if (_fd < 0 || _closed->cancelled())
            return nullptr;
        fd = _fd;
    }
    for (;;) {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client >= 0)
            return std::make_unique<TcpSocket>(client, cancel);
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        // close() shuts the socket down, which makes accept4() fail; the token tells this ordinary
        // end from a real failure.
        if (errno == EAGAIN || errno == EWOULDBLOCK || _closed->cancelled())
            return nullptr;
        std::lock_guard lock(_mutex);
        _error = QString::fromLocal8Bit(std::strerror(errno));
        *failed = true;
        return nullptr;
    }
}

void TcpListener::close()
{
    std::lock_guard lock(_mutex);
    // Cancelled before the shutdown, so a worker that the shutdown wakes already finds the token
    // set.
    _closed->cancel();
    // Leaves the listening state now, so the port is free for the next listener; the
    // descriptor itself is closed in the destructor, when no accept() can still hold it.
    if (_fd >= 0)
        ::shutdown(_fd, SHUT_RDWR);
}

} // namespace platform
