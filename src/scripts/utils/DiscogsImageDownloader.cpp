/*
 * Fetches an entry's two pictures side by side, stores them under one generated file name and
 * saves the collection once both have ended. Each picture runs through downloadImage, then
 * onImageLoaded or onImageFailed, and both routes finish in ended, which releases the loader and
 * counts the picture. Every route must reach ended once per picture, because finalizeSave acts
 * only when the count is exactly 2. The entry is pointed at a local file only after that file has
 * been written.
 */
#include "scripts/utils/DiscogsImageDownloader.h"

#include "kit/assets/ImageSource.h"
#include "kit/bitmap/BitmapData.h"
#include "kit/core/Background.h"
#include "kit/net/URLLoader.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DataManager.h"
#include "scripts/data/UIDUtil.h"
#include "scripts/data/UserAgent.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"
#include "scripts/vos/TesmoraItem.h"


namespace tesmora {

namespace {

// A folder that cannot be made is traced but its path is still returned, so the later write into
// it fails and takes the normal ending. No slash is added at the end; the caller appends one
// before the file name.
QString preparedFolder(const QString& relative)
{
    const QString folder = platform::storageDirectory() + relative;
    QString error;
    if (!platform::makeFolders(folder, &error))
        platform::trace(QStringLiteral("DiscogsImageDownloader: cannot make the folder %1: %2").arg(relative, error));
    return folder;
}

} // namespace

std::shared_ptr<DiscogsImageDownloader> DiscogsImageDownloader::start(const std::shared_ptr<TesmoraItem>& item)
{
    // The shared pointer must exist before downloadImage runs, because downloadImage calls
    // shared_from_this.
    auto downloader = std::make_shared<DiscogsImageDownloader>(PrivateTag{}, item);
    const QString cover = preparedFolder(Constants::CACHE_PATH_COVER) + QLatin1Char('/') + downloader->_imageName;
    downloader->downloadImage(Picture::Cover, item->coverImage(), cover);
    const QString thumb = preparedFolder(Constants::CACHE_PATH_THUMB) + QLatin1Char('/') + downloader->_imageName;
    // The cover may already have ended here, for instance when its address was refused. If the
    // thumbnail is refused too, the collection is saved before start returns.
    downloader->downloadImage(Picture::Thumb, item->thumbImage(), thumb);
    return downloader;
}

DiscogsImageDownloader::DiscogsImageDownloader(PrivateTag, const std::shared_ptr<TesmoraItem>& item)
    : _kestoItem(item),
      _imageName(UIDUtil::createUID() + QStringLiteral(".jpg"))
{
}

DiscogsImageDownloader::~DiscogsImageDownloader() = default;

void DiscogsImageDownloader::downloadImage(Picture which, const QString& url, const QString& targetPath)
{
    if (!DiscogsThumbnailLoader::isFetchableAddress(url)) {
        // No loader has been made for this picture yet, so ended finds an empty slot and only
        // counts it.
        onImageFailed(which, QStringLiteral("refused an address that is not https"));
        return;
    }
    auto& loader = _loaders[static_cast<size_t>(which)];
    loader = std::make_unique<kit::URLLoader>();
    loader->set_dataFormat(kit::URLLoaderDataFormat::BINARY);
    // The listeners hold the downloader: it lives until its downloads have ended.
    const auto self = shared_from_this();
    loader->addEventListener(kit::Event::COMPLETE, [self, which, targetPath](kit::Event&) {
        self->onImageLoaded(which, targetPath);
    });
    // Both error kinds lead to the same ending; the text of the event only feeds the trace.
    for (const QString& type : {kit::ErrorEvent::IO_ERROR, kit::ErrorEvent::SECURITY_ERROR}) {
        loader->addEventListener(type, [self, which](kit::Event& event) {
            const auto* error = event.as<kit::ErrorEvent>();
            self->onImageFailed(which, error ? error->text() : QString());
        });
    }
    try {
        kit::URLRequest request = kit::ImageSource::remoteRequest(url, MAX_DOWNLOAD_BYTES);
        request.requestHeaders = {{UserAgent::HEADER, UserAgent::value()}};
        loader->load(request);
    } catch (const std::exception& e) {
        // An exception while building or starting the request must still count as an ending, or
        // the count would stay below 2 and the collection would not be saved.
        onImageFailed(which, QString::fromUtf8(e.what()));
    }
}

void DiscogsImageDownloader::onImageLoaded(Picture which, const QString& targetPath)
{
    kit::URLLoader& loader = *_loaders[static_cast<size_t>(which)];
    const int status = loader.status();
    const QByteArray bytes = loader.bytes();
    // A 404 with an error page and a 200 with no body both stop here, before any decoding.
    if (status < 200 || status > 299 || bytes.isEmpty()) {
        onImageFailed(which, QStringLiteral("no picture (status %1, %2 bytes)").arg(status).arg(bytes.size()));
        return;
    }
    // Carries the worker's result back to the main thread. At most one of the two is set; both
    // null means the file is in place.
    struct Kept {
        QString notAPicture; // why the bytes give no picture
        QString notWritten;  // why the file could not be written
    };
    // Decoded (small, only to know it is a picture) and written off the main thread. A body
    // that gives no picture, a web page served in its place say, is a failed download: the
    // entry keeps its address, which may serve the picture another time.
    kit::runInBackground(
        kit::applicationOwner(),
        [bytes, targetPath](const platform::CancelToken&) {
            // The worker uses only its captured copies of the bytes and the path, not the
            // downloader's members, which belong to the main thread.
            Kept kept;
            try {
                kit::BitmapData::fromBytes(bytes, kit::DecodeSize::within({CHECK_SIDE, CHECK_SIDE}));
            } catch (const std::exception& e) {
                kept.notAPicture = QString::fromUtf8(e.what());
                // Returning before the write keeps a body that cannot be decoded off the disk.
                return kept;
            }
            try {
                platform::writeFileAtomic(targetPath, bytes);
            } catch (const std::exception& e) {
                kept.notWritten = QString::fromUtf8(e.what());
            }
            return kept;
        },
        [self = shared_from_this(), which, targetPath](Kept kept) {
            // The captured self keeps the downloader alive while the worker runs.
            if (!kept.notAPicture.isNull()) {
                self->onImageFailed(which, QStringLiteral("the answer is no picture: ") + kept.notAPicture);
                return;
            }
            // A failed write leaves the entry's address as it was, yet falls through to ended
            // below so that the picture is counted.
            if (!kept.notWritten.isNull()) {
                platform::trace(QStringLiteral("Error saving image: ") + kept.notWritten);
            } else if (which == Picture::Cover) {
                self->_kestoItem->set_coverImage(targetPath);
            } else {
                self->_kestoItem->set_thumbImage(targetPath);
            }
            self->ended(which);
        });
}

void DiscogsImageDownloader::onImageFailed(Picture which, const QString& why)
{
    platform::trace(QStringLiteral("Error downloading image: ") + why);
    ended(which);
}

void DiscogsImageDownloader::ended(Picture which)
{
    // This runs inside the loader's own event: the loader, and the listeners that hold
    // this object, are let go on the next pass of the loop.
    std::shared_ptr<kit::URLLoader> loader(std::move(_loaders[static_cast<size_t>(which)]));
    // The downloader owns the loader and the loader's listeners own the downloader. Emptying the
    // slot and later removing the listeners breaks that cycle; without it neither would be freed.
    if (loader) {
        loader->close();
        kit::setTimeout([loader, self = shared_from_this()] { loader->removeAllEventListeners(); }, 0);
    }
    ++_imageAttempted;
    finalizeSave();
}

void DiscogsImageDownloader::finalizeSave()
{
    // The first ending makes the count 1 and returns here; the second makes it 2 and saves, even
    // if both pictures failed.
    if (_imageAttempted != 2)
        return;
    try {
        DataManager::getInstance()->saveCollection(_kestoItem);
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("DiscogsImageDownloader: saving the collection failed: ") +
                        QString::fromUtf8(e.what()));
    }
}

} // namespace tesmora
