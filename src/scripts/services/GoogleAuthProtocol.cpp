/*
 * Builds and takes apart the texts of a browser sign-in with PKCE, leaving sockets, requests and
 * storage to its callers. A verifier links two steps: authUrl sends only its hash and exchangeBody
 * later sends the verifier itself, so the caller must keep it in between, along with the same
 * redirect address. When the browser comes back, queryParameter picks values out of its request
 * line, and withoutQuery makes that line fit for traces. No call leaves anything behind for the
 * next; only host reads settings.
 */
#include "scripts/services/GoogleAuthProtocol.h"

#include "platform/Crypto.h"
#include "platform/Storage.h"

#include <QList>
#include <QStringView>

namespace tesmora {

const QByteArray GoogleAuthProtocol::SUCCESS_ANSWER = QByteArray(
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=UTF-8\r\n"
    "Connection: close\r\n"
    "\r\n"
    "<!DOCTYPE html>\n"
    "<html><head><title>Done</title></head>"
    "<body>"
    "<h2>Authorization successful!</h2>"
    "<p>You may now return to the application.</p>"
    "<p><strong>You can close this window.</strong></p>"
    "</body></html>");

const QByteArray GoogleAuthProtocol::NOT_FOUND_ANSWER = QByteArray("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n");

QString GoogleAuthProtocol::urlEncode(const QString& text)
{
    // A blank becomes %20, not "+", and "~" is encoded although Qt would leave it: "a b~" gives
    // "a%20b%7E". The result is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("!*'()", "~"));
}

QString GoogleAuthProtocol::redirectUri(quint16 port)
{
    // The path is the one queryParameter insists on, so the address given out and the one
    // recognised cannot drift apart.
    return QStringLiteral("http://localhost:%1").arg(port) + CALLBACK_PATH;
}

std::optional<QString> GoogleAuthProtocol::host(const QString& setting, const QString& fallback, QString* error)
{
    QString value = platform::Settings::value(setting, fallback).trimmed();
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    const QString scheme = QStringLiteral("https://");
    const QString rest = value.mid(scheme.size());
    if (!value.startsWith(scheme, Qt::CaseInsensitive) || rest.isEmpty() || rest.contains(QLatin1Char('/')) ||
        rest.contains(QLatin1Char('?')) || rest.contains(QLatin1Char('@'))) {
        if (error)
            *error = QStringLiteral("Google's service is not at an https address of a host: check %1")
                         .arg(platform::Settings::mention(setting));
        return std::nullopt;
    }
    return value;
}

QString GoogleAuthProtocol::authUrl(const QString& authHost, const QString& clientId, const QString& scope,
                                    const QString& redirectUri, const QString& state, const QString& verifier)
{
    // The client id and state go in unencoded, so they must already be URL-safe, as a newNonce
    // text is.
    return authHost + AUTH_PATH + QLatin1Char('?') + QStringLiteral("client_id=") + clientId +
           QStringLiteral("&redirect_uri=") + urlEncode(redirectUri) + QStringLiteral("&scope=") +
           urlEncode(scope + QStringLiteral(" openid profile email")) +
           QStringLiteral("&response_type=code&access_type=offline&prompt=consent&state=") + state +
           QStringLiteral("&code_challenge=") + codeChallenge(verifier) +
           QStringLiteral("&code_challenge_method=S256");
}

QByteArray GoogleAuthProtocol::exchangeBody(const QString& clientId, const QString& clientSecret, const QString& code,
                                            const QString& redirectUri, const QString& verifier)
{
    // The code is still percent-encoded from the request line; encoding it again would turn "%2F"
    // into "%252F".
    return (QStringLiteral("client_id=") + clientId + QStringLiteral("&client_secret=") + clientSecret +
            QStringLiteral("&code=") + code + QStringLiteral("&grant_type=authorization_code&redirect_uri=") +
            urlEncode(redirectUri) + QStringLiteral("&code_verifier=") + verifier)
        .toUtf8();
}

QByteArray GoogleAuthProtocol::refreshBody(const QString& clientId, const QString& clientSecret,
                                           const QString& refreshToken)
{
    return (QStringLiteral("client_id=") + clientId + QStringLiteral("&client_secret=") + clientSecret +
            QStringLiteral("&refresh_token=") + refreshToken + QStringLiteral("&grant_type=refresh_token"))
        .toUtf8();
}

QString GoogleAuthProtocol::newNonce()
{
    // 32 bytes give 43 characters without padding, the shortest verifier PKCE allows.
    return platform::base64UrlEncode(platform::randomBytes(32));
}

QString GoogleAuthProtocol::codeChallenge(const QString& verifier)
{
    // The hash covers the verifier's text, not the random bytes behind it, because the server
    // hashes the text it receives.
    return platform::base64UrlEncode(platform::sha256Digest(verifier.toUtf8()));
}

std::optional<QString> GoogleAuthProtocol::queryParameter(const QString& requestLine, const QString& name)
{
    const QString start = QStringLiteral("GET ") + CALLBACK_PATH + QLatin1Char('?');
    if (!requestLine.startsWith(start))
        return std::nullopt;
    const qsizetype from = start.size();
    qsizetype to = requestLine.indexOf(QLatin1Char(' '), from);
    if (to < 0)
        to = requestLine.size();
    // With the "=" included, "code" does not match "code_x=1", and a part without "=" is passed
    // over.
    const QString prefix = name + QLatin1Char('=');
    for (const QStringView part : QStringView(requestLine).mid(from, to - from).split(QLatin1Char('&')))
        if (part.startsWith(prefix))
            return part.mid(prefix.size()).toString();
    return std::nullopt;
}

std::optional<QString> GoogleAuthProtocol::extractCodeFromRequest(const QString& requestLine)
{
    return queryParameter(requestLine, QStringLiteral("code"));
}

QString GoogleAuthProtocol::withoutQuery(const QString& requestLine)
{
    QString line = requestLine;
    const qsizetype query = line.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        const qsizetype end = line.indexOf(QLatin1Char(' '), query);
        line.remove(query, (end < 0 ? line.size() : end) - query);
    }
    // This follows the removal, so a "?" put in here is not taken for the start of a query.
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return line;
}

} // namespace tesmora
