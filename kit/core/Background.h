#pragma once

#include "platform/Background.h"

#include <QObject>
#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>

namespace kit {

// The owner's side of background work (the thread side is platform/Background.h). Every
// service runs its background work through these: the work runs off the main thread and
// its result reaches done on the main thread only while owner lives. A service that is
// not a QObject holds a plain QObject member as the owner of its work, so that its
// destruction cancels the work and drops a late result.
//
// - Destroying owner cancels the work (its CancelToken turns) and drops the result.
// - Cancelling the returned job drops the result too: done never runs after cancel().
// - An exception the work throws goes to the application's uncaught-error handler on the
//   main thread; done is not called.
// - What done captured is released on the main thread.
// Call from the main thread; owner lives there.

// Runs work in the background and calls done(result) on the main thread only while owner lives.
template <typename R>
platform::BackgroundJob runInBackground(QObject* owner, std::function<R(const platform::CancelToken&)> work,
                                        std::function<void(R)> done,
                                        platform::SourceLocation where = platform::SourceLocation::current());

platform::BackgroundJob runInBackground(QObject* owner, std::function<void(const platform::CancelToken&)> work,
                                        std::function<void()> done = {},
                                        platform::SourceLocation where = platform::SourceLocation::current());

// The same for any callables: R is what work returns.
template <typename Work, typename Done>
    requires std::invocable<Work&, const platform::CancelToken&>
platform::BackgroundJob runInBackground(QObject* owner, Work&& work, Done&& done,
                                        platform::SourceLocation where = platform::SourceLocation::current());

// Given to work that reports along the way (a transfer's status and progress): queues a
// call for the main thread under the same guard as done. Calls run in the order posted,
// before done, and only while owner lives and the job is not cancelled. Any thread.
using PostToOwner = std::function<void(std::function<void()>)>;

platform::BackgroundJob runInBackgroundReporting(
    QObject* owner, std::function<void(const platform::CancelToken&, const PostToOwner&)> work,
    std::function<void()> done = {}, platform::SourceLocation where = platform::SourceLocation::current());

// The owner of work whose result is wanted for as long as the application runs (a static
// call without an owner of its own): the application object. Throws std::logic_error
// when there is none.
QObject* applicationOwner();

// --- The templates' implementation ---

namespace detail {
platform::BackgroundJob startOwned(QObject* owner, std::function<void(const platform::CancelToken&)> work,
                                   std::function<void()> done, platform::SourceLocation where);
}

template <typename R>
platform::BackgroundJob runInBackground(QObject* owner, std::function<R(const platform::CancelToken&)> work,
                                        std::function<void(R)> done, platform::SourceLocation where)
{
    // Written by the worker before it hands over, read on the main thread after.
    auto result = std::make_shared<std::optional<R>>();
    return detail::startOwned(
        owner, [work = std::move(work), result](const platform::CancelToken& token) { result->emplace(work(token)); },
        [done = std::move(done), result] {
            if (done && result->has_value())
                done(std::move(**result));
        },
        where);
}

template <typename Work, typename Done>
    requires std::invocable<Work&, const platform::CancelToken&>
platform::BackgroundJob runInBackground(QObject* owner, Work&& work, Done&& done, platform::SourceLocation where)
{
    using R = std::invoke_result_t<Work&, const platform::CancelToken&>;
    if constexpr (std::is_void_v<R>)
        return runInBackground(owner, std::function<void(const platform::CancelToken&)>(std::forward<Work>(work)),
                               std::function<void()>(std::forward<Done>(done)), where);
    else
        return runInBackground<R>(owner, std::function<R(const platform::CancelToken&)>(std::forward<Work>(work)),
                                  std::function<void(R)>(std::forward<Done>(done)), where);
}

} // namespace kit
