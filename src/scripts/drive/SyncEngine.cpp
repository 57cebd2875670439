/*
 * Starts backups and restores on the run controller and brings the program's stores back in step
 * after a restore. startRun() prepares the view, the toast and, for a restore, the held saves,
 * then hands the job to _runs, whose callbacks feed the view and call onRunFinished(). After a
 * restore that asks the collection store to rewrite its picture paths, and the event announcing
 * this leads to onPathsNormalized(), which reloads both stores. The static functions at the end
 * pass straight through to the jobs and the path policy.
 */
#include "scripts/drive/SyncEngine.h"

#include "kit/core/Control.h"
#include "kit/popups/PopUpManager.h"
#include "platform/Storage.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DataManager.h"
#include "scripts/drive/BackupJob.h"
#include "scripts/drive/RestoreJob.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/services/CheckKill.h"
#include "scripts/services/GoogleAuth.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/utils/NotificationManager.h"

#include <stdexcept>

namespace tesmora {

namespace {

// Not owned: setInstance() only records the pointer, and the engine's destructor clears it.
SyncEngine* g_instance = nullptr;

} // namespace

// ---- Construction ----

SyncEngine* SyncEngine::getInstance()
{
    if (!g_instance)
        throw std::logic_error("SyncEngine::getInstance: no application root has made the program's stores");
    return g_instance;
}

void SyncEngine::setInstance(SyncEngine* engine)
{
    g_instance = engine;
}

SyncEngine::SyncEngine() : SyncEngine(Options{}) {}

SyncEngine::SyncEngine(Options options) : _options(std::move(options))
{
    // Reads _options, not options, which has been moved from by now.
    _storageFolder = BackupPathPolicy::withoutTrailingSeparator(
        _options.storageFolder.isEmpty() ? platform::storageDirectory() : _options.storageFolder);
    // Without hooks the three functions are empty, which is why each is tested before it is
    // called.
    _views = _options.views.value_or(ProgressViewHooks{});
}

SyncEngine::~SyncEngine()
{
    // The listeners capture this, so they must be gone before the engine is.
    if (_listeningForPaths)
        GlobalEventDispatcher::getInstance()->removeEventListener(_pathsListener);
    stopListeningToView();
    // An engine that is not the program's leaves the program's pointer alone when it ends.
    if (g_instance == this)
        g_instance = nullptr;
}

// Looked up at each use instead of in the constructor, so building an engine does not need the
// store to exist yet.
DataManager* SyncEngine::store() const
{
    return _options.dataManager ? _options.dataManager : DataManager::getInstance();
}

AlertManager* SyncEngine::alerts() const
{
    return _options.alertManager ? _options.alertManager : AlertManager::getInstance();
}

// ---- Starting a run ----

void SyncEngine::backupToDrive()
{
    startRun(false);
}

void SyncEngine::restoreFromDrive()
{
    startRun(true);
}

bool SyncEngine::startRun(bool restore)
{
    // Comes before the sign-in test, so the toast appears during a run even when the user is no
    // longer signed in.
    if (_runs.isRunning()) {
        NotificationManager::getInstance()->showNotification(NotificationEvent(
            NotificationEvent::NOTIFICATION, NotificationType::ERROR, QStringLiteral("A Drive process is already running.")));
        return false;
    }
    GoogleAuth* auth = _options.auth ? _options.auth : GoogleAuth::getInstance();
    if (!auth->isAuthenticated())
        return false;

    // Has to come before the view is replaced, since removing the listener needs the old view.
    // Left in place, closing the previous run's toast would cancel the new run.
    stopListeningToView();
    _notifProgressView = _views.create ? _views.create(restore) : nullptr;
    if (_notifProgressView)
        _viewCloseListener = _notifProgressView->addEventListener(
            NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM, [this](kit::Event& e) { onNotificationViewClose(e); });
    NotificationManager::getInstance()->showNotification(NotificationEvent(
        NotificationEvent::NOTIFICATION, NotificationType::WORKING, QString(), _notifProgressView, true, true));

    // Set before the run starts, because onRunFinished() chooses by it.
    _isRestore = restore;
    if (restore) {
        // From here the restored collection and alerts files must not be overwritten by
        // what is in memory; the path rewrite that ends the restore releases both holds.
        store()->holdSaves();
        alerts()->holdSaves();
    }

    DriveRunController::Start start;
    start.job = restore ? &RestoreJob::runSync : &BackupJob::runSync;
    start.words = restore ? RestoreJob::wording() : BackupJob::wording();
    start.storageFolder = _storageFolder;
    start.pauses = _options.pauses;
    start.accessToken = auth->accessToken();
    start.renewal = auth->renewal();
    start.frameSource = _options.frameSource ? _options.frameSource : kit::PopUpManager::topLevelApplication();
    start.onMessage = [this](const SyncProgressMessage& m) {
        // The view is held by a QPointer, which turns null if the view is destroyed during the
        // run; messages are then dropped and the run continues.
        if (_notifProgressView && _views.setSyncProgress)
            _views.setSyncProgress(_notifProgressView, m);
    };
    start.onFinished = [this] { onRunFinished(); };
    _runs.start(std::move(start));
    checkKill();
    return true;
}

void SyncEngine::checkKill()
{
    if (!Constants::IS_END_CHECKD)
        CheckKill{};
}

// ---- A restore's end ----

void SyncEngine::onRunFinished()
{
    // A backup holds no saves and changes nothing the stores have loaded, so there is nothing to
    // release or reload.
    if (!_isRestore)
        return;
    // The flag keeps the registration single if another restore finishes before the event arrives.
    // Listening starts before normalizeAssetPaths() is called, so an event dispatched during that
    // call is caught too.
    if (!_listeningForPaths) {
        _listeningForPaths = true;
        _pathsListener = GlobalEventDispatcher::getInstance()->addEventListener(
            DataManagerEvent::PATHS_NORMALIZED, [this](kit::Event& e) { onPathsNormalized(e); });
    }
    // Called however the restore ended, since the saves held in startRun() are released by this
    // rewrite.
    store()->normalizeAssetPaths();
}

void SyncEngine::onPathsNormalized(kit::Event&)
{
    // The listener serves one restore: it is removed before the reload, so a later path rewrite
    // from elsewhere does not reload the stores, and the next restore registers it again.
    if (_listeningForPaths)
        GlobalEventDispatcher::getInstance()->removeEventListener(_pathsListener);
    _listeningForPaths = false;
    _pathsListener = {};
    // What is in memory is no longer what is on disk: take the restored files in.
    store()->loadCollection();
    alerts()->loadAlerts();
    if (_notifProgressView && _views.showReload)
        _views.showReload(_notifProgressView);
}

// ---- Cancellation ----

void SyncEngine::stopListeningToView()
{
    if (_notifProgressView && _viewCloseListener)
        _notifProgressView->removeEventListener(_viewCloseListener);
    // Cleared even when the view is already gone, so a repeated call does nothing.
    _viewCloseListener = {};
}

void SyncEngine::onNotificationViewClose(kit::Event&)
{
    stopListeningToView();
    terminateProcess();
}

void SyncEngine::terminateProcess()
{
    // Only asks the run to stop. isRunning() stays true until the final message is read, so a run
    // started right after closing the toast may still be turned down.
    _runs.terminate();
}

// ---- The parts' functions under their old names ----

std::vector<ManifestEntry> SyncEngine::diffForBackup(const BackupManifest& local,
                                                     const std::optional<BackupManifest>& remote)
{
    return BackupJob::diffForBackup(local, remote);
}

std::optional<BackupManifest> SyncEngine::parseRemoteManifest(const QByteArray& text)
{
    return BackupJob::parseRemoteManifest(text);
}

std::optional<QString> SyncEngine::relativePath(const QString& path, const QString& storageFolder)
{
    return BackupPathPolicy::relativePath(path, storageFolder);
}

bool SyncEngine::isExcluded(const QString& relative)
{
    return BackupPathPolicy::isExcluded(relative);
}

std::optional<SyncEngine::RestoreTarget> SyncEngine::mapRestorePath(const QString& manifestPath,
                                                                    const QString& storageFolder,
                                                                    const QString& backedUpFrom)
{
    return BackupPathPolicy::mapRestorePath(manifestPath, storageFolder, backedUpFrom);
}

std::optional<SyncEngine::RestoreTarget> SyncEngine::restoreTargetOf(const platform::JsonValue& element,
                                                                     const QString& storageFolder,
                                                                     const QString& backedUpFrom)
{
    return BackupPathPolicy::restoreTargetOf(element, storageFolder, backedUpFrom);
}

void SyncEngine::backupSync(const Run& run)
{
    BackupJob::runSync(run);
}

// Runs on the calling thread without what startRun() adds: no sign-in test, no toast, no held
// saves and no reload afterwards.
void SyncEngine::restoreSync(const Run& run)
{
    RestoreJob::runSync(run);
}

} // namespace tesmora
