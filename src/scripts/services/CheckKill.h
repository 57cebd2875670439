#pragma once

#include "platform/Background.h"
#include "platform/Json.h"
#include "platform/Outcome.h"
#include "scripts/utils/FailureWords.h"

#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace tesmora {

// The remote switch: the maker's small JSON document whose member "kill" can turn the
// user interface off. Constructing a CheckKill starts one fetch and returns at once;
// callers drop the object straight away, so the fetch is not the object's: it belongs to
// an owner, the application unless the caller names another. The answer is applied on
// the main thread while that owner lives: it sets AppManager's isKill (announced with
// "event-kill", off as well) and then marks the switch as read for this run
// (Constants::IS_END_CHECKD). A failed fetch changes nothing, so the next caller tries
// again. Nothing reaches the user; failures are traced.
class CheckKill {
public:
    // The setting that holds the switch's address, and its default's path below the
    // product's web address.
    inline static const QString URL_SETTING = QStringLiteral("remote_switch_url");
    inline static const QString DEFAULT_PATH = QStringLiteral("/checkk.json");
    // The most a switch's answer may be: it is a few bytes of JSON.
    static constexpr qint64 MAX_REPLY_BYTES = qint64(1) << 20;

    // Asks the connectivity check (no network traffic); when it answers true, fetches the
    // switch in the background and applies its answer on the main thread. Destroying
    // owner (the application when null) cancels the fetch and drops its answer. Main thread.
    explicit CheckKill(QObject* owner = nullptr);

    // The switch's address: the setting, else the product's web address + DEFAULT_PATH.
    static QString switchUrl();

    // The sentences of the switch's failures (nobody is shown them: a failed fetch changes
    // nothing); the client's and the parser's words go to the trace.
    static const FailureWords& failureWords();
    // The fetch, synchronous: requests baseUrl + "?ts=" + the time in milliseconds, traces
    // "STATUS: " and "ERROR: " lines, and returns the parsed answer. Refused when the
    // address is not https or the reply is longer than MAX_REPLY_BYTES, Damaged when it is
    // not JSON or is JSON null, Cancelled once token turns (the request stops at once),
    // else the client's failure by its kind. Any thread.
    static platform::Outcome<platform::JsonValue> fetchSwitch(const QString& baseUrl,
                                                              const platform::CancelToken& token = {});
    // The same, the answer or nothing.
    static std::optional<platform::JsonValue> fetchAnswer(const QString& baseUrl,
                                                          const platform::CancelToken& token = {});

    // Whether the answer turns the switch on: see the table in the implementation.
    static bool isKillAnswer(const platform::JsonValue& answer);

    // Applies an answer: isKill set (every time), then IS_END_CHECKD. Main thread only.
    static void applyAnswer(const platform::JsonValue& answer);

    // Replaces the connectivity check the constructor asks (InternetConnectionChecker's
    // fast check when none is set). A test machine may have no interface but loopback.
    using ConnectivityCheck = std::function<bool()>;
    static void setConnectivityCheck(ConnectivityCheck check);
};

} // namespace tesmora
