#include "scripts/utils/InternetConnectionChecker.h"

#include "platform/Background.h"
#include "platform/HttpRequest.h"
#include "platform/MainThread.h"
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

std::chrono::milliseconds toDuration(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = InternetConnectionChecker::TIMEOUT_SECONDS;
    return std::chrono::milliseconds(static_cast<long long>(std::clamp(seconds, 0.0, 86400.0) * 1000));
}

// A time-out for the network layer, where 0 would mean "the default".
int toTimeoutMs(double seconds)
{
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

void runMonitor(const std::shared_ptr<Monitor>& monitor, const std::function<void(bool)>& onChange,
                std::chrono::milliseconds interval)
{
    currentMonitor = monitor.get();
    std::optional<bool> last;
    while (!monitor->stopped.isCancelled()) {
        const bool answer = InternetConnectionChecker::isConnectedFast(1.0);
        {
            std::lock_guard call(monitor->callMutex);
            if (monitor->stopped.isCancelled())
                break;
            if (last != answer) {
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
    currentMonitor = nullptr;
}

} // namespace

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

bool InternetConnectionChecker::isConnectedSocket(const QString& host, int port, double timeoutSeconds)
{
    if (port < 1 || port > 65535)
        return false;
    try {
        const QString target = host.isEmpty() ? primaryResolver() : host;
        return platform::TcpSocket::connectTo(target.toUtf8(), static_cast<quint16>(port), toTimeoutMs(timeoutSeconds),
                                              nullptr) != nullptr;
    } catch (...) {
        return false;
    }
}

bool InternetConnectionChecker::isConnectedHTTP(const QString& url, double timeoutSeconds)
{
    platform::HttpRequest request(url.isEmpty() ? QStringLiteral("http://") + webHost() : url);
    request.method = "HEAD";
    request.connectTimeoutMs = toTimeoutMs(timeoutSeconds);
    request.readTimeoutMs = request.connectTimeoutMs;
    bool success = false;
    request.onStatus = [&](int status) { success = status >= 200 && status < 400; };
    request.onError = [&](const QString&) { success = false; };
    try {
        request.send();
    } catch (...) {
        return false;
    }
    return success;
}

bool InternetConnectionChecker::isConnected(double timeoutSeconds)
{
    return isConnectedFast(timeoutSeconds) || isConnectedSocket(primaryResolver(), DNS_PORT, timeoutSeconds) ||
           isConnectedSocket(secondaryResolver(), DNS_PORT, timeoutSeconds);
}

void InternetConnectionChecker::checkAsync(std::function<void(bool)> onResult, const QString&, double timeoutSeconds)
{
    platform::startInBackground([onResult = std::move(onResult), timeoutSeconds](const platform::CancelToken&) mutable {
        const bool answer = isConnectedFast(timeoutSeconds);
        platform::trace(answer ? QStringLiteral("true") : QStringLiteral("false"));
        if (onResult)
            platform::postToMain([onResult = std::move(onResult), answer] { onResult(answer); });
    });
}

InternetConnectionChecker::StopFunction
InternetConnectionChecker::monitorConnection(std::function<void(bool)> onChange, double intervalSeconds)
{
    auto monitor = std::make_shared<Monitor>();
    platform::startInBackground([monitor, onChange = std::move(onChange), interval = toDuration(intervalSeconds)](
                                    const platform::CancelToken& token) {
        // The application's exit stops the monitor like its stop function does.
        token.onCancel([stopped = monitor->stopped] { stopped.cancel(); });
        runMonitor(monitor, onChange, interval);
    });
    return [monitor] {
        monitor->stopped.cancel();
        if (currentMonitor != monitor.get()) {
            std::lock_guard waitForCallUnderWay(monitor->callMutex);
        }
    };
}

} // namespace tesmora
