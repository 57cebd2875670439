#pragma once

#include "kit/net/URLLoader.h"
#include "platform/Background.h"
#include "platform/Json.h"
#include "platform/Outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace tesmora {

// A one-shot request: the query variables come from the members of an object, in the
// object's order; the request carries the program's User-Agent. The answer text goes to
// the success callback, a failure's text to the error callback; then the agent disposes
// itself and calls nothing more.
//
// Answers that contain "<html" (an error or portal page) call neither callback. An error
// body that is a JSON object with a non-null "message" gives that message, trimmed, to
// the error callback; otherwise the client's error text ("Http Error #500", a refused
// certificate's text) goes there.
//
// The request itself is fetch(), synchronous, run on a worker owned by the agent; the
// agent's end cancels it, and no callback or event follows. The callbacks and the kit
// events "complete", "ioError" and "securityError" the agent dispatches on itself are the
// text form of fetch()'s outcome; a caller that reads the answer itself from its bytes
// uses loadWith().
//
// Main thread. The owner must not destroy an agent while one of its callbacks runs.
class DataAgent : public kit::URLLoader {
public:
    // Both callbacks take the text and a list of extra values (always empty here).
    using Callback = std::function<void(const QString&, const QList<QVariant>&)>;

    // The largest answer accepted; a bigger one is refused (Refused, TOO_LARGE).
    static constexpr qint64 MAX_ANSWER_BYTES = 5 * 1024 * 1024;
    // The failure's sentence for an answer over MAX_ANSWER_BYTES, by which a caller tells
    // it from a peer that did not verify (Refused too).
    inline static const QString TOO_LARGE = QStringLiteral("The answer is larger than 5 MiB");

    // The request the agent sends: postUrl with anObject's members as variables, the
    // program's User-Agent, method (null: "GET") and the answer limit.
    static kit::URLRequest requestFor(const QString& postUrl, const platform::JsonValue& anObject,
                                      const QString& method = {});
    // Sends request and waits for the whole answer: its body as it came, or the failure.
    // A failure's sentence is the service's own "message" when its error body is a JSON
    // object with one, else the client's text (never a header, a body or the query).
    // Returns Cancelled promptly once token turns. Any thread.
    static platform::Outcome<QByteArray> fetch(const kit::URLRequest& request, const platform::CancelToken& token);

    // Builds the request to postUrl with anObject's members as variables and, when
    // autoLoad, sends it at once. A null method means "GET".
    DataAgent(const QString& postUrl, Callback successFunctionCallback, Callback errorFunctionCallback,
              const platform::JsonValue& anObject, const QString& eventType = {}, bool autoLoad = true);
    ~DataAgent() override;

    // Sends the request built by the constructor (again, ending a transfer under way).
    void load();
    // Runs core (a synchronous request that reads its own answer, such as fetch() and a
    // reader) with the agent's request on the agent's worker; done gets the outcome on the
    // main thread, after the agent disposed itself. Neither callback is called. Nothing
    // follows dispose or the agent's end, which cancel core's token.
    template <typename T>
    void loadWith(std::function<platform::Outcome<T>(const kit::URLRequest&, const platform::CancelToken&)> core,
                  std::function<void(platform::Outcome<T>)> done);

    // Ends the agent (see dispose). Hides the loader's close.
    void close() { dispose(); }
    // Drops both callbacks and the listeners, cancels the transfer, forgets the request.
    // Nothing is called after it.
    void dispose();

    // Whether a transfer is under way. Hides the loader's, whose transfer the agent does not use.
    bool isLoading() const { return _loading; }
    const QString& postUrl() const { return _postUrl; }
    const QString& eventType() const { return _eventType; }
    const platform::JsonValue& anObject() const { return _anObject; }
    // The request built by the constructor; none after dispose.
    const std::optional<kit::URLRequest>& request() const { return _request; }
    bool isDisposed() const { return !_request.has_value(); }

private:
    void start(std::function<void(const platform::CancelToken&)> work, std::function<void()> done);
    void deliver(platform::Outcome<QByteArray> outcome);
    void handleSuccess(kit::Event& event);
    void handleIOError(kit::ErrorEvent& event);
    void handleSecurityError(kit::ErrorEvent& event);

    Callback _successFunctionCallback;
    Callback _errorFunctionCallback;
    platform::JsonValue _anObject;
    QString _eventType;
    QString _postUrl;
    std::optional<kit::URLRequest> _request;
    // The text of the answer being delivered through "complete".
    QString _answerText;
    bool _loading = false;
    // Owns the transfer: the agent's end cancels it and drops its result.
    QObject _life;
    platform::BackgroundJob _transfer;
};

template <typename T>
void DataAgent::loadWith(
    std::function<platform::Outcome<T>(const kit::URLRequest&, const platform::CancelToken&)> core,
    std::function<void(platform::Outcome<T>)> done)
{
    if (!_request)
        return;
    // Written by the worker before it hands over, read on the main thread after.
    auto result = std::make_shared<std::optional<platform::Outcome<T>>>();
    start([request = *_request, core = std::move(core),
           result](const platform::CancelToken& token) { result->emplace(core(request, token)); },
          [this, done = std::move(done), result] {
              dispose();
              if (done && result->has_value())
                  done(std::move(**result));
          });
}

} // namespace tesmora
