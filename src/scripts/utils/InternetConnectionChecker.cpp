#include "scripts/utils/InternetConnectionChecker.h"

#include "platform/HttpRequest.h"
#include "platform/MainThread.h"
#include "platform/Storage.h"
#include "platform/TcpSocket.h"
#include "platform/Trace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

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

bool isRoutable(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        const std::uint32_t ip = ntohl(in->sin_addr.s_addr);
        const bool unset = ip == 0;
        const bool linkLocal = (ip >> 16) == 0xA9FE; // 169.254/16: no address was handed out
        return !unset && !linkLocal;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) &&
               !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
    }
    return false;
}

// Shared by a monitor's thread and its stop function.
struct Monitor {
    std::atomic<bool> running{true};
    std::mutex sleepMutex;
    std::condition_variable wake;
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
    while (monitor->running) {
        const bool answer = InternetConnectionChecker::isConnectedFast();
        {
            std::lock_guard call(monitor->callMutex);
            if (!monitor->running)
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
        std::unique_lock sleep(monitor->sleepMutex);
        monitor->wake.wait_for(sleep, interval, [&] { return !monitor->running; });
    }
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

bool InternetConnectionChecker::hasUsableInterface(const ifaddrs* interfaces)
{
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        const bool active = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
        if (active && i->ifa_addr && isRoutable(i->ifa_addr))
            return true;
    }
    return false;
}

bool InternetConnectionChecker::isConnectedFast()
{
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return false;
    const bool usable = hasUsableInterface(interfaces);
    ::freeifaddrs(interfaces);
    return usable;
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
    return isConnectedFast() || isConnectedSocket(primaryResolver(), DNS_PORT, timeoutSeconds) ||
           isConnectedSocket(secondaryResolver(), DNS_PORT, timeoutSeconds);
}

void InternetConnectionChecker::checkAsync(std::function<void(bool)> onResult)
{
    std::thread([onResult = std::move(onResult)]() mutable {
        const bool answer = isConnectedFast();
        platform::trace(answer ? QStringLiteral("true") : QStringLiteral("false"));
        if (onResult)
            platform::postToMain([onResult = std::move(onResult), answer] { onResult(answer); });
    }).detach();
}

InternetConnectionChecker::StopFunction
InternetConnectionChecker::monitorConnection(std::function<void(bool)> onChange, double intervalSeconds)
{
    auto monitor = std::make_shared<Monitor>();
    std::thread(runMonitor, monitor, std::move(onChange), toDuration(intervalSeconds)).detach();
    return [monitor] {
        monitor->running = false;
        {
            std::lock_guard sleep(monitor->sleepMutex);
        }
        monitor->wake.notify_all();
        if (currentMonitor != monitor.get()) {
            std::lock_guard waitForCallUnderWay(monitor->callMutex);
        }
    };
}

} // namespace tesmora
