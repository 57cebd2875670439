#pragma once

#include "platform/TcpLineReader.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

namespace platform {

class HttpCancelToken;

// A connected TCP socket whose every wait has a time-out and can be cancelled from
// another thread through an HttpCancelToken. The descriptor is non-blocking; waits
// use poll(). Errors are thrown as TcpSocket::Error and name no data that was sent.
class TcpSocket {
public:
    enum class Failure { Closed, Timeout, Cancelled, Failed, TooLong };

    class Error : public std::runtime_error {
    public:
        Error(Failure failure, const QString& message);
        Failure failure() const { return _failure; }
        QString message() const { return QString::fromUtf8(what()); }

    private:
        Failure _failure;
    };

    // Resolves host (IPv4 and IPv6, numeric or by name) and connects to the first address
    // that answers, all within timeoutMs.
    static std::unique_ptr<TcpSocket> connectTo(const QByteArray& host, quint16 port, int timeoutMs,
                                                const HttpCancelToken* cancel);

    // Takes ownership of a connected descriptor.
    explicit TcpSocket(int descriptor, const HttpCancelToken* cancel = nullptr);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Up to size bytes, waiting at most timeoutMs for the first; 0 when the peer closed.
    qsizetype readSome(char* buffer, qsizetype size, int timeoutMs);
    void writeAll(const char* data, qsizetype size, int timeoutMs);
    void writeAll(const QByteArray& bytes, int timeoutMs) { writeAll(bytes.constData(), bytes.size(), timeoutMs); }
    // One line up to a line feed, without it and without a carriage return before it. The
    // whole line must arrive within timeoutMs and hold at most maxBytes; bytes after it are
    // kept for the next call. Throws Failure::TooLong, Timeout, or Closed when the peer
    // closes before a line feed.
    QByteArray readLine(qsizetype maxBytes, int timeoutMs);

    // Without waiting: bytes moved, 0 when the peer closed, -1 when the call would block.
    // Throws Failure::Failed on a socket error. (The TLS layer drives these.)
    qsizetype tryRead(char* buffer, qsizetype size);
    qsizetype tryWrite(const char* data, qsizetype size);
    // Waits for the socket to become readable (or writable); throws on time-out or cancel.
    void waitReadable(int timeoutMs);
    void waitWritable(int timeoutMs);

    // Stops sending and receiving; the descriptor stays until destruction.
    void shutdown();
    // Stops sending: the peer reads the end of the stream after what was written, and this
    // side can still read what the peer sends.
    void finishSending();
    // Stops sending, then reads and drops what the peer still sends until it closes, for at
    // most timeoutMs and 64 KiB. A server that answers after reading only part of a request
    // calls it before closing: closing with unread bytes would send a reset, and the peer
    // could lose the answer. Never throws.
    void finishAndDrain(int timeoutMs);
    int descriptor() const { return _fd; }

private:
    void wait(short events, int timeoutMs);

    int _fd = -1;
    const HttpCancelToken* _cancel = nullptr;
    TcpLineReader _lines;
};

} // namespace platform
