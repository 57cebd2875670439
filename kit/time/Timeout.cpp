/*
 * Runs delayed calls, each on a single-shot QTimer of its own that is listed by id in a shared
 * table. An entry leaves the table when its timer fires or when it is cleared, whichever comes
 * first. The destruction of an owner goes through the same clearing.
 */
#include "kit/time/Timeout.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <limits>

namespace kit {
namespace {

// Pending calls; main thread only. The timers are children of the application object,
// so none outlives it.
struct Pending {
    QHash<quint64, QPointer<QTimer>> timers;
    quint64 nextId = 1;
};

Pending& pending()
{
    static Pending p;
    return p;
}

std::chrono::milliseconds interval(double ms)
{
    // Comparisons with NaN are false, so it needs a test of its own before the cast to int.
    if (std::isnan(ms) || ms < 0)
        return std::chrono::milliseconds(0);
    constexpr double limit = std::numeric_limits<int>::max();
    return std::chrono::milliseconds(static_cast<int>(std::min(ms, limit)));
}

} // namespace

TimeoutId setTimeout(std::function<void()> fn, double ms, QObject* owner)
{
    if (!fn)
        return {};
    const TimeoutId id{pending().nextId++};
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const bool hasOwner = owner != nullptr;
    QPointer<QObject> guard(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [id, timer, hasOwner, guard, fn = std::move(fn)] {
        // The entry goes before fn runs, so clearing the call's own id inside fn returns false.
        pending().timers.remove(id.value);
        // Deferred deletion keeps this lambda, and fn inside it, alive while fn runs.
        timer->deleteLater();
        if (hasOwner && guard.isNull())
            return;
        try {
            fn();
        } catch (...) {
            platform::reportUncaught(std::current_exception());
        }
    });
    if (owner)
        QObject::connect(owner, &QObject::destroyed, timer, [id] { clearTimeout(id); });
    pending().timers.insert(id.value, timer);
    timer->start(interval(ms));
    return id;
}

bool clearTimeout(TimeoutId id)
{
    const QPointer<QTimer> timer = pending().timers.take(id.value);
    if (timer.isNull())
        return false;
    timer->stop();
    timer->deleteLater();
    return true;
}

int pendingTimeouts()
{
    return static_cast<int>(pending().timers.size());
}

} // namespace kit
