/*
 * Runs one HTTP transfer at a time in the background and reports it through events on the main
 * thread. load closes the previous transfer, resets the results and starts a worker, which posts
 * status, progress and outcome back; the deliver methods and finish store what arrives and then
 * dispatch it. The worker touches none of those fields itself. A transfer that reaches finish ends
 * in one event: complete, security error or I/O error.
 */
#include "kit/net/URLLoader.h"

#include "kit/core/Background.h"
#include "kit/net/HTTPStatusEvent.h"
#include "platform/HttpCancelToken.h"
#include "platform/HttpClient.h"
#include "platform/HttpRequest.h"

#include <chrono>

namespace kit {

struct URLLoader::Outcome {
    platform::HttpResponse response;
    // Set when a status came in, so an error reply such as a 404 still offers its body as data.
    bool hadReply = false;
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

std::vector<URLRequestHeader> toKit(const platform::HttpHeaders& headers)
{
    std::vector<URLRequestHeader> out;
    out.reserve(headers.size());
    for (const platform::HttpHeader& h : headers)
        out.push_back({QString::fromUtf8(h.name), QString::fromUtf8(h.value)});
    return out;
}

} // namespace

URLLoader::URLLoader() = default;

URLLoader::URLLoader(const URLRequest& request)
{
    load(request);
}

URLLoader::~URLLoader()
{
    close();
}

void URLLoader::close()
{
    // Ends the transfer silently: no event is dispatched, and the results so far stay readable
    // until the next load.
    _transfer.cancel();
    _transfer = {};
    _loading = false;
}

void URLLoader::load(const URLRequest& request)
{
    // Comes before the reset, so that nothing posted by the old transfer can write into the
    // cleared fields.
    close();
    _bytes.clear();
    _hasData = false;
    _status = 0;
    _bytesLoaded = 0;
    _bytesTotal = 0;

    platform::HttpRequest http = request.toHttpRequest();
    http.cancelToken = std::make_shared<platform::HttpCancelToken>();
    _loading = true;
    // The worker reaches the loader only through post, whose calls run on the main thread
    // while the loader (the owner's holder) lives and the transfer was not closed.
    _transfer = runInBackgroundReporting(
        &_owner, [this, http = std::move(http)](const platform::CancelToken& token, const PostToOwner& post) mutable {
            // Passes a cancelled transfer on to the HTTP request, which has a token of its own.
            token.onCancel([cancel = http.cancelToken] { cancel->cancel(); });
            Clock::time_point lastProgress{};
            http.onHeaders = [&](int status, const platform::HttpHeaders& headers) {
                // Converted to an owned copy here, because the posted call runs later, when the
                // reference may be gone.
                post([this, status, headers = toKit(headers)]() mutable { deliverStatus(status, std::move(headers)); });
            };
            http.onProgress = [&](qint64 received, qint64 total) {
                const auto now = Clock::now();
                // Reports less than 50 ms after the last one are dropped, which keeps the main
                // thread from being flooded; the one where received equals total always passes.
                if (now - lastProgress < kProgressInterval && received != total)
                    return;
                lastProgress = now;
                post([this, received, total] { deliverProgress(received, total); });
            };
            Outcome outcome;
            try {
                outcome.response = platform::HttpClient::execute(http);
            } catch (const std::exception& e) {
                // An exception becomes an ordinary failure, so finish still runs and loading ends.
                outcome.response.error = platform::HttpErrorKind::Network;
                outcome.response.errorMessage = QString::fromUtf8(e.what());
            }
            outcome.hadReply = outcome.response.status != 0;
            post([this, outcome = std::move(outcome)]() mutable { finish(std::move(outcome)); });
        });
}

QVariant URLLoader::data() const
{
    // Null until a reply has finished. The bytes are decoded at each call, so the format can be
    // changed after loading.
    if (!_hasData)
        return {};
    if (_dataFormat == URLLoaderDataFormat::BINARY)
        return QVariant(_bytes);
    return QVariant(QString::fromUtf8(_bytes));
}

void URLLoader::deliverStatus(int status, std::vector<URLRequestHeader> headers)
{
    _status = status;
    HTTPStatusEvent event(HTTPStatusEvent::HTTP_STATUS, status, std::move(headers));
    dispatchEvent(event);
}

void URLLoader::deliverProgress(qint64 loaded, qint64 total)
{
    _bytesLoaded = loaded;
    // A negative total is stored as 0, which finish replaces with the size of the body.
    _bytesTotal = std::max<qint64>(total, 0);
    ProgressEvent event(ProgressEvent::PROGRESS, _bytesLoaded, _bytesTotal);
    dispatchEvent(event);
}

void URLLoader::finish(Outcome outcome)
{
    // The transfer is over before anyone hears of it: a listener may load again or
    // destroy the loader.
    _transfer = {};
    _loading = false;
    platform::HttpResponse& response = outcome.response;
    _status = response.status;
    // A body over the size limit does not count as data, even though a status arrived.
    _hasData = outcome.hadReply && response.error != platform::HttpErrorKind::TooLarge;
    _bytes = std::move(response.body);
    _bytesLoaded = _bytes.size();
    if (_bytesTotal == 0)
        _bytesTotal = _bytes.size();

    // From here on only the local outcome is read and each branch ends with its dispatch, so no
    // member is used after a listener has run.
    if (response.ok()) {
        Event event(Event::COMPLETE);
        dispatchEvent(event);
    } else if (response.error == platform::HttpErrorKind::TlsVerification) {
        ErrorEvent event(ErrorEvent::SECURITY_ERROR, response.errorMessage);
        dispatchEvent(event);
    } else {
        ErrorEvent event(ErrorEvent::IO_ERROR, response.errorMessage, response.status);
        dispatchEvent(event);
    }
}

} // namespace kit
