/*
 * Carries one HTTP request from construction to a single reported end. The constructor builds the
 * request and registers the agent as listener to its own events. load() then runs fetch() on a
 * worker through start(), and deliver() turns the outcome into an event on the main thread, whose
 * handler calls the matching callback and disposes the agent. The loadWith() template shares
 * start() but bypasses the events. An empty _request marks the agent as ended, so nothing can be
 * sent after dispose().
 */
#include "scripts/services/DataAgent.h"

#include "kit/core/Background.h"
#include "kit/net/URLRequestMethod.h"
#include "platform/HttpClient.h"
#include "platform/HttpRequest.h"
#include "platform/Trace.h"
#include "scripts/data/UserAgent.h"
#include "scripts/vos/DiscogsResultsItem.h"

namespace tesmora {

namespace {

// The "message" a service put in its JSON error body, trimmed; null when there is none.
QString serviceMessageOf(const QByteArray& body)
{
    try {
        const platform::JsonValue parsed = platform::parseJson(body);
        if (!parsed.is_object())
            return {};
        const auto it = parsed.find("message");
        if (it == parsed.end() || it->is_null())
            return {};
        const QString text = DiscogsResultsItem::textOf(*it);
        // A message that textOf gives no text for is written out as JSON, so a null return is left
        // to mean that no message was found.
        return (text.isNull() ? QString::fromStdString(platform::writeJsonString(*it)) : text).trimmed();
    } catch (const platform::JsonError&) {
        // Not JSON (an HTML error page): the client's own text says enough.
        return {};
    }
}

} // namespace

kit::URLRequest DataAgent::requestFor(const QString& postUrl, const platform::JsonValue& anObject,
                                      const QString& method)
{
    kit::URLVariables urlVariables;
    // Anything but an object, JSON null included, gives a request without variables.
    if (anObject.is_object()) {
        for (const auto& [name, value] : anObject.items())
            urlVariables.set(QString::fromStdString(name), DiscogsResultsItem::textOf(value));
    }
    kit::URLRequest request;
    request.requestHeaders = {{UserAgent::HEADER, UserAgent::value()}};
    request.data = urlVariables;
    request.url = postUrl;
    request.method = method.isNull() ? kit::URLRequestMethod::GET : method;
    request.maxBytes = MAX_ANSWER_BYTES;
    return request;
}

platform::Outcome<QByteArray> DataAgent::fetch(const kit::URLRequest& request, const platform::CancelToken& token)
{
    if (token.isCancelled())
        return platform::Failure::cancelled();
    platform::HttpRequest http = request.toHttpRequest();
    // Ties the running request to the token, so a cancel during the transfer ends it; the test
    // above only covers a token that turned earlier.
    http.cancelToken = platform::httpCancelTokenFor(token);
    platform::HttpResponse response;
    try {
        response = platform::HttpClient::execute(http);
    } catch (const std::exception& e) {
        // The exception's words go to the trace alone, redacted; the caller gets a fixed sentence
        // and status 0, which deliver() reports as ioError.
        platform::trace(QStringLiteral("DataAgent: the request failed: ") + platform::redactSecrets(QString::fromUtf8(e.what())));
        return platform::Failure{platform::FailureKind::Transport, QStringLiteral("The service could not be reached"), 0};
    }
    if (response.ok())
        return std::move(response.body);
    platform::Failure failure = platform::failureOf(response);
    // DiscogsSearchManager::problemOf compares the sentence with this constant, so it must be set
    // unaltered.
    if (response.error == platform::HttpErrorKind::TooLarge)
        failure.sentence = TOO_LARGE;
    // Only the sentence is replaced, kind and status stay: a body of {"message": " Slow down "}
    // gives "Slow down".
    if (response.error == platform::HttpErrorKind::HttpStatus) {
        if (const QString message = serviceMessageOf(response.body); !message.isNull())
            failure.sentence = message;
    }
    return failure;
}

DataAgent::DataAgent(const QString& postUrl, Callback successFunctionCallback, Callback errorFunctionCallback,
                     const platform::JsonValue& anObject, const QString& eventType, bool autoLoad)
    : _successFunctionCallback(std::move(successFunctionCallback)),
      _errorFunctionCallback(std::move(errorFunctionCallback)),
      _anObject(anObject),
      _eventType(eventType.isNull() ? kit::URLRequestMethod::GET : eventType),
      _postUrl(postUrl)
{
    _request = requestFor(_postUrl, _anObject, _eventType);

    addEventListener(kit::Event::COMPLETE, this, &DataAgent::handleSuccess);
    addEventListener(kit::ErrorEvent::IO_ERROR, this, &DataAgent::handleIOError);
    addEventListener(kit::ErrorEvent::SECURITY_ERROR, this, &DataAgent::handleSecurityError);

    // With autoLoad false nothing is sent yet, which leaves the caller free to use loadWith()
    // instead.
    if (autoLoad)
        load();
}

DataAgent::~DataAgent()
{
    dispose();
}

void DataAgent::dispose()
{
    // Runs again from the destructor after a handler has already disposed the agent, so each step
    // must bear repeating.
    _successFunctionCallback = nullptr;
    _errorFunctionCallback = nullptr;
    removeEventListener(kit::Event::COMPLETE, this, &DataAgent::handleSuccess);
    removeEventListener(kit::ErrorEvent::IO_ERROR, this, &DataAgent::handleIOError);
    removeEventListener(kit::ErrorEvent::SECURITY_ERROR, this, &DataAgent::handleSecurityError);
    _transfer.cancel();
    _transfer = {};
    _loading = false;
    // Qualified because DataAgent::close() calls dispose(), and an unqualified call would recurse
    // without end.
    kit::URLLoader::close();
    _request.reset();
}

void DataAgent::load()
{
    if (!_request)
        return;
    auto result = std::make_shared<std::optional<platform::Outcome<QByteArray>>>();
    // The worker gets its own copy of the request, since dispose() may reset _request while it
    // runs; the shared result outlives this call for both lambdas.
    start([request = *_request, result](const platform::CancelToken& token) { result->emplace(fetch(request, token)); },
          [this, result] {
              if (result->has_value())
                  deliver(std::move(**result));
          });
}

void DataAgent::start(std::function<void(const platform::CancelToken&)> work, std::function<void()> done)
{
    // A second load() replaces the transfer under way, so one agent has at most one current
    // transfer.
    _transfer.cancel();
    _loading = true;
    _transfer = kit::runInBackground(&_life, std::move(work), [this, done = std::move(done)] {
        // Over before anyone hears of it: a listener may load again or end the agent.
        _transfer = {};
        _loading = false;
        done();
    });
}

void DataAgent::deliver(platform::Outcome<QByteArray> outcome)
{
    if (outcome.ok()) {
        // The event carries no text, so the answer waits in this member for handleSuccess.
        _answerText = QString::fromUtf8(outcome.value());
        kit::Event event(kit::Event::COMPLETE);
        dispatchEvent(event);
        return;
    }
    const platform::Failure& failure = outcome.failure();
    switch (failure.kind) {
    case platform::FailureKind::Cancelled:
        // A cancelled transfer ends the agent silently, with no event and no callback.
        dispose();
        return;
    case platform::FailureKind::Refused: {
        // The peer is not who the address names, or its answer is over the limit.
        kit::ErrorEvent event(kit::ErrorEvent::SECURITY_ERROR, failure.sentence);
        dispatchEvent(event);
        return;
    }
    default: {
        kit::ErrorEvent event(kit::ErrorEvent::IO_ERROR, failure.sentence, failure.status);
        dispatchEvent(event);
        return;
    }
    }
}

void DataAgent::handleSuccess(kit::Event&)
{
    // Moved to a local, which leaves the member empty and keeps the text alive if the callback
    // disposes the agent.
    const QString text = std::exchange(_answerText, QString());
    // Taken before the call: the callback may end this agent.
    const Callback success = _successFunctionCallback;
    // The test is case-sensitive: a page starting "<HTML" does reach the callback.
    if (!text.contains(QLatin1String("<html")) && success)
        success(text, {});
    // Comes after the callback, so a load() started inside the callback is cancelled here.
    dispose();
}

void DataAgent::handleIOError(kit::ErrorEvent& event)
{
    // Copied because the callback may call close(), which empties the member while it is still
    // running.
    const Callback error = _errorFunctionCallback;
    if (error)
        error(event.text(), {});
    dispose();
}

void DataAgent::handleSecurityError(kit::ErrorEvent& event)
{
    const Callback error = _errorFunctionCallback;
    // Shares the error callback with ioError, so the callback can tell the two apart only by the
    // text.
    if (error)
        error(event.text(), {});
    dispose();
}

} // namespace tesmora
