/*
 * Answers whether the machine is online in two ways: a local look at its network interfaces, and
 * real probes that open a TCP connection or send an HTTP request. The probes return a
 * platform::Done, which the bool methods reduce to ok(). checkAsync and the monitor use the local
 * look alone, so neither opens a connection. A monitor's worker and its stop function share one
 * Monitor: the token ends the loop, and the mutex lets stop wait for a callback under way.
 */
#include "scripts/utils/InternetConnectionChecker.h"

#include "kit/core/Background.h"
#include "platform/HttpRequest.h"
#include "platform/Network.h"
#include "platform/Storage.h"
#include "platform/TcpSocket.h"
#include "platform/Trace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

namespace tesmora {
namespace {

const QString PROBE_FAILED = QStringLiteral("The connection could not be checked");

// Words a socket failure through the same table that reachHttp uses, so that both probes report in
// the same sentences.
platform::Failure probeFailure(platform::FailureKind kind, const QString& detail)
{
    return InternetConnectionChecker::failureWords().told({kind, detail, 0});
}

std::chrono::milliseconds toDuration(double seconds)
{
    // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined,
    // so it becomes the default of 3 seconds. Infinity takes the same path instead of being
    // clamped to a day.
    if (!std::isfinite(seconds))
        seconds = InternetConnectionChecker::TIMEOUT_SECONDS;
    // Clamped before the cast: -5 gives 0 ms, 2.5 gives 2500 ms, and anything above a day gives
    // 86,400,000 ms, which still fits the int of toTimeoutMs.
    return std::chrono::milliseconds(static_cast<long long>(std::clamp(seconds, 0.0, 86400.0) * 1000));
}

// A time-out for the network layer, where 0 would mean "the default".
int toTimeoutMs(double seconds)
{
    // A time-out of 0.0004 s is cut to 0 ms by the conversion and raised to 1 here, as are zero
    // and negative ones.
    return static_cast<int>(std::max<long long>(1, toDuration(seconds).count()));
}

// Shared by a monitor's job and its stop function.
struct Monitor {
    platform::CancelToken stopped;
    // Held while onChange runs, so that stop() can wait for a call under way to end.
    std::mutex callMutex;
};

// The monitor whose thread is the current one, so that stop() called from inside onChange
// does not wait for itself.
thread_local const Monitor* currentMonitor = nullptr;

// Polls until the token is cancelled, reporting changes only. The mutex is held for the callback
// but not for the check or the pause, so stop() waits for at most one onChange call.
void runMonitor(const std::shared_ptr<Monitor>& monitor, const std::function<void(bool)>& onChange,
                std::chrono::milliseconds interval)
{
    currentMonitor = monitor.get();
    // Empty until the first answer. An empty optional differs from both true and false, so the
    // first answer is reported even when it is false.
    std::optional<bool> last;
    while (!monitor->stopped.isCancelled()) {
        const bool answer = InternetConnectionChecker::isConnectedFast(1.0);
        {
            std::lock_guard call(monitor->callMutex);
            // Checked again under the lock because stop() may have cancelled since the loop
            // condition. As stop() cancels before it locks, either this test sees the cancellation
            // or stop() waits for the call below to end.
            if (monitor->stopped.isCancelled())
                break;
            // The answers true, true, false, false, true lead to three calls: true, false, true.
            if (last != answer) {
                // Stored before the call, so an onChange that throws is not called again for the
                // same answer.
                last = answer;
                try {
                    onChange(answer);
                } catch (const std::exception& e) {
                    platform::trace(QStringLiteral("Connection monitor: ") + QString::fromUtf8(e.what()));
                } catch (...) {
                    platform::trace(QStringLiteral("Connection monitor: unknown error"));
                }
            }
        }
        monitor->stopped.waitCancelled(interval);
    }
    // The thread may go on to other work, which must not be taken for this monitor's callback.
    currentMonitor = nullptr;
}

} // namespace

FailureWords InternetConnectionChecker::failureWords()
{
    // The sentences are matched to FailureWords by position, so their order must follow its
    // declaration.
    return FailureWords{
        QStringLiteral("Connection probe"),
        QStringLiteral("The internet connection seems to work, but the address checked was not found"),
        QStringLiteral("The internet connection seems to work, but the address checked refused the check"),
        QStringLiteral("There seems to be no internet connection: check the network and try again"),
        QStringLiteral("The connection could not be checked: check %1 for a usable address or port")
            .arg(platform::Settings::mention({QStringLiteral("probe_resolver_primary"),
                                              QStringLiteral("probe_resolver_secondary"),
                                              QStringLiteral("probe_web_host")})),
        QStringLiteral("The internet connection seems to work, but the answer to the check could not be read"),
        PROBE_FAILED,
        PROBE_FAILED,
        QStringLiteral("The internet connection seems to work, but the check was answered too slowly"),
    };
}

QString InternetConnectionChecker::primaryResolver()
{
    return platform::Settings::value(QStringLiteral("probe_resolver_primary"), GOOGLE_DNS);
}

QString InternetConnectionChecker::secondaryResolver()
{
    return platform::Settings::value(QStringLiteral("probe_resolver_secondary"), CLOUDFLARE_DNS);
}

QString InternetConnectionChecker::webHost()
{
    return platform::Settings::value(QStringLiteral("probe_web_host"), GOOGLE_HOST);
}

bool InternetConnectionChecker::isConnectedFast(double)
{
    return platform::hasUsableNetworkInterface();
}

platform::Done InternetConnectionChecker::reachSocket(const QString& host, int port, double timeoutSeconds,
                                                     const platform::CancelToken& token)
{
    using Kind = platform::FailureKind;
    // Tested before the cast to quint16 below, which would wrap 65616 to port 80. A bad port is
    // reported as Refused even when the token is already cancelled.
    if (port < 1 || port > 65535)
        return probeFailure(Kind::Refused, QStringLiteral("The port %1 is not a port").arg(port));
    if (token.isCancelled())
        return platform::Failure::cancelled();
    try {
        const QString target = host.isEmpty() ? primaryResolver() : host;
        // Held in a local because connectTo gets only the raw pointer, which must stay valid until
        // it returns.
        const auto stop = platform::httpCancelTokenFor(token);
        if (!platform::TcpSocket::connectTo(target.toUtf8(), static_cast<quint16>(port), toTimeoutMs(timeoutSeconds),
                                            stop.get()))
            return probeFailure(Kind::Transport, QStringLiteral("Cannot connect"));
        return {};
    } catch (const platform::TcpSocket::Error& e) {
        // Kept apart from Transport so that a caller who cancelled is not told that the network is
        // down.
        if (e.failure() == platform::TcpSocket::Failure::Cancelled)
            return platform::Failure::cancelled();
        return probeFailure(Kind::Transport, e.message());
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Socket probe: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        platform::trace(QStringLiteral("Socket probe: an error of unknown kind"));
    }
    // Reached only after one of the last two handlers. The details went to the trace, and the
    // caller gets the general sentence.
    return platform::Failure{Kind::Unexpected, PROBE_FAILED, 0};
}

platform::Done InternetConnectionChecker::reachHttp(const QString& url, double timeoutSeconds,
                                                   const platform::CancelToken& token)
{
    if (token.isCancelled())
        return platform::Failure::cancelled();
    try {
        platform::HttpRequest request(url.isEmpty() ? QStringLiteral("http://") + webHost() : url);
        request.method = "HEAD";
        request.connectTimeoutMs = toTimeoutMs(timeoutSeconds);
        request.readTimeoutMs = request.connectTimeoutMs;
        request.cancelToken = platform::httpCancelTokenFor(token);
        const platform::HttpResponse& response = request.send();
        if (!response.ok())
            return failureWords().told(platform::failureOf(response));
        return {};
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("HTTP probe: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        platform::trace(QStringLiteral("HTTP probe: an error of unknown kind"));
    }
    return platform::Failure{platform::FailureKind::Unexpected, PROBE_FAILED, 0};
}

bool InternetConnectionChecker::isConnectedSocket(const QString& host, int port, double timeoutSeconds)
{
    // The empty token is one nobody else holds, so this call cannot be cancelled and may block for
    // the time-out.
    return reachSocket(host, port, timeoutSeconds, {}).ok();
}

bool InternetConnectionChecker::isConnectedHTTP(const QString& url, double timeoutSeconds)
{
    return reachHttp(url, timeoutSeconds, {}).ok();
}

bool InternetConnectionChecker::isConnected(double timeoutSeconds)
{
    // Ordered by cost: with a usable interface nothing is sent. Otherwise the resolvers are tried
    // one after the other, each with the full time-out, so 3 seconds can become about 6.
    return isConnectedFast(timeoutSeconds) || isConnectedSocket(primaryResolver(), DNS_PORT, timeoutSeconds) ||
           isConnectedSocket(secondaryResolver(), DNS_PORT, timeoutSeconds);
}

void InternetConnectionChecker::checkAsync(std::function<void(bool)> onResult, const QString&, double timeoutSeconds)
{
    kit::runInBackground(
        kit::applicationOwner(),
        [timeoutSeconds](const platform::CancelToken&) {
            const bool answer = isConnectedFast(timeoutSeconds);
            platform::trace(answer ? QStringLiteral("true") : QStringLiteral("false"));
            return answer;
        },
        [onResult = std::move(onResult)](bool answer) {
            // Calling an empty std::function would throw, so a caller that wants only the trace
            // may pass none.
            if (onResult)
                onResult(answer);
        });
}

InternetConnectionChecker::StopFunction
InternetConnectionChecker::monitorConnection(std::function<void(bool)> onChange, double intervalSeconds)
{
    // Shared because the job and the stop function both outlive this call, and either may be the
    // last to let go.
    auto monitor = std::make_shared<Monitor>();
    platform::startInBackground([monitor, onChange = std::move(onChange), interval = toDuration(intervalSeconds)](
                                    const platform::CancelToken& token) {
        // The application's exit stops the monitor like its stop function does.
        token.onCancel([stopped = monitor->stopped] { stopped.cancel(); });
        runMonitor(monitor, onChange, interval);
    });
    return [monitor] {
        // Cancelling must come before the lock. The other way round, a new onChange call could
        // start after the wait had ended.
        monitor->stopped.cancel();
        // Inside onChange this thread already holds callMutex, and a std::mutex must not be locked
        // twice by one thread.
        if (currentMonitor != monitor.get()) {
            std::lock_guard waitForCallUnderWay(monitor->callMutex);
        }
    };
}

} // namespace tesmora
