#include "platform/MainThread.h"

#include "platform/Trace.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <exception>

namespace platform {
namespace {

struct Posted {
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    // True while a drain request sits in Qt's queue, so a burst of posts costs one wake-up.
    std::atomic<bool> wakePending{false};
    std::mutex handlerMutex;
    UncaughtHandler handler;
};

Posted& posted()
{
    static Posted p;
    return p;
}

void requestDrain()
{
    auto& p = posted();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // The first runPostedCallbacks() after the application exists picks the work up.
    if (p.wakePending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            posted().wakePending = false;
            runPostedCallbacks();
        },
        Qt::QueuedConnection);
}

// Work posted before the application object existed runs as soon as its loop turns.
void drainAtStartup()
{
    auto& p = posted();
    bool pending;
    {
        std::lock_guard lock(p.mutex);
        pending = !p.queue.empty();
    }
    if (pending)
        requestDrain();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(drainAtStartup)

void postToMain(std::function<void()> fn)
{
    if (!fn)
        return;
    {
        auto& p = posted();
        std::lock_guard lock(p.mutex);
        p.queue.push_back(std::move(fn));
    }
    requestDrain();
}

void postToMain(QObject* context, std::function<void()> fn)
{
    if (!fn || !context)
        return;
    // Through the same queue as every other post, so that order between them holds.
    postToMain([guard = QPointer<QObject>(context), fn = std::move(fn)] {
        if (guard)
            fn();
    });
}

int runPostedCallbacks()
{
    auto& p = posted();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(p.mutex);
        batch.swap(p.queue);
    }
    int count = 0;
    for (auto& fn : batch) {
        try {
            fn();
        } catch (...) {
            reportUncaught(std::current_exception());
        }
        ++count;
    }
    return count;
}

void setUncaughtHandler(UncaughtHandler handler)
{
    auto& p = posted();
    std::lock_guard lock(p.handlerMutex);
    p.handler = std::move(handler);
}

void reportUncaught(std::exception_ptr error)
{
    UncaughtHandler handler;
    {
        auto& p = posted();
        std::lock_guard lock(p.handlerMutex);
        handler = p.handler;
    }
    if (handler) {
        handler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        trace(QStringLiteral("Uncaught error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        trace(QStringLiteral("Uncaught error of unknown type"));
    }
}

bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace platform
