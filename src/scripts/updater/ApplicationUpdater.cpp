/*
 * Runs the feed check and the installer download on background workers and hands their results to
 * frame handlers. A worker posts into the queue of its Watch; an ENTER_FRAME listener takes at
 * most one message a frame, stores what it holds and dispatches an event. parseUpdates() fills
 * updateInfo and totalBytes, downloadUpdate() works from them, and startInstall() needs the
 * directory set by the ready message. A listener may delete the updater, so nothing may touch its
 * members after a dispatch.
 */
#include "scripts/updater/ApplicationUpdater.h"

#include "kit/core/Background.h"
#include "kit/core/Control.h"
#include "kit/core/System.h"
#include "kit/display/DisplayObject.h"
#include "kit/popups/PopUpManager.h"
#include "platform/FileIO.h"
#include "platform/Process.h"
#include "platform/Trace.h"
#include "scripts/updater/ApplicationUpdateEvent.h"
#include "scripts/updater/InstallerDownload.h"
#include "scripts/updater/UpdateFeed.h"
#include "scripts/utils/AppUtils.h"

#include <QFile>
#include <QFileInfo>

namespace tesmora {

// One operation being watched: its own queue and the frame listener that reads it.
struct ApplicationUpdater::Watch {
    // Shared with the worker, so one that outlives its watch can still post. Nobody reads those
    // messages, and a replaced operation cannot mix its answers into the next one's.
    std::shared_ptr<UpdaterQueue> queue = std::make_shared<UpdaterQueue>();
    QPointer<kit::DisplayObject> source;
    kit::ListenerId listener;
};

ApplicationUpdater::ApplicationUpdater(kit::DisplayObject* frameSource) : _frameSource(frameSource) {}

ApplicationUpdater::~ApplicationUpdater()
{
    // The frame listeners capture this updater and must be gone before it is.
    stopWatch(_check);
    stopWatch(_download);
}

kit::DisplayObject* ApplicationUpdater::frameSource() const
{
    if (_frameSource)
        return _frameSource;
    return kit::PopUpManager::topLevelApplication();
}

std::unique_ptr<ApplicationUpdater::Watch> ApplicationUpdater::startWatch(void (ApplicationUpdater::*handler)(kit::Event&))
{
    auto watch = std::make_unique<Watch>();
    watch->source = frameSource();
    if (!watch->source) {
        platform::trace(QStringLiteral("Updater: no display object to watch the worker from"));
        // Returned without a listener, so callers can still reach its queue, though no frame reads
        // it.
        return watch;
    }
    watch->listener = watch->source->addEventListener(kit::Event::ENTER_FRAME,
                                                      [this, handler](kit::Event& e) { (this->*handler)(e); });
    return watch;
}

void ApplicationUpdater::stopWatch(std::unique_ptr<Watch>& watch)
{
    // Removal uses the object the listener was added to, not frameSource(), whose answer may have
    // changed since. If that object is destroyed, its pointer is null and nothing is left to
    // remove.
    if (watch && watch->source)
        watch->source->removeEventListener(watch->listener);
    watch.reset();
}

bool ApplicationUpdater::isChecking() const
{
    return _check != nullptr;
}

bool ApplicationUpdater::isDownloading() const
{
    return _download != nullptr;
}

void ApplicationUpdater::check()
{
    if (updateCheckURL.isEmpty())
        return;
    stopWatch(_check);
    _check = startWatch(&ApplicationUpdater::onUpdateCheckProgress);
    // The worker posts into the watch's own queue, which the frames read; the owner's end
    // cancels it.
    kit::runInBackground(&_owner, [queue = _check->queue, url = updateCheckURL](const platform::CancelToken& token) {
        queue->push(feedMessage(fetchUpdateFeed(url, token)));
    });
}

void ApplicationUpdater::onUpdateCheckProgress(kit::Event&)
{
    std::optional<UpdaterMessage> message = _check ? _check->queue->take() : std::nullopt;
    if (!message)
        return;
    // The first message ends the check, whatever it holds.
    stopWatch(_check);
    // The message was taken out first, so it outlives the watch just dropped. A type other than
    // these two ends the check without an event.
    if (message->type == QLatin1String("data"))
        parseUpdates(message->text);
    else if (message->type == QLatin1String("error"))
        onUpdaterFileError(message->text);
}

void ApplicationUpdater::onUpdaterFileError(const QString& message)
{
    platform::trace(QStringLiteral("Update check failed: ") + message);
    ApplicationUpdateEvent event(ApplicationUpdateEvent::UPDATE_ERROR);
    dispatchEvent(event);
}

void ApplicationUpdater::parseUpdates(const QString& text)
{
    const std::optional<UpdateFeed> feed = UpdateFeed::parse(text);
    if (!feed) {
        ApplicationUpdateEvent event(ApplicationUpdateEvent::UPDATE_ERROR);
        dispatchEvent(event);
        return;
    }
    // Both are set before the dispatch because listeners read them from the updater: the manager
    // copies them into its offer.
    totalBytes = feed->size;
    updateInfo = {feed->url, feed->description, feed->version, feed->sha256};
    ApplicationUpdateEvent event(ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE,
                                 AppUtils::isNewerVersion(currentVersion, feed->version));
    dispatchEvent(event);
}

void ApplicationUpdater::downloadUpdate()
{
    stopWatch(_download);
    downloadedBytes = 0;
    downloadedFile.reset();
    _download = startWatch(&ApplicationUpdater::onDownloadProgressCheck);
    const std::shared_ptr<UpdaterQueue> queue = _download->queue;
    // Failures found here are queued, not dispatched, so they reach listeners in a later frame
    // through onDownloadProgressCheck(), as the worker's do, and no listener can delete the
    // updater while downloadUpdate() runs.
    const auto fail = [&](const QString& why) { queue->push({ApplicationUpdateEvent::DOWNLOAD_ERROR, why}); };

    const std::optional<QString> name = InstallerDownload::fileNameOf(updateInfo.url);
    if (!name)
        return fail(InstallerDownload::addressRefused().sentence);
    InstallerDownload job;
    try {
        job.folder = InstallerDownload::makeFolder();
    } catch (const platform::IoError& e) {
        return fail(InstallerDownload::failure(platform::FailureKind::Disk, e.message()).sentence);
    }
    job.url = updateInfo.url;
    job.file = job.folder + QLatin1Char('/') + *name;
    job.expectedSize = totalBytes;
    job.sha256 = updateInfo.sha256;
    downloadedFile = kit::File::make(job.file);
    // The job is copied with its address, size and digest, so a check that changes updateInfo
    // meanwhile leaves the running download as it was.
    kit::runInBackground(&_owner, [queue, job](const platform::CancelToken& token) { job.run(*queue, token); });
}

void ApplicationUpdater::onDownloadProgressCheck(kit::Event&)
{
    std::optional<UpdaterMessage> message = _download ? _download->queue->take() : std::nullopt;
    if (!message)
        return;
    // Dispatching comes last in each branch: a listener may delete this updater.
    if (message->type == ApplicationUpdateEvent::DOWNLOAD_PROGRESS) {
        downloadedBytes = message->bytes;
        ApplicationUpdateEvent event(ApplicationUpdateEvent::DOWNLOAD_PROGRESS, message->number);
        dispatchEvent(event);
    } else if (message->type == ApplicationUpdateEvent::INSTALLER_READY) {
        downloadedBytes = message->bytes;
        // Stored before the watch stops and the event goes out: a listener may call startInstall()
        // at once, and the manager's isUpdaterInUse() relies on it once isDownloading() is false.
        downloadedInstallerDirectory = kit::File::make(message->text);
        cancelUpdate();
        kit::Event event(ApplicationUpdateEvent::INSTALLER_READY);
        dispatchEvent(event);
    } else if (message->type == ApplicationUpdateEvent::DOWNLOAD_ERROR) {
        cancelUpdate();
        ApplicationUpdateEvent event(ApplicationUpdateEvent::DOWNLOAD_ERROR, message->text);
        dispatchEvent(event);
    } else {
        platform::trace(QStringLiteral("Unknown message type received in onDownloadProgressCheck: ") + message->type);
    }
}

void ApplicationUpdater::cancelUpdate()
{
    // Also called when a download has finished or failed: isDownloading() turns false at once, and
    // messages still to come go unread.
    stopWatch(_download);
}

bool ApplicationUpdater::startInstall(QString* error)
{
    // The person reads what failed and what to do; the path and the system's reason go to
    // the trace.
    const auto fail = [&](const QString& sentence, const QString& why) {
        platform::trace(QStringLiteral("Installer not started: ") + why);
        if (error)
            *error = sentence;
        return false;
    };
    const QString notStarted =
        QStringLiteral("The update could not be installed: its installer could not be started. Try the update again.");
    if (!downloadedInstallerDirectory)
        return fail(QStringLiteral("The update could not be installed: no update has been downloaded."),
                    QStringLiteral("No installer has been downloaded"));
    const QString folder = downloadedInstallerDirectory->nativePath();
    const QString program = folder + QLatin1Char('/') + INSTALLER_NAME;
    // Serves both the file test and the permissions below, where the new bits join those the file
    // has: 0644 becomes 0744.
    const QFileInfo info(program);
    // isFile() follows links, so a link is refused separately, even when it points to a real file.
    if (info.isSymLink() || !info.isFile())
        return fail(notStarted, QStringLiteral("The installer %1 is missing").arg(program));
    // Archives made elsewhere carry no Unix permissions: the owner may run it.
    if (!QFile::setPermissions(program, info.permissions() | QFile::ExeOwner | QFile::ReadOwner))
        return fail(notStarted, QStringLiteral("The installer %1 cannot be made executable").arg(program));
    QString why;
    if (!platform::startDetachedProcess(program, {}, folder, &why))
        return fail(notStarted, why);
    // Reached only once the installer has started; after a failed start the program keeps running
    // and the caller can show the error.
    kit::System::exit(0);
    return true;
}

} // namespace tesmora
