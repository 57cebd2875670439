#include "scripts/services/GoogleAuthListener.h"

#include "platform/TcpListener.h"
#include "platform/TcpSocket.h"
#include "platform/Trace.h"
#include "scripts/services/GoogleAuthProtocol.h"

namespace tesmora {
namespace {

constexpr int kWriteTimeoutMs = 10000;
// How long the browser may take to read the answer and close its side.
constexpr int kDrainTimeoutMs = 1000;

} // namespace

std::optional<QString> GoogleAuthListener::handleRequest(platform::TcpSocket& connection, const QString& state,
                                                         int readTimeoutMs)
{
    const QByteArray bytes = connection.readLine(MAX_LINE_BYTES, readTimeoutMs);
    const QString line = QString::fromUtf8(bytes);
    std::optional<QString> code = GoogleAuthProtocol::extractCodeFromRequest(line);
    if (code)
        platform::registerSecret(*code);
    platform::trace(QStringLiteral("Received: ") + GoogleAuthProtocol::withoutQuery(line));

    // Only the browser that was sent to Google by this attempt knows its state; any
    // other program or page that reaches the port gets nowhere.
    if (!bytes.isValidUtf8() || GoogleAuthProtocol::queryParameter(line, QStringLiteral("state")) != state)
        code.reset();

    connection.writeAll(code ? GoogleAuthProtocol::SUCCESS_ANSWER : GoogleAuthProtocol::NOT_FOUND_ANSWER,
                        kWriteTimeoutMs);
    connection.finishAndDrain(kDrainTimeoutMs);
    return code;
}

GoogleAuthListener::Outcome GoogleAuthListener::serve(platform::TcpListener& listener, const QString& state,
                                                      int readTimeoutMs, const platform::HttpCancelToken* cancel)
{
    while (listener.isListening()) {
        std::unique_ptr<platform::TcpSocket> connection = listener.accept(cancel);
        if (!connection)
            break;
        try {
            if (std::optional<QString> code = handleRequest(*connection, state, readTimeoutMs)) {
                listener.close();
                return {std::move(code), {}};
            }
        } catch (const platform::TcpSocket::Error& e) {
            platform::trace(QStringLiteral("Sign-in listener dropped a connection: ") + e.message());
        }
    }
    // accept() gives nothing once the listener is closed; anything else is a failure.
    const bool closed = !listener.isListening();
    const QString why = listener.errorString();
    listener.close();
    return {std::nullopt, closed ? QString() : QStringLiteral("The sign-in listener failed: ") + why};
}

} // namespace tesmora
