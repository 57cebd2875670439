#pragma once
// A plain HTTP server on 127.0.0.1 for fuzz targets whose input is a service's answer:
// it reads each request whole and answers every one with the status and body set last,
// one connection at a time, on a thread of its own. A connection ends with a reset once
// the client has closed its side, so that a long run leaves no TIME_WAIT sockets behind.

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fuzz_support {

class LocalReplyServer {
public:
    LocalReplyServer()
    {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listener, 8) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~LocalReplyServer()
    {
        _stop = true;
        ::shutdown(_listener, SHUT_RDWR);
        _thread.join();
        ::close(_listener);
    }
    LocalReplyServer(const LocalReplyServer&) = delete;
    LocalReplyServer& operator=(const LocalReplyServer&) = delete;

    // "http://127.0.0.1:<port>", without a trailing "/".
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

    void setReply(int status, const QByteArray& body)
    {
        std::lock_guard lock(_mutex);
        _reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    static bool readable(int fd, int timeoutMs)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }

    // The head up to the blank line, then as many bytes as its Content-Length says.
    static bool readRequest(int fd)
    {
        QByteArray received;
        char buffer[16384];
        qsizetype needed = -1;
        while (needed < 0 || received.size() < needed) {
            if (!readable(fd, 5000))
                return false;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            received.append(buffer, n);
            const qsizetype headEnd = received.indexOf("\r\n\r\n");
            if (needed < 0 && headEnd >= 0) {
                qsizetype length = 0;
                for (const QByteArray& line : received.left(headEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                needed = headEnd + 4 + length;
            }
        }
        return true;
    }

    void serve()
    {
        while (!_stop) {
            const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            if (readRequest(fd)) {
                QByteArray reply;
                {
                    std::lock_guard lock(_mutex);
                    reply = _reply;
                }
                ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
                // Wait for the client to close first, then reset: no TIME_WAIT on either side.
                char drain[4096];
                while (readable(fd, 5000) && ::recv(fd, drain, sizeof drain, 0) > 0) {
                }
            }
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
        }
    }

    int _listener = -1;
    quint16 _port = 0;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    QByteArray _reply;
    std::thread _thread;
};

} // namespace fuzz_support
