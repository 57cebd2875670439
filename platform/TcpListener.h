#pragma once

#include "platform/TcpSocket.h"

#include <QString>
#include <memory>
#include <mutex>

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

    // For a caller that waits on several connections at once. The listening descriptor,
    // readable when a connection waits (-1 before listen()), and one that becomes readable
    // when close() runs; both stay valid until destruction.
    int descriptor() const;
    int closeDescriptor() const;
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
