#pragma once

#include "platform/HttpTrustStore.h"
#include "platform/TcpSocket.h"

#include <QByteArray>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// A TLS client session over a connected TcpSocket (Mbed TLS): SNI, certificate chain
// and host-name verification against the trusted roots, always. A certificate that
// does not verify ends the handshake with an error that says so; there is no fallback.
//
// The session of the last good handshake with each host name, port and set of roots is
// kept process-wide and offered by the next stream to exactly that peer, which then
// skips the key exchange and the certificate checks (their result is part of the kept
// session). A peer that declines gets a full, verified handshake; a failed handshake
// drops what was kept for it.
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

    // Verifies the peer against roots. port only tells peers apart for resumption.
    HttpTlsStream(std::unique_ptr<TcpSocket> socket, const QByteArray& host, quint16 port,
                  const HttpTrustStore::Roots& roots);
    ~HttpTlsStream();
    HttpTlsStream(const HttpTlsStream&) = delete;
    HttpTlsStream& operator=(const HttpTlsStream&) = delete;

    // Throws Error, or TcpSocket::Error for time-out and cancel.
    void handshake(int timeoutMs);
    // As much decrypted data as is at hand (at least one byte, waiting at most timeoutMs for
    // it); 0 when the peer closed.
    qsizetype readSome(char* buffer, qsizetype size, int timeoutMs);
    void writeAll(const char* data, qsizetype size, int timeoutMs);

    // The connection underneath, for what is set on it (the lowest rate of a transfer).
    TcpSocket& socket() { return *_socket; }

    // Whether this stream offered a kept session: when its handshake fails, a new connection
    // without one is worth a try (the failure is forgotten with the session).
    bool offeredSession() const;

    // Forgets every kept session, so the next handshake with any peer is a full one.
    static void forgetSessions();

private:
    struct Session;
    void handshakeOnce(int timeoutMs);
    void waitFor(int status, int timeoutMs);

    std::unique_ptr<TcpSocket> _socket;
    std::unique_ptr<Session> _session;
    std::string _peer; // the key of this peer's kept session
};

} // namespace platform
