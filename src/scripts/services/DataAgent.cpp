#include "scripts/services/DataAgent.h"

#include "kit/net/URLRequestMethod.h"
#include "scripts/services/UserAgent.h"
#include "scripts/vos/DiscogsResultsItem.h"

namespace tesmora {

DataAgent::DataAgent(const QString& postUrl, Callback successFunctionCallback, Callback errorFunctionCallback,
                     const platform::JsonValue& anObject, const QString& eventType, bool autoLoad)
    : _successFunctionCallback(std::move(successFunctionCallback)),
      _errorFunctionCallback(std::move(errorFunctionCallback)),
      _anObject(anObject),
      _eventType(eventType.isNull() ? kit::URLRequestMethod::GET : eventType),
      _postUrl(postUrl)
{
    kit::URLVariables urlVariables;
    if (_anObject.is_object()) {
        for (const auto& [name, value] : _anObject.items())
            urlVariables.set(QString::fromStdString(name), DiscogsResultsItem::textOf(value));
    }
    kit::URLRequest request;
    request.requestHeaders = {{UserAgent::HEADER, UserAgent::value()}};
    request.data = urlVariables;
    request.url = _postUrl;
    request.method = _eventType;
    request.maxBytes = MAX_ANSWER_BYTES;
    _request = request;

    addEventListener(kit::Event::COMPLETE, this, &DataAgent::__onSuccess);
    addEventListener(kit::ErrorEvent::IO_ERROR, this, &DataAgent::__onIOError);
    addEventListener(kit::ErrorEvent::SECURITY_ERROR, this, &DataAgent::__onSecurityError);

    if (autoLoad)
        load(*_request);
}

DataAgent::~DataAgent()
{
    dispose();
}

void DataAgent::dispose()
{
    _successFunctionCallback = nullptr;
    _errorFunctionCallback = nullptr;
    removeEventListener(kit::Event::COMPLETE, this, &DataAgent::__onSuccess);
    removeEventListener(kit::ErrorEvent::IO_ERROR, this, &DataAgent::__onIOError);
    removeEventListener(kit::ErrorEvent::SECURITY_ERROR, this, &DataAgent::__onSecurityError);
    kit::URLLoader::close();
    _request.reset();
}

void DataAgent::__onSuccess(kit::Event&)
{
    const QVariant received = data();
    const QString text = received.isValid() ? received.toString() : QString();
    // Taken before the call: the callback may end this agent.
    const Callback success = _successFunctionCallback;
    if (!text.contains(QLatin1String("<html")) && success)
        success(text, {});
    dispose();
}

void DataAgent::__onIOError(kit::ErrorEvent& event)
{
    const Callback error = _errorFunctionCallback;
    if (error) {
        QString message = event.text();
        if (data().isValid()) {
            try {
                const platform::JsonValue body = platform::parseJson(bytes());
                if (body.is_object()) {
                    const auto it = body.find("message");
                    if (it != body.end() && !it->is_null()) {
                        const QString text = DiscogsResultsItem::textOf(*it);
                        message = (text.isNull() ? QString::fromStdString(platform::writeJsonString(*it)) : text)
                                      .trimmed();
                    }
                }
            } catch (const platform::JsonError&) {
                // Not JSON (an HTML error page): the loader's own text says enough.
            }
        }
        error(message, {});
    }
    dispose();
}

void DataAgent::__onSecurityError(kit::ErrorEvent& event)
{
    const Callback error = _errorFunctionCallback;
    if (error)
        error(event.text(), {});
    dispose();
}

} // namespace tesmora
