/*
 * Answers thumbnail requests from cached files, or downloads the missing ones one at a time.
 * requestThumbnail queues a request, processNext takes the first one not cancelled, and
 * downloadWithRetry starts an Attempt that ends in onComplete, onFailure, onTimeout or a caught
 * load exception. endAttempt lets only the first of these act, and each then reaches scheduleNext,
 * directly or through retryOrFail. That timer keeps the chain going, so an ending that skipped it
 * would stall the queue. All of this shares the one State object.
 */
#include "scripts/utils/DiscogsThumbnailLoader.h"

#include "kit/assets/ImageSource.h"
#include "kit/net/URLLoader.h"
#include "kit/time/Timeout.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "scripts/data/UserAgent.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <deque>
#include <stdexcept>
#include <vector>

namespace tesmora {

namespace {
const QString PREFIX = QStringLiteral("DiscogsThumbnailLoader: ");
} // namespace

// One try at a download; the request outlives it and carries the retry count to the next try.
// Listeners and the timer hold a plain reference to it, so it must stay at one address until
// endAttempt has detached them.
struct DiscogsThumbnailLoader::Attempt {
    Request request;
    std::unique_ptr<kit::URLLoader> loader;
    bool ended = false;
    kit::TimeoutId timer;
};

// Everything the loader holds, owned by the application object so that no loader or
// timer outlives it.
struct DiscogsThumbnailLoader::State : QObject {
    using QObject::QObject;
    std::deque<Request> queue;
    // Stays true through the pause between attempts and turns false only when processNext finds
    // the queue empty.
    bool isProcessing = false;
    std::unique_ptr<Attempt> current;
    // Loaders of ended attempts: an ending runs inside the loader's own event, so the
    // loader is freed on the next pass.
    std::vector<std::unique_ptr<kit::URLLoader>> spent;
};

DiscogsThumbnailLoader::State& DiscogsThumbnailLoader::state()
{
    // The QPointer turns null when the application object deletes the State, so a later call makes
    // a new one instead of using a dangling pointer.
    static QPointer<State> s;
    if (!s)
        s = new State(QCoreApplication::instance());
    return *s;
}

QString DiscogsThumbnailLoader::USER_AGENT()
{
    return UserAgent::value();
}

bool DiscogsThumbnailLoader::isFetchableAddress(const QString& url)
{
    return kit::ImageSource::isFetchable(url);
}

QString DiscogsThumbnailLoader::getCachePath(const QString& url)
{
    return Constants::getSearchThumbCachePath() + QLatin1Char('/') + platform::md5Hex(url.toUtf8()) +
           QStringLiteral(".jpg");
}

QString DiscogsThumbnailLoader::keepInCache(const QString& url, const QByteArray& bytes)
{
    const QString path = getCachePath(url);
    platform::writeFileAtomic(path, bytes);
    return path;
}

// Once the file is gone, the next requestThumbnail for url downloads it again. A failed removal is
// traced, not thrown.
void DiscogsThumbnailLoader::forgetCached(const QString& url)
{
    const QString path = getCachePath(url);
    QString why;
    if (!platform::removeEntry(path, &why))
        platform::trace(PREFIX + QStringLiteral("Cannot remove ") + path + QStringLiteral(": ") + why);
}

bool DiscogsThumbnailLoader::isProcessing()
{
    return state().isProcessing;
}

// Counts cancelled requests that still wait for processNext to drop them, but not the one being
// downloaded.
int DiscogsThumbnailLoader::queueLength()
{
    return static_cast<int>(state().queue.size());
}

DiscogsThumbnailLoader::Request DiscogsThumbnailLoader::requestThumbnail(
    const QString& url, std::function<void(const QString&)> onSuccess, std::function<void()> onError)
{
    if (url.isEmpty()) {
        if (onError)
            onError();
        return nullptr;
    }
    if (!isFetchableAddress(url)) {
        platform::trace(PREFIX + QStringLiteral("Refused an address that is not https: ") + url);
        if (onError)
            onError();
        return nullptr;
    }
    const QString path = getCachePath(url);
    // The file's existence is enough for an answer; its contents are not looked at.
    if (QFile::exists(path)) {
        if (onSuccess)
            onSuccess(path);
        return nullptr;
    }
    auto request = std::make_shared<ThumbnailRequest>();
    request->url = url;
    request->onSuccess = std::move(onSuccess);
    request->onError = std::move(onError);
    State& s = state();
    s.queue.push_back(request);
    // When busy, the pending scheduleNext will reach the new request. Starting it here as well
    // would replace the current attempt while its listeners still refer to it.
    if (!s.isProcessing)
        processNext();
    return request;
}

// The request is only marked: a transfer under way runs on and its ending sees the flag, while a
// waiting request stays queued until it reaches the front. Dropping the callbacks also frees what
// they captured.
void DiscogsThumbnailLoader::cancelRequest(const Request& request)
{
    if (!request)
        return;
    request->cancelled = true;
    request->onSuccess = nullptr;
    request->onError = nullptr;
}

void DiscogsThumbnailLoader::cancelAndClear(Request& slot)
{
    cancelRequest(slot);
    slot = nullptr;
}

void DiscogsThumbnailLoader::clearQueue()
{
    State& s = state();
    for (const Request& request : s.queue)
        cancelRequest(request);
    s.queue.clear();
}

void DiscogsThumbnailLoader::processNext()
{
    State& s = state();
    // Cancelled requests at the front are dropped at once, without costing a throttle pause each.
    while (!s.queue.empty() && s.queue.front()->cancelled)
        s.queue.pop_front();
    if (s.queue.empty()) {
        s.isProcessing = false;
        return;
    }
    s.isProcessing = true;
    Request next = s.queue.front();
    s.queue.pop_front();
    downloadWithRetry(next);
}

void DiscogsThumbnailLoader::scheduleNext()
{
    State& s = state();
    kit::setTimeout(
        [] {
            // This runs from the event loop, after the ended attempt's event has returned, so its
            // loader can now be destroyed.
            state().spent.clear();
            processNext();
        },
        THROTTLE_DELAY_MS, &s);
}

void DiscogsThumbnailLoader::downloadWithRetry(const Request& request)
{
    if (request->cancelled) {
        scheduleNext();
        return;
    }
    State& s = state();
    auto attempt = std::make_unique<Attempt>();
    // Moving the unique_ptr into current below does not move the Attempt itself, so the reference
    // captured by the listeners stays valid.
    Attempt& a = *attempt;
    a.request = request;
    a.loader = std::make_unique<kit::URLLoader>();
    a.loader->set_dataFormat(kit::URLLoaderDataFormat::BINARY);
    a.loader->addEventListener(kit::Event::COMPLETE, [&a](kit::Event&) { onComplete(a); });
    a.loader->addEventListener(kit::ErrorEvent::IO_ERROR,
                               [&a](kit::Event&) { onFailure(a, QStringLiteral("IO error for: ")); });
    a.loader->addEventListener(kit::ErrorEvent::SECURITY_ERROR,
                               [&a](kit::Event&) { onFailure(a, QStringLiteral("Security error for: ")); });
    // The previous attempt has ended; its loader may still be on the stack.
    if (s.current && s.current->loader)
        s.spent.push_back(std::move(s.current->loader));
    // Destroys the previous Attempt, which is possible because endAttempt removed its listeners
    // and timer before this one was scheduled.
    s.current = std::move(attempt);

    try {
        kit::URLRequest urlRequest = kit::ImageSource::remoteRequest(request->url, MAX_THUMBNAIL_BYTES);
        urlRequest.requestHeaders = {{UserAgent::HEADER, USER_AGENT()}};
        a.loader->load(urlRequest);
    } catch (const std::exception& e) {
        // If an event raised inside load has already ended the attempt, this is false and the
        // failure is not counted twice.
        if (endAttempt(a)) {
            releaseLoader(a);
            platform::trace(PREFIX + QStringLiteral("Load exception: ") + QString::fromUtf8(e.what()));
            retryOrFail(request);
        }
    }
    // An attempt that ended during load must not get a timer. With the default delays the next
    // attempt would replace it after 1000 ms, and the timer would fire at 15000 ms on a destroyed
    // Attempt.
    if (!a.ended)
        a.timer = kit::setTimeout([&a] { onTimeout(a); }, LOAD_TIMEOUT_MS, &s);
}

// The gate for every ending: true for the first caller, false for later ones, which must then do
// nothing. It also detaches the listeners and the timer, so that neither can reach the attempt
// again.
bool DiscogsThumbnailLoader::endAttempt(Attempt& attempt)
{
    if (attempt.ended)
        return false;
    attempt.ended = true;
    if (attempt.loader)
        attempt.loader->removeAllEventListeners();
    if (attempt.timer) {
        kit::clearTimeout(attempt.timer);
        attempt.timer = {};
    }
    return true;
}

// Leaves attempt.loader null, so anything needed from the loader must be read before this call.
void DiscogsThumbnailLoader::releaseLoader(Attempt& attempt)
{
    if (attempt.loader)
        state().spent.push_back(std::move(attempt.loader));
}

void DiscogsThumbnailLoader::writeCacheFile(const QString& path, const QByteArray& bytes)
{
    // Written beside its final name and renamed over it: a failed write leaves no file
    // that a later request would take for a picture. No fsync: the cache lasts one run.
    const QString partial = path + QStringLiteral(".part");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(file.errorString().toStdString());
    if (file.write(bytes) != bytes.size()) {
        // Taken before close, which clears the file's error text.
        const QString why = file.errorString();
        file.close();
        QFile::remove(partial);
        throw std::runtime_error(why.toStdString());
    }
    file.close();
    QString error;
    if (!platform::renameFile(partial, path, &error)) {
        QFile::remove(partial);
        throw std::runtime_error(error.toStdString());
    }
}

void DiscogsThumbnailLoader::onComplete(Attempt& attempt)
{
    if (!endAttempt(attempt))
        return;
    const Request request = attempt.request;
    // A picture that arrives after its request was cancelled is dropped and not cached.
    if (request->cancelled) {
        releaseLoader(attempt);
        scheduleNext();
        return;
    }
    const int status = attempt.loader->status();
    const QByteArray bytes = attempt.loader->bytes();
    releaseLoader(attempt);
    // The kit loader completes on a redirect too; neither it nor an empty reply is a picture.
    if (status < 200 || status > 299 || bytes.isEmpty()) {
        platform::trace(PREFIX + QStringLiteral("No picture (status %1, %2 bytes) for: ").arg(status).arg(bytes.size()) +
                        request->url);
        retryOrFail(request);
        return;
    }
    // Taking both callbacks out of the request keeps each from running twice and frees their
    // captures when this method returns.
    const auto onSuccess = std::exchange(request->onSuccess, nullptr);
    const auto onError = std::exchange(request->onError, nullptr);
    try {
        const QString path = getCachePath(request->url);
        // A failed save is not retried: the exception leads straight to onError.
        writeCacheFile(path, bytes);
        if (onSuccess)
            onSuccess(path);
    } catch (const std::exception& e) {
        platform::trace(PREFIX + QStringLiteral("Cache save failed: ") + QString::fromUtf8(e.what()));
        if (onError) {
            // An exception escaping from onError would skip scheduleNext and leave isProcessing
            // true with no timer pending, so no further request would start.
            try {
                onError();
            } catch (const std::exception& inner) {
                platform::trace(PREFIX + QStringLiteral("onError failed: ") + QString::fromUtf8(inner.what()));
            }
        }
    }
    scheduleNext();
}

void DiscogsThumbnailLoader::onFailure(Attempt& attempt, const QString& what)
{
    if (!endAttempt(attempt))
        return;
    releaseLoader(attempt);
    const Request request = attempt.request;
    if (request->cancelled) {
        scheduleNext();
        return;
    }
    platform::trace(PREFIX + what + request->url);
    retryOrFail(request);
}

void DiscogsThumbnailLoader::onTimeout(Attempt& attempt)
{
    // The timer has already fired, so its id is cleared first and endAttempt does not try to
    // cancel it.
    attempt.timer = {};
    if (!endAttempt(attempt))
        return;
    // Closed, not abandoned: a late reply must not keep a transfer (or a thread) busy.
    if (attempt.loader)
        attempt.loader->close();
    releaseLoader(attempt);
    platform::trace(PREFIX + QStringLiteral("Timeout loading: ") + attempt.request->url);
    retryOrFail(attempt.request);
}

void DiscogsThumbnailLoader::retryOrFail(const Request& request)
{
    // onTimeout comes here without checking the flag itself, so a request cancelled during a slow
    // download is dropped at this point.
    if (request->cancelled) {
        scheduleNext();
        return;
    }
    ++request->retryCount;
    // With MAX_RETRIES at 3, the first and second failures make the count 1 and 2 and queue the
    // request again; the third makes it 3 and calls onError.
    if (request->retryCount < MAX_RETRIES) {
        state().queue.push_back(request);
    } else {
        platform::trace(PREFIX + QStringLiteral("Failed after %1 retries: ").arg(MAX_RETRIES) + request->url);
        const auto onError = std::exchange(request->onError, nullptr);
        request->onSuccess = nullptr;
        if (onError) {
            try {
                onError();
            } catch (const std::exception& e) {
                platform::trace(PREFIX + QStringLiteral("onError failed: ") + QString::fromUtf8(e.what()));
            }
        }
    }
    scheduleNext();
}

} // namespace tesmora
