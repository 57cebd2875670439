#include "scripts/drive/DriveTransport.h"

#include "platform/HttpCancelToken.h"
#include "platform/HttpRequest.h"
#include "platform/Trace.h"

namespace tesmora {

DriveTransport::DriveTransport(QString accessToken) : _accessToken(std::move(accessToken))
{
    platform::registerSecret(_accessToken);
}

bool DriveTransport::cancelled() const
{
    return _cancelToken && _cancelToken->cancelled();
}

platform::Failure DriveTransport::unreadable(const std::exception& e)
{
    _detail = QString::fromUtf8(e.what());
    return {platform::FailureKind::Damaged,
            QStringLiteral("Google Drive sent an answer that could not be used: try again later"), 0};
}

platform::Failure DriveTransport::failed(const platform::HttpResponse& response)
{
    platform::Failure failure = platform::failureOf(response);
    _detail = failure.sentence;
    failure.sentence = sentenceFor(response);
    return failure;
}

QString DriveTransport::sentenceFor(const platform::HttpResponse& response)
{
    switch (response.error) {
    case platform::HttpErrorKind::HttpStatus:
        if (response.status == 401)
            return QStringLiteral("Google Drive no longer accepts this sign-in: sign in again");
        if (response.status == 403)
            return QStringLiteral("Google Drive refused the request: try again later, or sign in again if it keeps "
                                  "refusing");
        if (response.status == 404 || response.status == 410)
            return QStringLiteral("A file on Google Drive went away during the transfer: try again");
        if (response.status == 429)
            return QStringLiteral("Google Drive asks to wait: try again in a minute");
        if (response.status >= 500 || response.status == 408)
            return QStringLiteral("Google Drive is not answering properly right now: try again later");
        return QStringLiteral("Google Drive turned the request down: try again later");
    case platform::HttpErrorKind::Network:
    case platform::HttpErrorKind::Timeout:
    case platform::HttpErrorKind::Tls:
        return QStringLiteral("Google Drive could not be reached: check the connection and try again");
    case platform::HttpErrorKind::Protocol:
        return QStringLiteral("The connection to Google Drive broke off: try again");
    case platform::HttpErrorKind::TlsVerification:
        return QStringLiteral("Google Drive's identity could not be verified, so nothing was sent: check the "
                              "system's certificates");
    case platform::HttpErrorKind::TooLarge:
        return QStringLiteral("Google Drive's answer was larger than this program accepts");
    case platform::HttpErrorKind::InvalidRequest:
        return QStringLiteral("The request to Google Drive could not be made: check the google_api_host setting");
    case platform::HttpErrorKind::Cancelled:
        return platform::Failure::cancelled().sentence;
    case platform::HttpErrorKind::TrustStore:
        return response.errorMessage; // names the ca_bundle setting to mend
    case platform::HttpErrorKind::None:
        break;
    }
    return QStringLiteral("Google Drive sent an answer that could not be used: try again later");
}

platform::Outcome<QByteArray> DriveTransport::send(const DriveRequest& request)
{
    for (int attempt = 0;; ++attempt) {
        if (cancelled()) {
            _detail = QStringLiteral("Cancelled");
            return platform::Failure::cancelled();
        }
        platform::HttpRequest http(request.url);
        http.method = request.method;
        http.cancelToken = _cancelToken;
        for (qsizetype i = 0; i <= qsizetype(request.headers.size()); ++i) {
            if (i == request.authorizationAt)
                http.addHeader("Authorization", "Bearer " + _accessToken.toUtf8());
            if (i < qsizetype(request.headers.size()))
                http.addHeader(request.headers[size_t(i)].first, request.headers[size_t(i)].second);
        }
        if (request.body) {
            http.setBody(*request.body);
            http.bodyContinued = request.bodyContinued;
        }
        const platform::HttpResponse& response = http.send();
        if (response.ok())
            return response.body;
        platform::Failure failure = failed(response);
        if (response.status != 401 || attempt > 0 || !_renewer)
            return failure;
        QString renewed;
        try {
            renewed = _renewer();
        } catch (const std::exception& e) {
            platform::trace(QStringLiteral("Token renewal failed: ") + QString::fromUtf8(e.what()));
        }
        // A renewal cut off by the cancel token says nothing about the sign-in.
        if (cancelled()) {
            _detail = QStringLiteral("Cancelled");
            return platform::Failure::cancelled();
        }
        if (renewed.isEmpty())
            return failure;
        _accessToken = renewed;
        platform::registerSecret(_accessToken);
    }
}

} // namespace tesmora
