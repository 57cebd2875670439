#pragma once

#include "kit/net/URLLoader.h"
#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace tesmora {

// A one-shot request through the kit's URL loader: the query variables come from the
// members of an object, in the object's order; the request carries the program's
// User-Agent. The answer text goes to the success callback, a failure's text to the
// error callback; then the agent disposes itself and calls nothing more.
//
// Answers that contain "<html" (an error or portal page) call neither callback. An error
// body that is a JSON object with a non-null "message" gives that message, trimmed, to
// the error callback; otherwise the loader's error text ("Http Error #500", a security
// error's text) goes there.
//
// Main thread. The owner must not destroy an agent while one of its callbacks runs.
class DataAgent : public kit::URLLoader {
public:
    // Both callbacks take the text and a list of extra values (always empty here).
    using Callback = std::function<void(const QString&, const QList<QVariant>&)>;

    // The largest answer accepted; a bigger one is an I/O error.
    static constexpr qint64 MAX_ANSWER_BYTES = 5 * 1024 * 1024;

    // Builds the request to postUrl with anObject's members as variables and, when
    // autoLoad, sends it at once. A null method means "GET".
    DataAgent(const QString& postUrl, Callback successFunctionCallback, Callback errorFunctionCallback,
              const platform::JsonValue& anObject, const QString& eventType = {}, bool autoLoad = true);
    ~DataAgent() override;

    // Ends the agent (see dispose). Hides the loader's close, which load() itself calls.
    void close() { dispose(); }
    // Drops both callbacks and the listeners, cancels the transfer, forgets the request.
    // Nothing is called after it.
    void dispose();

    const QString& postUrl() const { return _postUrl; }
    const QString& eventType() const { return _eventType; }
    const platform::JsonValue& anObject() const { return _anObject; }
    // The request built by the constructor; none after dispose.
    const std::optional<kit::URLRequest>& request() const { return _request; }
    bool isDisposed() const { return !_request.has_value(); }

private:
    void __onSuccess(kit::Event& event);
    void __onIOError(kit::ErrorEvent& event);
    void __onSecurityError(kit::ErrorEvent& event);

    Callback _successFunctionCallback;
    Callback _errorFunctionCallback;
    platform::JsonValue _anObject;
    QString _eventType;
    QString _postUrl;
    std::optional<kit::URLRequest> _request;
};

} // namespace tesmora
