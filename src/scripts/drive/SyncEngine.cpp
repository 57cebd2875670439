#include "scripts/drive/SyncEngine.h"

#include "kit/core/Control.h"
#include "kit/popups/PopUpManager.h"
#include "kit/time/Clock.h"
#include "platform/FileIO.h"
#include "platform/HttpCancelToken.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DataManager.h"
#include "scripts/drive/DriveManager.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/services/CheckKill.h"
#include "scripts/services/GoogleAuth.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/utils/FileListUtil.h"
#include "scripts/utils/FileUtil.h"
#include "scripts/utils/NotificationManager.h"

#if __has_include("views/components/SyncProgressView.h")
#include "views/components/SyncProgressView.h"
#define TESMORA_HAS_SYNC_PROGRESS_VIEW 1
#endif

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace tesmora {

namespace {

SyncEngine* g_instance = nullptr;

const QString UPLOAD_FAILED = QStringLiteral("Upload failed: ");
const QString DOWNLOAD_FAILED = QStringLiteral("Download failed: ");

QString withoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

void pause(const SyncEngine::Run& run, int milliseconds)
{
    if (run.pauses)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

SyncProgressMessage message(SyncProgressType type, const QString& phase)
{
    SyncProgressMessage m;
    m.phaseType = type;
    m.phase = phase;
    return m;
}

SyncProgressMessage fileMessage(const QString& prefix, int current, int total, const QString& file)
{
    SyncProgressMessage m = message(SyncProgressType::EXECUTING, prefix + QString::number(current) +
                                                                     QLatin1Char('/') + QString::number(total));
    m.current = current;
    m.total = total;
    m.currentFile = file;
    return m;
}

// Whether a failed transfer ends the whole run rather than counting as one file not sent:
// Drive refusing the sign-in fails every later request too, and a cancelled request means
// the run is being stopped.
bool endsTheRun(const platform::Failure& failure)
{
    return DriveTransport::credentialsRefused(failure) || failure.kind == platform::FailureKind::Cancelled;
}

// The default progress view, once it exists in this build.
SyncEngine::ProgressViewHooks defaultViews()
{
    SyncEngine::ProgressViewHooks hooks;
#ifdef TESMORA_HAS_SYNC_PROGRESS_VIEW
    hooks.create = [](bool isDownloadProgress) -> kit::DisplayObject* {
        auto* view = new SyncProgressView();
        if constexpr (requires { view->isDownloadProgress = true; })
            view->isDownloadProgress = isDownloadProgress;
        else
            view->set_isDownloadProgress(isDownloadProgress);
        return view;
    };
    hooks.setSyncProgress = [](kit::DisplayObject* view, const SyncProgressMessage& m) {
        if (auto* progress = dynamic_cast<SyncProgressView*>(view))
            progress->set_syncProgress(m);
    };
    hooks.showReload = [](kit::DisplayObject* view) {
        if (auto* progress = dynamic_cast<SyncProgressView*>(view))
            progress->showReload();
    };
#else
    hooks.create = [](bool) -> kit::DisplayObject* { return nullptr; };
    hooks.setSyncProgress = [](kit::DisplayObject*, const SyncProgressMessage&) {};
    hooks.showReload = [](kit::DisplayObject*) {};
#endif
    return hooks;
}

} // namespace

// The one-message progress slot and the cancellation flag of a run, shared by the main
// thread and the worker; the mutex guards exactly these.
struct SyncEngine::Slot {
    std::mutex mutex;
    std::optional<SyncProgressMessage> message;
    bool terminate = false;
    bool finalPosted = false;

    void post(const SyncProgressMessage& m)
    {
        std::lock_guard lock(mutex);
        if (finalPosted)
            return; // the final message is never followed by another
        message = m;
        finalPosted = m.isFinal();
    }
    bool terminateRequested()
    {
        std::lock_guard lock(mutex);
        return terminate;
    }
};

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
    _storageFolder = withoutTrailingSeparator(_options.storageFolder.isEmpty() ? platform::storageDirectory()
                                                                               : _options.storageFolder);
    _views = _options.views ? *_options.views : defaultViews();
}

SyncEngine::~SyncEngine()
{
    if (_slot) {
        {
            std::lock_guard lock(_slot->mutex);
            _slot->terminate = true;
        }
        _worker.cancel();
        _worker.waitFinished(platform::kExitBound);
    }
    if (_frameSource && _frameListener)
        _frameSource->removeEventListener(_frameListener);
    if (_listeningForPaths)
        GlobalEventDispatcher::getInstance()->removeEventListener(_pathsListener);
    stopListeningToView();
    if (g_instance == this)
        g_instance = nullptr;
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
    if (_isRunning) {
        NotificationManager::getInstance()->showNotification(NotificationEvent(
            NotificationEvent::NOTIFICATION, NotificationType::ERROR, QStringLiteral("A Drive process is already running.")));
        return false;
    }
    GoogleAuth* auth = _options.auth ? _options.auth : GoogleAuth::getInstance();
    if (!auth->isAuthenticated())
        return false;

    stopListeningToView();
    _notifProgressView = _views.create ? _views.create(restore) : nullptr;
    if (_notifProgressView)
        _viewCloseListener = _notifProgressView->addEventListener(
            NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM, [this](kit::Event& e) { onNotificationViewClose(e); });
    NotificationManager::getInstance()->showNotification(NotificationEvent(
        NotificationEvent::NOTIFICATION, NotificationType::WORKING, QString(), _notifProgressView, true, true));

    _isRunning = true;
    _isRestore = restore;
    _slot = std::make_shared<Slot>();
    if (restore) {
        // From here the restored collection and alerts files must not be overwritten by
        // what is in memory; the path rewrite that ends the restore releases both holds.
        DataManager* store = _options.dataManager ? _options.dataManager : DataManager::getInstance();
        store->holdSaves();
        AlertManager* alerts = _options.alertManager ? _options.alertManager : AlertManager::getInstance();
        alerts->holdSaves();
    }

    Run run;
    run.storageFolder = _storageFolder;
    run.pauses = _options.pauses;
    _worker = platform::startInBackground(
        [slot = _slot, run, restore, renew = auth->renewal(),
         token = auth->accessToken()](const platform::CancelToken& cancel) mutable {
            // The program's exit (or the engine's end) must not wait for a transfer or a
            // token renewal to finish: the job's cancellation also ends the request in flight.
            auto request = std::make_shared<platform::HttpCancelToken>();
            cancel.onCancel([request] { request->cancel(); });
            // Each run has its own client with the token of this moment; Drive's refusal
            // of an expired token renews it once through the sign-in's state, which this
            // worker shares, so the sign-in object may end before the worker does.
            DriveManager drive(token);
            drive.setTokenRenewer([renew, request] { return renew(request); });
            drive.setCancelToken(request);
            run.drive = &drive;
            run.post = [slot](const SyncProgressMessage& m) { slot->post(m); };
            run.cancelled = [slot, cancel] { return cancel.isCancelled() || slot->terminateRequested(); };
            try {
                if (restore)
                    restoreSync(run);
                else
                    backupSync(run);
            } catch (const std::exception& e) {
                const QString why = QString::fromUtf8(e.what());
                platform::trace((restore ? QStringLiteral("Download worker error: ") : QStringLiteral("Upload worker error: ")) + why);
                slot->post(message(SyncProgressType::FAILED, (restore ? DOWNLOAD_FAILED : UPLOAD_FAILED) + why));
            }
            // Whatever happened, the poll gets a final message.
            slot->post(message(SyncProgressType::FAILED, restore ? DOWNLOAD_FAILED : UPLOAD_FAILED));
        });

    _frameSource = _options.frameSource ? _options.frameSource : kit::PopUpManager::topLevelApplication();
    if (_frameSource)
        _frameListener = _frameSource->addEventListener(kit::Event::ENTER_FRAME,
                                                        [this](kit::Event& e) { onEF_ProgressCheck(e); });
    else
        platform::trace(QStringLiteral("Drive engine: no display object to poll the worker from"));
    checkKill();
    return true;
}

void SyncEngine::checkKill()
{
    if (!Constants::IS_END_CHECKD)
        CheckKill{};
}

// ---- The poll ----

void SyncEngine::onEF_ProgressCheck(kit::Event&)
{
    const double now = double(kit::getTimer()) / 1000.0;
    if (now - _lastPoll < _pollInterval)
        return;
    _lastPoll = now;
    if (!_slot)
        return;
    std::optional<SyncProgressMessage> copy;
    {
        std::lock_guard lock(_slot->mutex);
        copy = _slot->message;
    }
    if (!copy)
        return;
    if (_notifProgressView && _views.setSyncProgress)
        _views.setSyncProgress(_notifProgressView, *copy);
    if (!copy->isFinal()) {
        platform::trace(copy->phase);
        return;
    }
    finishRun(*copy);
}

void SyncEngine::finishRun(const SyncProgressMessage&)
{
    if (_frameSource && _frameListener)
        _frameSource->removeEventListener(_frameListener);
    _frameListener = {};
    _frameSource = nullptr;
    {
        std::lock_guard lock(_slot->mutex);
        _slot->message.reset();
    }
    // The worker posts nothing after its final message and returns at once.
    _worker.waitFinished(platform::kExitBound);
    _worker = {};
    _slot.reset();
    _isRunning = false;
    if (!_isRestore) {
        platform::trace(QStringLiteral("Upload worker stopped and removed"));
        return;
    }
    platform::trace(QStringLiteral("Download worker stopped and removed"));
    if (!_listeningForPaths) {
        _listeningForPaths = true;
        _pathsListener = GlobalEventDispatcher::getInstance()->addEventListener(
            DataManagerEvent::PATHS_NORMALIZED, [this](kit::Event& e) { onPathsNormalized(e); });
    }
    DataManager* store = _options.dataManager ? _options.dataManager : DataManager::getInstance();
    store->normalizeAssetPaths();
}

void SyncEngine::onPathsNormalized(kit::Event&)
{
    if (_listeningForPaths)
        GlobalEventDispatcher::getInstance()->removeEventListener(_pathsListener);
    _listeningForPaths = false;
    _pathsListener = {};
    // What is in memory is no longer what is on disk: take the restored files in.
    DataManager* store = _options.dataManager ? _options.dataManager : DataManager::getInstance();
    store->loadCollection();
    AlertManager* alerts = _options.alertManager ? _options.alertManager : AlertManager::getInstance();
    alerts->loadAlerts();
    if (_notifProgressView && _views.showReload)
        _views.showReload(_notifProgressView);
}

// ---- Cancellation ----

void SyncEngine::stopListeningToView()
{
    if (_notifProgressView && _viewCloseListener)
        _notifProgressView->removeEventListener(_viewCloseListener);
    _viewCloseListener = {};
}

void SyncEngine::onNotificationViewClose(kit::Event&)
{
    stopListeningToView();
    terminateProcess();
}

void SyncEngine::terminateProcess()
{
    if (!_isRunning || !_slot)
        return;
    std::lock_guard lock(_slot->mutex);
    _slot->terminate = true;
}

// ---- Paths ----

std::optional<QString> SyncEngine::relativePath(const QString& path, const QString& storageFolder)
{
    const QString root = withoutTrailingSeparator(storageFolder) + QLatin1Char('/');
    if (!path.startsWith(root) || path.size() == root.size())
        return std::nullopt;
    return path.mid(root.size());
}

bool SyncEngine::isExcluded(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (EXCLUDE_LIST.contains(part))
            return true;
    }
    return parts.last() == MANIFEST_PATH_LOCAL;
}

std::optional<SyncEngine::RestoreTarget> SyncEngine::mapRestorePath(const QString& manifestPath,
                                                                    const QString& storageFolder,
                                                                    const QString& backedUpFrom)
{
    // A path made here (Linux) keeps backslashes as characters of its names; one made on
    // Windows is split at both separators.
    const auto split = [](const QString& path) {
        return path.startsWith(QLatin1Char('/')) ? path.split(QLatin1Char('/'))
                                                 : path.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    };
    QStringList tail;
    if (!backedUpFrom.isEmpty()) {
        // The manifest names the folder it was made in: each path is that folder, a
        // separator and the part that matters, whatever the folders are called.
        QStringList root = split(backedUpFrom);
        while (root.size() > 1 && root.last().isEmpty())
            root.removeLast();
        const QStringList segments = split(manifestPath);
        if (segments.size() <= root.size() || segments.mid(0, root.size()) != root)
            return std::nullopt;
        tail = segments.mid(root.size());
    } else {
        const QStringList segments = split(manifestPath);
        const qsizetype anchor = segments.lastIndexOf(REMOTE_FOLDER);
        if (anchor < 0 || anchor + 1 >= segments.size())
            return std::nullopt;
        tail = segments.mid(anchor + 1);
    }
    for (const QString& part : tail) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
            part.contains(QChar(u'\0')))
            return std::nullopt;
    }
    const QString relative = tail.join(QLatin1Char('/'));
    const QString root = withoutTrailingSeparator(storageFolder);
    RestoreTarget target{REMOTE_FOLDER + QLatin1Char('/') + relative, root + QLatin1Char('/') + relative, relative};

    // The folders that exist already, links resolved, must keep the target inside the
    // storage folder: a link planted there must not carry a write elsewhere.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return std::nullopt;
    QString existing = root;
    for (qsizetype i = 0; i + 1 < tail.size(); ++i) {
        const QString next = existing + QLatin1Char('/') + tail[i];
        const QFileInfo info(next);
        if (!info.exists() && !info.isSymLink())
            break;
        existing = next;
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty() || !(resolved == canonicalRoot || resolved.startsWith(canonicalRoot + QLatin1Char('/'))))
        return std::nullopt;
    // The file itself, when it is a link, is replaced as a link: the write renames over it.
    return target;
}

std::optional<SyncEngine::RestoreTarget> SyncEngine::restoreTargetOf(const platform::JsonValue& element,
                                                                     const QString& storageFolder,
                                                                     const QString& backedUpFrom)
{
    if (!element.is_object() || !element.contains("path") || !element["path"].is_string())
        return std::nullopt;
    return mapRestorePath(platform::toQString(element["path"]), storageFolder, backedUpFrom);
}

// ---- Backup ----

std::vector<ManifestEntry> SyncEngine::diffForBackup(const BackupManifest& local,
                                                     const std::optional<BackupManifest>& remote)
{
    if (!remote)
        return local.files;
    std::map<QString, QString> remoteDigests;
    for (const ManifestEntry& entry : remote->files)
        remoteDigests[entry.path] = entry.sha256; // a later duplicate wins
    std::vector<ManifestEntry> changed;
    for (const ManifestEntry& entry : local.files) {
        const auto it = remoteDigests.find(entry.path);
        if (it == remoteDigests.end() || it->second != entry.sha256)
            changed.push_back(entry);
    }
    return changed;
}

std::optional<BackupManifest> SyncEngine::parseRemoteManifest(const QByteArray& text)
{
    platform::JsonValue root;
    try {
        root = platform::parseJson(text);
    } catch (const platform::JsonError& e) {
        platform::trace(QStringLiteral("The Drive manifest is not JSON: ") + e.message());
        return std::nullopt;
    }
    if (!root.is_object() || !root.contains("files") || !root["files"].is_array()) {
        platform::trace(QStringLiteral("The Drive manifest has no \"files\" array"));
        return std::nullopt;
    }
    BackupManifest manifest;
    for (const platform::JsonValue& item : root["files"]) {
        if (!item.is_object() || !item.contains("path") || !item["path"].is_string())
            continue;
        ManifestEntry entry;
        entry.path = platform::toQString(item["path"]);
        if (item.contains("sha256") && item["sha256"].is_string())
            entry.sha256 = platform::toQString(item["sha256"]);
        if (item.contains("size") && item["size"].is_number_integer())
            entry.size = item["size"].get<qint64>();
        manifest.files.push_back(std::move(entry));
    }
    return manifest;
}

void SyncEngine::backupSync(const Run& run)
{
    DriveItems& drive = run.drive->items();
    const auto fail = [&](const QString& why) {
        platform::trace(QStringLiteral("Upload worker error: ") + why);
        run.post(message(SyncProgressType::FAILED, UPLOAD_FAILED + why));
    };
    // A request cancelled with the run ends it as the user's stop does; any other failure
    // says why.
    const auto stop = [&](const platform::Failure& failure) {
        if (failure.kind == platform::FailureKind::Cancelled)
            run.post(message(SyncProgressType::FAILED, QStringLiteral("Process cancelled")));
        else
            fail(failure.sentence);
    };

    run.post(message(SyncProgressType::EXECUTING, QStringLiteral("Checking remote")));
    pause(run, 10);
    const platform::Outcome<std::optional<QByteArray>> remoteText = drive.readByPath(MANIFEST_PATH_REMOTE);
    if (!remoteText)
        return stop(remoteText.failure()); // not "absent": a full backup would be wrong
    pause(run, 10);
    std::optional<BackupManifest> remote;
    if (remoteText.value() && !remoteText.value()->isEmpty())
        remote = parseRemoteManifest(*remoteText.value()); // unreadable counts as absent

    run.post(message(SyncProgressType::EXECUTING, QStringLiteral("Generating manifest")));
    pause(run, 10);
    BackupManifest local;
    try {
        local = ManifestGenerator::generateSync(run.storageFolder);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }

    // What the rules allow and has changed, and whether anything has gone since.
    struct Queued {
        QString path;
        QByteArray nativePath; // read by the bytes the listing found
        QString drivePath;
    };
    std::vector<Queued> queue;
    for (const ManifestEntry& entry : diffForBackup(local, remote)) {
        const std::optional<QString> relative = relativePath(entry.path, run.storageFolder);
        if (!relative || isExcluded(*relative))
            continue;
        queue.push_back({entry.path,
                         entry.nativePath.isEmpty() ? FileListUtil::nativePathOf(entry.path) : entry.nativePath,
                         REMOTE_FOLDER + QLatin1Char('/') + *relative});
    }
    // Files whose name no manifest can carry are counted as not uploaded at every run,
    // so that the user learns of them.
    const int unnamed = int(local.unnamed.size());
    const auto notUploaded = [&](int failed, int total) {
        QString text = UPLOAD_FAILED + QStringLiteral("%1 of %2 files were not uploaded").arg(failed).arg(total);
        if (unnamed > 0)
            text += QStringLiteral(" (%1 with a name that is not valid UTF-8)").arg(unnamed);
        return message(SyncProgressType::FAILED, text);
    };
    bool anythingGone = false;
    if (remote) {
        QSet<QString> localPaths;
        for (const ManifestEntry& entry : local.files)
            localPaths.insert(entry.path);
        for (const ManifestEntry& entry : remote->files) {
            if (localPaths.contains(entry.path))
                continue;
            const std::optional<QString> relative = relativePath(entry.path, run.storageFolder);
            if (!relative || !isExcluded(*relative)) {
                anythingGone = true;
                break;
            }
        }
    }
    if (queue.empty() && !anythingGone) {
        run.post(unnamed > 0 ? notUploaded(unnamed, unnamed)
                             : message(SyncProgressType::COMPLETED, QStringLiteral("Nothing to upload")));
        return;
    }

    const int total = int(queue.size()) + 1; // the files, then the manifest
    int succeeded = 0;
    QSet<QString> failedPaths;
    const auto accept = [&](const platform::Outcome<QByteArray>& reply, const QString& name) {
        if (!reply)
            return false;
        try {
            const platform::JsonValue answer = platform::parseJson(reply.value());
            if (answer.is_object() && answer.contains("id") && !answer["id"].is_null()) {
                platform::trace(QStringLiteral("Uploaded: ") + name + QStringLiteral(" \u2713"));
                return true;
            }
        } catch (const platform::JsonError&) {
        }
        platform::trace(QStringLiteral("Failed: ") + name + QStringLiteral(" \u2717"));
        return false;
    };
    const auto cancelled = [&] {
        if (!run.cancelled())
            return false;
        run.post(message(SyncProgressType::FAILED, QStringLiteral("Process cancelled")));
        return true;
    };

    for (int i = 0; i < int(queue.size()); ++i) {
        if (cancelled())
            return;
        const auto& [path, nativePath, drivePath] = queue[size_t(i)];
        const QString name = drivePath.mid(drivePath.lastIndexOf(QLatin1Char('/')) + 1);
        run.post(fileMessage(QStringLiteral("Upload in progress: "), i + 1, total, name));
        // Read just before its upload: memory follows the largest file.
        QByteArray content;
        bool readable = true;
        try {
            content = FileListUtil::readFile(nativePath);
        } catch (const platform::IoError& e) {
            platform::trace(QStringLiteral("Failed: ") + name + QStringLiteral(" - ") + e.message());
            readable = false;
        }
        if (readable) {
            const platform::Outcome<QByteArray> reply = drive.storeAtPath(drivePath, FileUtil::getMimeType(name), content);
            if (!reply && endsTheRun(reply.failure()))
                return stop(reply.failure());
            if (accept(reply, name))
                ++succeeded;
            else
                failedPaths.insert(path);
        } else {
            failedPaths.insert(path);
        }
        pause(run, 50);
    }

    // The manifest records what Drive holds: a file whose upload failed keeps its
    // previous entry (or none), so that the next run tries it again.
    BackupManifest uploaded = local;
    if (!failedPaths.isEmpty()) {
        std::map<QString, ManifestEntry> previous;
        if (remote) {
            for (const ManifestEntry& entry : remote->files)
                previous[entry.path] = entry;
        }
        uploaded.files.clear();
        for (const ManifestEntry& entry : local.files) {
            if (!failedPaths.contains(entry.path)) {
                uploaded.files.push_back(entry);
            } else if (const auto it = previous.find(entry.path); it != previous.end()) {
                uploaded.files.push_back(it->second);
            }
        }
    }
    const QByteArray manifestText = uploaded.toJson();
    platform::trace(QString::fromUtf8(manifestText));

    if (cancelled())
        return;
    run.post(fileMessage(QStringLiteral("Upload in progress: "), total, total, MANIFEST_PATH_LOCAL));
    const platform::Outcome<QByteArray> reply =
        drive.storeAtPath(MANIFEST_PATH_REMOTE, QStringLiteral("application/json"), manifestText);
    if (!reply && endsTheRun(reply.failure()))
        return stop(reply.failure());
    int failed = int(failedPaths.size()) + unnamed;
    if (accept(reply, MANIFEST_PATH_LOCAL))
        ++succeeded;
    else
        ++failed;
    pause(run, 50);

    try {
        platform::writeFileAtomic(withoutTrailingSeparator(run.storageFolder) + QLatin1Char('/') + MANIFEST_PATH_LOCAL,
                                  manifestText);
    } catch (const platform::IoError& e) {
        return fail(e.message());
    }
    platform::trace(QStringLiteral("Upload complete! Success: %1, Failed: %2").arg(succeeded).arg(failed));
    if (failed > 0)
        run.post(notUploaded(failed, total + unnamed));
    else
        run.post(message(SyncProgressType::COMPLETED, QStringLiteral("Sync completes")));
}

// ---- Restore ----

void SyncEngine::restoreSync(const Run& run)
{
    DriveItems& drive = run.drive->items();
    const auto fail = [&](const QString& why) {
        platform::trace(QStringLiteral("Download worker error: ") + why);
        run.post(message(SyncProgressType::FAILED, DOWNLOAD_FAILED + why));
    };
    const auto stop = [&](const platform::Failure& failure) {
        if (failure.kind == platform::FailureKind::Cancelled)
            run.post(message(SyncProgressType::FAILED, QStringLiteral("Process cancelled")));
        else
            fail(failure.sentence);
    };

    run.post(message(SyncProgressType::EXECUTING, QStringLiteral("Checking remote")));
    pause(run, 10);
    const platform::Outcome<std::optional<QByteArray>> text = drive.readByPath(MANIFEST_PATH_REMOTE);
    if (!text)
        return stop(text.failure());
    pause(run, 10);
    if (!text.value() || text.value()->isEmpty()) {
        run.post(message(SyncProgressType::FAILED, QStringLiteral("Manifest not found")));
        return;
    }
    platform::JsonValue manifest;
    try {
        manifest = platform::parseJson(*text.value());
    } catch (const platform::JsonError& e) {
        return fail(e.message());
    }
    if (!manifest.is_object() || !manifest.contains("files") || !manifest["files"].is_array() ||
        manifest["files"].empty()) {
        run.post(message(SyncProgressType::FAILED, QStringLiteral("Manifest is empty")));
        return;
    }

    const platform::JsonValue& files = manifest["files"];
    // Manifests made by older versions do not name their folder.
    const QString backedUpFrom = manifest.contains("storageFolder") && manifest["storageFolder"].is_string()
                                     ? platform::toQString(manifest["storageFolder"])
                                     : QString();
    const int total = int(files.size());
    int failed = 0;
    for (int i = 0; i < total; ++i) {
        if (run.cancelled()) {
            run.post(message(SyncProgressType::FAILED, QStringLiteral("Process cancelled")));
            return;
        }
        const platform::JsonValue& entry = files[size_t(i)];
        const bool hasPath = entry.is_object() && entry.contains("path") && entry["path"].is_string();
        const QString path = hasPath ? platform::toQString(entry["path"]) : QString();
        run.post(fileMessage(QStringLiteral("Download in progress: "), i + 1, total, path));

        const std::optional<RestoreTarget> target = restoreTargetOf(entry, run.storageFolder, backedUpFrom);
        if (!target) {
            platform::trace(QStringLiteral("Refused: a manifest entry that does not map into the storage folder"));
            ++failed;
            continue;
        }
        // What a backup never uploads is not asked for: the token file, the consent
        // record, the start marker, the search thumbnails, and any "index.json" below
        // the top (the top one is the manifest itself).
        if (isExcluded(target->relative) && target->relative != MANIFEST_PATH_LOCAL) {
            platform::trace(QStringLiteral("Not restored (never backed up): ") + target->drivePath);
            continue;
        }
        const platform::Outcome<std::optional<QByteArray>> bytes = drive.readByPath(target->drivePath);
        if (!bytes && endsTheRun(bytes.failure()))
            return stop(bytes.failure());
        if (!bytes || !bytes.value()) {
            platform::trace(QStringLiteral("File not found: ") + target->drivePath);
            ++failed;
        } else {
            try {
                platform::writeFileAtomic(target->localPath, *bytes.value());
                platform::trace(QStringLiteral("Downloaded: ") + target->drivePath + QStringLiteral(" \u2713"));
            } catch (const platform::IoError& e) {
                platform::trace(QStringLiteral("Failed to save: ") + target->drivePath + QStringLiteral(" - ") +
                                e.message());
                ++failed;
            }
        }
        pause(run, 50);
    }
    if (failed > 0)
        run.post(message(SyncProgressType::FAILED,
                         DOWNLOAD_FAILED + QStringLiteral("%1 of %2 files were not restored").arg(failed).arg(total)));
    else
        run.post(message(SyncProgressType::COMPLETED, QStringLiteral("Sync completes")));
}

} // namespace tesmora
