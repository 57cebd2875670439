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
    return {platform::FailureKind::Damaged, QString::fromUtf8(e.what()), 0};
}

platform::Outcome<QByteArray> DriveTransport::send(const DriveRequest& request)
{
    for (int attempt = 0;; ++attempt) {
        if (cancelled())
            return platform::Failure::cancelled();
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
        platform::Failure failure = platform::failureOf(response);
        if (response.status != 401 || attempt > 0 || !_renewer)
            return failure;
        QString renewed;
        try {
            renewed = _renewer();
        } catch (const std::exception& e) {
            platform::trace(QStringLiteral("Token renewal failed: ") + QString::fromUtf8(e.what()));
        }
        // A renewal cut off by the cancel token says nothing about the sign-in.
        if (cancelled())
            return platform::Failure::cancelled();
        if (renewed.isEmpty())
            return failure;
        _accessToken = renewed;
        platform::registerSecret(_accessToken);
    }
}

} // namespace tesmora
