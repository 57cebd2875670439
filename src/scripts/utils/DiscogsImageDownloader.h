#pragma once

#include <QString>
#include <array>
#include <memory>

namespace kit {
class URLLoader;
}

namespace tesmora {

class TesmoraItem;

// Copies the cover and the thumbnail of an entry imported from Discogs (remote
// addresses) into the storage folder's "#assets/covers" and "#assets/thumb" under one
// new name, points the entry at the local files, and saves the collection once both
// downloads have ended. The two run at once, each capped at MAX_DOWNLOAD_BYTES.
//
// Only https addresses are fetched (DiscogsThumbnailLoader::isFetchableAddress). A
// download that fails in any way (an address refused, a transfer or certificate error, a
// status that is no success, a body that gives no picture, a failed write) keeps that
// picture's previous address and leaves the other picture alone; it still counts as ended.
// The bytes are kept as received and written atomically, off the main thread. The object
// keeps itself alive through its loaders and its writes until both have ended; the caller
// need not hold it. Main thread.
class DiscogsImageDownloader : public std::enable_shared_from_this<DiscogsImageDownloader> {
public:
    static constexpr qint64 MAX_DOWNLOAD_BYTES = 20 * 1024 * 1024;
    // The size a downloaded picture is decoded at to know that it is one.
    static constexpr int CHECK_SIDE = 64;

    // Makes the downloader for item and starts both downloads.
    static std::shared_ptr<DiscogsImageDownloader> start(const std::shared_ptr<TesmoraItem>& item);
    ~DiscogsImageDownloader();

    const std::shared_ptr<TesmoraItem>& kestoItem() const { return _kestoItem; }
    // A new identifier and ".jpg": the name of both files.
    const QString& imageName() const { return _imageName; }
    // Downloads that have ended, either way.
    int imageAttempted() const { return _imageAttempted; }

private:
    enum class Picture { Cover, Thumb };
    struct PrivateTag {};

public:
    DiscogsImageDownloader(PrivateTag, const std::shared_ptr<TesmoraItem>& item);

private:
    void downloadImage(Picture which, const QString& url, const QString& targetPath);
    void onImageLoaded(Picture which, const QString& targetPath);
    void onImageFailed(Picture which, const QString& why);
    void ended(Picture which);
    void finalizeSave();

    std::shared_ptr<TesmoraItem> _kestoItem;
    QString _imageName;
    int _imageAttempted = 0;
    std::array<std::unique_ptr<kit::URLLoader>, 2> _loaders;
};

} // namespace tesmora
