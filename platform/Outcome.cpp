#include "platform/Outcome.h"

#include "platform/Background.h"
#include "platform/HttpCancelToken.h"
#include "platform/HttpResponse.h"

namespace platform {

const char* failureKindName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::NotFound:
        return "not found";
    case FailureKind::Unauthorised:
        return "unauthorised";
    case FailureKind::Transport:
        return "transport";
    case FailureKind::Refused:
        return "refused";
    case FailureKind::Damaged:
        return "damaged";
    case FailureKind::Disk:
        return "disk";
    case FailureKind::Cancelled:
        return "cancelled";
    case FailureKind::Unexpected:
        break;
    }
    return "unexpected";
}

namespace {

FailureKind kindOfStatus(int status)
{
    if (status == 401 || status == 403)
        return FailureKind::Unauthorised;
    if (status == 404 || status == 410)
        return FailureKind::NotFound;
    // The peer is busy or broke: worth another try later, as a lost connection is.
    if (status >= 500 || status == 408 || status == 429)
        return FailureKind::Transport;
    return FailureKind::Unexpected;
}

} // namespace

Failure failureOf(const HttpResponse& response)
{
    FailureKind kind = FailureKind::Unexpected;
    switch (response.error) {
    case HttpErrorKind::None:
        // A caller asking why a successful reply failed has a reason of its own (an answer it
        // cannot read); it says so itself.
        return {FailureKind::Damaged, QStringLiteral("The answer could not be read"), response.status};
    case HttpErrorKind::InvalidRequest:
    case HttpErrorKind::TooLarge:
    case HttpErrorKind::TlsVerification: // the peer is not who the address names
        kind = FailureKind::Refused;
        break;
    case HttpErrorKind::Network:
    case HttpErrorKind::Timeout:
    case HttpErrorKind::Tls:
        kind = FailureKind::Transport;
        break;
    case HttpErrorKind::TooSlow:
        return {FailureKind::Transport, response.errorMessage, response.status, false, true};
    case HttpErrorKind::Protocol:
        kind = FailureKind::Damaged;
        break;
    case HttpErrorKind::Cancelled:
        kind = FailureKind::Cancelled;
        break;
    case HttpErrorKind::HttpStatus:
        kind = kindOfStatus(response.status);
        break;
    case HttpErrorKind::TrustStore:
        return {FailureKind::Refused, response.errorMessage, 0, true};
    }
    return {kind, response.errorMessage, response.status};
}

BadOutcomeAccess::BadOutcomeAccess(const Failure& failure)
    : std::logic_error(std::string("Outcome: value read from a failure (") + failureKindName(failure.kind) + "): " +
                       failure.sentence.toStdString())
{
}

std::shared_ptr<HttpCancelToken> httpCancelTokenFor(const CancelToken& token)
{
    auto http = std::make_shared<HttpCancelToken>();
    // The callback holds the request's token only weakly: a request that ended long ago
    // need not stay alive for as long as the job's token does.
    token.onCancel([weak = std::weak_ptr<HttpCancelToken>(http)] {
        if (auto live = weak.lock())
            live->cancel();
    });
    return http;
}

} // namespace platform
