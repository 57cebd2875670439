#pragma once

#include "platform/Background.h"
#include "platform/Outcome.h"
#include "scripts/utils/FailureWords.h"

#include <QString>
#include <functional>

namespace tesmora {

// Tells whether this machine can reach the internet, with probes of different cost. The
// program itself asks only isConnectedFast, which sends nothing. The resolvers and the
// web host the other probes contact are settings whose defaults are public services;
// tests point them at 127.0.0.1.
class InternetConnectionChecker {
public:
    InternetConnectionChecker() = delete;

    // Defaults of the settings "probe_resolver_primary", "probe_resolver_secondary" and
    // "probe_web_host" (environment TESMORA_PROBE_RESOLVER_PRIMARY and so on).
    static inline const QString GOOGLE_DNS = QStringLiteral("8.8.8.8");
    static inline const QString CLOUDFLARE_DNS = QStringLiteral("1.1.1.1");
    static inline const QString GOOGLE_HOST = QStringLiteral("www.google.com");
    static constexpr int TIMEOUT_SECONDS = 3;
    static constexpr int DNS_PORT = 53;

    // The sentences of the probes' failures; the socket's and the client's words go to
    // the trace. Made at each call: a setting is named where it is read now.
    static FailureWords failureWords();
    static QString primaryResolver();
    static QString secondaryResolver();
    static QString webHost();

    // Instant and silent: true when a network interface other than loopback is up and
    // running with a routable address. Never waits and sends nothing, so the time-out is
    // accepted and has no effect.
    static bool isConnectedFast(double timeoutSeconds = TIMEOUT_SECONDS);

    // The socket probe's core: a TCP connection to host:port within timeoutSeconds, closed
    // at once. An empty host means the primary resolver; a name is resolved by the system's
    // host lookup. Refused for a port outside 1 to 65535, Transport when nothing answers
    // in time, Cancelled once token turns (the wait ends at once). Any thread.
    static platform::Done reachSocket(const QString& host, int port, double timeoutSeconds,
                                      const platform::CancelToken& token);
    // The HTTP probe's core: a HEAD request to url answered with a status from 200 to 399
    // within timeoutSeconds. An empty url means plain http to the web host. The client's
    // failure by its kind otherwise; Cancelled once token turns. Any thread.
    static platform::Done reachHttp(const QString& url, double timeoutSeconds, const platform::CancelToken& token);

    // Whether reachSocket succeeds.
    static bool isConnectedSocket(const QString& host = {}, int port = DNS_PORT,
                                  double timeoutSeconds = TIMEOUT_SECONDS);

    // Whether reachHttp succeeds.
    static bool isConnectedHTTP(const QString& url = {}, double timeoutSeconds = TIMEOUT_SECONDS);

    // isConnectedFast, else a connection to either resolver on the DNS port.
    static bool isConnected(double timeoutSeconds = TIMEOUT_SECONDS);

    // Runs isConnectedFast (with the time-out) in the background, traces the answer and,
    // when onResult is given, hands it to onResult on the main thread. Returns at once.
    // The text is accepted for callers of the older form and not read. A static call has no
    // owner of its own: the check is the application's, and its exit drops the answer.
    // Main thread.
    static void checkAsync(std::function<void(bool)> onResult, const QString& text,
                           double timeoutSeconds = TIMEOUT_SECONDS);

    // Checks every intervalSeconds on a worker and calls onChange there with the first
    // answer and with every answer that differs from the one before. The returned function
    // stops the monitor: once it has returned, onChange is never called again (it may be
    // called from inside onChange itself). Safe to call more than once.
    using StopFunction = std::function<void()>;
    static StopFunction monitorConnection(std::function<void(bool)> onChange, double intervalSeconds = 5.0);

    static bool isSupported() { return true; }
};

} // namespace tesmora
