#pragma once

#include "platform/TcpSocket.h"

#include <QByteArray>
#include <memory>
#include <stdexcept>

namespace platform {

// A TLS client session over a connected TcpSocket (Mbed TLS): SNI, certificate chain
// and host-name verification against the trusted roots, always. A certificate that
// does not verify ends the handshake with an error that says so; there is no fallback.
class HttpTlsStream {
public:
    // A failed handshake or record; verification says whether the peer's certificate was refused.
    class Error : public std::runtime_error {
    public:
        Error(const QString& message, bool verification)
            : std::runtime_error(message.toStdString()), _verification(verification) {}
        bool verification() const { return _verification; }
        QString message() const { return QString::fromUtf8(what()); }

    private:
        bool _verification;
    };

    // Throws Error when the roots cannot be read.
    HttpTlsStream(std::unique_ptr<TcpSocket> socket, const QByteArray& host, const QString& caBundle);
    ~HttpTlsStream();
    HttpTlsStream(const HttpTlsStream&) = delete;
    HttpTlsStream& operator=(const HttpTlsStream&) = delete;

    // Throws Error, or TcpSocket::Error for time-out and cancel.
    void handshake(int timeoutMs);
    // As much decrypted data as is at hand (at least one byte, waiting at most timeoutMs for
    // it); 0 when the peer closed.
    qsizetype readSome(char* buffer, qsizetype size, int timeoutMs);
    void writeAll(const char* data, qsizetype size, int timeoutMs);

private:
    struct Session;
    void waitFor(int status, int timeoutMs);

    std::unique_ptr<TcpSocket> _socket;
    std::unique_ptr<Session> _session;
};

} // namespace platform
