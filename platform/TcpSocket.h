#pragma once

#include "platform/TcpLineReader.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

class HttpCancelToken;

// A connected TCP socket whose every wait has a time-out and can be cancelled from
// another thread through an HttpCancelToken. The descriptor is non-blocking; waits
// use poll(). Errors are thrown as TcpSocket::Error and name no data that was sent.
class TcpSocket {
public:
    enum class Failure { Closed, Timeout, Cancelled, Failed, TooLong, TooSlow };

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
    // Throws Failure::Failed on a socket error, and Failure::TooSlow as requireRate() says.
    // (The TLS layer drives these.)
    qsizetype tryRead(char* buffer, qsizetype size);
    qsizetype tryWrite(const char* data, qsizetype size);

    // From now on, a window of windowMs in which fewer than leastBytes were moved (read and
    // written together) fails the transfer or the wait under way when it ends, with
    // Failure::TooSlow: a peer that trickles its bytes, or takes them a few at a time, is
    // bounded in time, not only each wait for the next byte. The first window starts with
    // the next byte moved, so a peer that is silent before it (busy with the request) is
    // left to the wait's own time-out; the windows then follow each other. Called again,
    // the count starts afresh.
    void requireRate(qint64 leastBytes, int windowMs);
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
    // The bytes a call moved (or -1, 0), counted against the rate required.
    template <typename Call>
    qsizetype transfer(Call call);
    void wait(short events, int timeoutMs);
    // Ends the window of the rate required: throws Failure::TooSlow when too little moved
    // in it, else starts the next at now.
    void nextWindow(std::chrono::steady_clock::time_point now);

    // The rate required, and the window being counted (none before its first byte).
    struct Rate {
        qint64 leastBytes = 0;
        std::chrono::milliseconds window{0};
        std::optional<std::chrono::steady_clock::time_point> since;
        qint64 moved = 0;
    };

    int _fd = -1;
    const HttpCancelToken* _cancel = nullptr;
    TcpLineReader _lines;
    Rate _rate;
};

} // namespace platform
