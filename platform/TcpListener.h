#pragma once

#include "platform/TcpSocket.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

class HttpCancelToken;

// A listening TCP socket on 127.0.0.1 only (the loopback sign-in listener). SO_REUSEADDR
// is set, so a second listener can bind the port right after the first closed.
// accept() blocks a worker; close() from any other thread wakes it at once and frees
// the port.
class TcpListener {
public:
    TcpListener();
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Binds 127.0.0.1:port (0: an ephemeral port, see port()) and listens. On failure
    // returns false with the reason in errorString() (e.g. the port is taken).
    bool listen(quint16 port, int backlog = 1);
    quint16 port() const { return _port; }
    bool isListening() const;
    const QString& errorString() const { return _error; }

    // The next connection; null once close() ran or on an accept failure (see errorString()).
    // The connection's reads and writes time out on their own (TcpSocket::readLine); with
    // cancel they also end as soon as it is cancelled (it must outlive the connection).
    std::unique_ptr<TcpSocket> accept(const HttpCancelToken* cancel = nullptr);

    // What waitForActivity found.
    struct Activity {
        bool connectionWaiting = false; // tryAccept() has one to give
        std::vector<bool> readable;     // per socket asked about: bytes, the peer's end or an error wait
    };
    // For a server that serves several connections from one thread: waits at most timeoutMs
    // (-1: without limit) until a connection waits, one of sockets has something to read,
    // close() runs or cancel is cancelled. A wait that a signal interrupts returns with
    // nothing found. Null when the wait itself fails (the reason in errorString()).
    std::optional<Activity> waitForActivity(const std::vector<const TcpSocket*>& sockets, int timeoutMs,
                                            const HttpCancelToken* cancel = nullptr);
    // The next waiting connection without blocking: null when none waits or after close();
    // null with failed set (and errorString()) on an accept failure.
    std::unique_ptr<TcpSocket> tryAccept(const HttpCancelToken* cancel, bool* failed);

    // Stops listening, from any thread; a blocked accept() returns null. Idempotent.
    void close();

private:
    mutable std::mutex _mutex;
    std::shared_ptr<HttpCancelToken> _closed;
    int _fd = -1;
    quint16 _port = 0;
    QString _error;
};

} // namespace platform
