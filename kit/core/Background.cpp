#include "kit/core/Background.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <stdexcept>

namespace kit {
namespace {

// Whether a call from the work is still wanted. owner is read on the main thread only;
// the worker merely carries the guard (a QPointer may be copied and released anywhere).
struct Guard {
    QPointer<QObject> owner;
    platform::CancelToken token;

    bool open() const { return owner && !token.isCancelled(); }
};

// The main thread's side of one job. Created, used and destroyed on the main thread only:
// the worker just carries it and hands it back through the posted-callback queue.
struct Delivery {
    QPointer<QObject> owner;
    QMetaObject::Connection cancelOnOwnerGone;
    std::function<void()> done;

    ~Delivery() { QObject::disconnect(cancelOnOwnerGone); }

    void deliver(const platform::CancelToken& token, std::exception_ptr error)
    {
        QObject::disconnect(cancelOnOwnerGone);
        if (error) {
            platform::reportUncaught(error);
            return;
        }
        if (!Guard{owner, token}.open() || !done)
            return;
        // Released after the call, here on the main thread, whatever it throws.
        auto call = std::move(done);
        call();
    }
};

} // namespace

namespace detail {

platform::BackgroundJob startOwned(QObject* owner, std::function<void(const platform::CancelToken&)> work,
                                   std::function<void()> done, platform::SourceLocation where)
{
    if (!owner)
        throw std::invalid_argument("runInBackground needs an owner");
    Q_ASSERT(owner->thread() == QThread::currentThread());
    auto delivery = std::make_shared<Delivery>();
    delivery->owner = owner;
    delivery->done = std::move(done);

    platform::BackgroundJob job = platform::startInBackground(
        [work = std::move(work), delivery](const platform::CancelToken& token) mutable {
            std::exception_ptr error;
            try {
                if (work)
                    work(token);
            } catch (...) {
                error = std::current_exception();
            }
            // The work's captures go here, before the hand-over; the delivery travels on
            // and is released on the main thread.
            work = nullptr;
            platform::postToMain([delivery = std::move(delivery), token, error]() mutable {
                delivery->deliver(token, error);
            });
        },
        where);
    // Nothing can run on the main thread between the start and this line, so the owner
    // cannot go unnoticed.
    delivery->cancelOnOwnerGone = QObject::connect(owner, &QObject::destroyed, [job]() mutable { job.cancel(); });
    return job;
}

} // namespace detail

platform::BackgroundJob runInBackground(QObject* owner, std::function<void(const platform::CancelToken&)> work,
                                        std::function<void()> done, platform::SourceLocation where)
{
    return detail::startOwned(owner, std::move(work), std::move(done), where);
}

QObject* applicationOwner()
{
    QObject* app = QCoreApplication::instance();
    if (!app)
        throw std::logic_error("background work needs the application object");
    return app;
}

platform::BackgroundJob runInBackgroundReporting(
    QObject* owner, std::function<void(const platform::CancelToken&, const PostToOwner&)> work,
    std::function<void()> done, platform::SourceLocation where)
{
    auto watched = std::make_shared<QPointer<QObject>>(owner);
    return detail::startOwned(
        owner,
        [work = std::move(work), watched](const platform::CancelToken& token) {
            const PostToOwner post = [guard = Guard{*watched, token}](std::function<void()> fn) {
                platform::postToMain([guard, fn = std::move(fn)] {
                    if (guard.open())
                        fn();
                });
            };
            if (work)
                work(token, post);
        },
        std::move(done), where);
}

} // namespace kit
