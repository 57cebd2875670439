#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace tesmora {

// Fetches the small pictures of the Discogs results into the search-thumbnail cache, one
// download at a time, each attempt starting THROTTLE_DELAY_MS after the previous one
// ended, at most MAX_RETRIES attempts per picture (repeats join the back of the queue),
// and hands the cached file's path to whoever asked. Static members only; main thread.
//
// Callbacks run on the main thread, each at most once, and never after the request was
// cancelled (cancelling drops them). A picture already cached is answered before
// requestThumbnail returns. Only a 2xx reply with a body counts: a redirect or an empty
// reply is a failed attempt, so the cache never holds one. A file is written under a
// temporary name and renamed; the cache folder is never created here (a missing folder
// is a failed save, as the cache lives only while the program keeps the folder).
// Everything the loader holds goes with the application object.
class DiscogsThumbnailLoader {
public:
    DiscogsThumbnailLoader() = delete;

    struct ThumbnailRequest {
        QString url;
        std::function<void(const QString&)> onSuccess;
        std::function<void()> onError;
        int retryCount = 0;
        bool cancelled = false;
    };
    using Request = std::shared_ptr<ThumbnailRequest>;

    // Tests may lower the two delays.
    inline static int THROTTLE_DELAY_MS = 1000;
    inline static int LOAD_TIMEOUT_MS = 15000;
    static constexpr int MAX_RETRIES = 3;
    static constexpr qint64 MAX_THUMBNAIL_BYTES = 5 * 1024 * 1024;

    // The User-Agent of every download.
    static QString USER_AGENT();

    // Queues a download of url and returns the request (the caller's handle for
    // cancelRequest), or null after calling onError at once (no address, or one that is
    // not fetchable) or onSuccess at once (cached).
    static Request requestThumbnail(const QString& url, std::function<void(const QString&)> onSuccess,
                                    std::function<void()> onError);
    // No callback of request follows. Null is ignored.
    static void cancelRequest(const Request& request);
    // Cancels the request held in slot, if any, and clears it.
    static void cancelAndClear(Request& slot);
    // Cancels and drops every waiting request; the one downloading goes on.
    static void clearQueue();
    // Whether url may be fetched: the kit's one rule for remote pictures
    // (kit::ImageSource::isFetchable, https only).
    static bool isFetchableAddress(const QString& url);
    // The cache file of url: the cache folder, "/", the lower-case hex MD5 of url's UTF-8
    // bytes, ".jpg".
    static QString getCachePath(const QString& url);
    // Keeps bytes fetched elsewhere (the cover popup's download) as url's cache file,
    // written atomically (the folder made when missing), and returns its path; throws
    // platform::IoError when it cannot be written.
    static QString keepInCache(const QString& url, const QByteArray& bytes);
    // Removes url's cache file (one that gave no picture), when there is one.
    static void forgetCached(const QString& url);

    // For tests and diagnostics.
    static bool isProcessing();
    static int queueLength();

private:
    struct Attempt;
    struct State;
    static State& state();
    static void processNext();
    static void scheduleNext();
    static void downloadWithRetry(const Request& request);
    static void retryOrFail(const Request& request);
    static void onComplete(Attempt& attempt);
    static void onFailure(Attempt& attempt, const QString& what);
    static void onTimeout(Attempt& attempt);
    static bool endAttempt(Attempt& attempt);
    static void releaseLoader(Attempt& attempt);
    static void writeCacheFile(const QString& path, const QByteArray& bytes);
};

} // namespace tesmora
