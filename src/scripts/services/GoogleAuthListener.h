#pragma once

#include <QString>
#include <optional>

namespace platform {
class HttpCancelToken;
class TcpListener;
class TcpSocket;
} // namespace platform

namespace tesmora {

// The loopback listener's side of a sign-in: serves the connections of a listening socket,
// all at once, until the browser brings the authorisation code of this attempt. Any local
// program can connect, so no connection may hold the others up: each is read as its bytes
// come, within its own time limit, and when too many are open the one that has waited
// longest for its line gives way, so a newer one (the browser's) gets its turn. Blocking; the sign-in runs it on its worker.
class GoogleAuthListener {
public:
    GoogleAuthListener() = delete;

    // Longest request line accepted, and how long a connection may take to send it.
    static constexpr qsizetype MAX_LINE_BYTES = 8192;
    static constexpr int READ_TIMEOUT_MS = 10000;
    // Connections served at once, and how many may wait to be accepted.
    static constexpr int MAX_CONNECTIONS = 32;
    static constexpr int BACKLOG = 16;

    struct Outcome {
        std::optional<QString> code; // the code of a callback that carried this attempt's state
        QString error;               // why listening ended without one; empty when closed on purpose
    };

    // Serves until a callback "GET /callback?..." carries a first "state" parameter equal
    // to state, byte for byte, and a "code" parameter: it gets the success page, the
    // listener is closed and the code returned. Every other request gets the 404 answer;
    // a line that is too long, too slow (not whole within readTimeoutMs of the connection)
    // or not UTF-8 is closed or refused; listening goes on, for the other connections too. Returns without a code once the listener is closed from elsewhere (error empty)
    // or fails (error set). Cancelling cancel also ends a connection being read.
    static Outcome serve(platform::TcpListener& listener, const QString& state,
                         int readTimeoutMs = READ_TIMEOUT_MS, const platform::HttpCancelToken* cancel = nullptr);

    // The code of a request line when it is this attempt's callback; nullopt otherwise.
    static std::optional<QString> codeOf(const QByteArray& line, const QString& state);
    // One accepted connection: the code when it brought this attempt's, after the success
    // page went out; nullopt after the 404 answer. Throws platform::TcpSocket::Error when
    // the line cannot be read or the answer written.
    static std::optional<QString> handleRequest(platform::TcpSocket& connection, const QString& state,
                                                int readTimeoutMs = READ_TIMEOUT_MS);
};

} // namespace tesmora
