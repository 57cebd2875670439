#pragma once

#include "kit/display/DisplayObject.h"
#include "kit/events/EventDispatcher.h"
#include "scripts/drive/BackupPathPolicy.h"
#include "scripts/drive/DriveRun.h"
#include "scripts/drive/DriveRunController.h"
#include "scripts/drive/ManifestGenerator.h"
#include "scripts/drive/SyncProgressType.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace tesmora {

class AlertManager;
class DataManager;
class GoogleAuth;

// Backs the storage folder up to the user's Google Drive and restores it from there, one
// run at a time, on a worker; the program's face of four parts that can be read one at a
// time:
// - DriveRunController: one run at a time, its worker, the one-message progress slot
//   read at most every 0.25 s on "enterFrame" of the application's top-level control, and
//   cancellation (closing the progress toast stops the run after the file in flight);
// - BackupJob: what a backup sends and the manifest it leaves on Drive and here;
// - RestoreJob: what a restore fetches and writes;
// - BackupPathPolicy: manifest paths to Drive and local paths, and what a restore may
//   write (inside the storage folder only).
// The engine itself keeps what a run needs of the program: the sign-in, the run's progress
// view (shown as a WORKING toast), and the stores. The collection store and the reminder
// store hold their saves from the start of a restore until the collection store has
// rewritten the restored picture paths, so what is in memory never overwrites a restored
// file; then both are reloaded and the view offers to refresh. Destroying the engine (the
// process's exit) cancels a run and joins its worker.
class SyncEngine {
public:
    inline static const QString MANIFEST_PATH_REMOTE = BackupPathPolicy::MANIFEST_PATH_REMOTE;
    inline static const QString MANIFEST_PATH_LOCAL = BackupPathPolicy::MANIFEST_PATH_LOCAL;
    // Never backed up (a file of that name, or anything below a folder of that name).
    inline static const QStringList EXCLUDE_LIST = BackupPathPolicy::EXCLUDE_LIST;
    // The folder on Drive that holds the backup.
    inline static const QString REMOTE_FOLDER = BackupPathPolicy::REMOTE_FOLDER;

    // What the engine does with a run's progress view: make one (marked as a restore when
    // asked, before it is shown), hand it each message read, and let it offer the reload
    // once a restore's picture paths are rewritten. The view dispatches
    // NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM on itself when the user closes it.
    struct ProgressViewHooks {
        std::function<kit::DisplayObject*(bool isDownloadProgress)> create;
        std::function<void(kit::DisplayObject* view, const SyncProgressMessage& message)> setSyncProgress;
        std::function<void(kit::DisplayObject* view)> showReload;
    };

    struct Options {
        // Default: the program's storage folder.
        QString storageFolder;
        // Defaults: the process's instances.
        GoogleAuth* auth = nullptr;
        DataManager* dataManager = nullptr;
        AlertManager* alertManager = nullptr;
        // Whose "enterFrame" drives the poll; default: the application's top-level control.
        kit::DisplayObject* frameSource = nullptr;
        // The view is a layer above the engine, so the engine makes none of its own: the
        // program's engine is given SyncProgressView's by the root (AppStores). Default:
        // no view, the run shows nothing.
        std::optional<ProgressViewHooks> views;
        // The worker's short pauses between phases and files (0.01 s, 0.05 s).
        bool pauses = true;
    };

    // The program's engine: the one the application root made (AppStores). Throws
    // std::logic_error when no root has made one.
    static SyncEngine* getInstance();
    // An engine of its own; only AppStores makes one the program's.
    SyncEngine();
    explicit SyncEngine(Options options);
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // Main thread. Start a run: an error toast "A Drive process is already running." when
    // one is going, nothing when not signed in.
    void backupToDrive();
    void restoreFromDrive();
    // Main thread. Asks the running transfer to stop after the file in flight.
    void terminateProcess();
    // Starts one remote switch fetch while none has been applied yet.
    void checkKill();
    // The progress view's close: stops listening to it and cancels a running transfer.
    void onNotificationViewClose(kit::Event& event);

    // True from the start of a run until the poll has read its final message.
    bool isRunning() const { return _runs.isRunning(); }
    // The view of the current (or last) run; null before the first.
    kit::DisplayObject* notifProgressView() const { return _notifProgressView; }
    QString storageFolder() const { return _storageFolder; }

    // ---- The synchronous core, for the worker (and tests, without threads) ----
    // The parts' own functions under the names the program has always called them by.

    // BackupJob::diffForBackup, BackupJob::parseRemoteManifest.
    static std::vector<ManifestEntry> diffForBackup(const BackupManifest& local, const std::optional<BackupManifest>& remote);
    static std::optional<BackupManifest> parseRemoteManifest(const QByteArray& text);
    // BackupPathPolicy's relativePath, isExcluded, mapRestorePath and restoreTargetOf.
    using RestoreTarget = BackupPathPolicy::RestoreTarget;
    static std::optional<QString> relativePath(const QString& path, const QString& storageFolder);
    static bool isExcluded(const QString& relative);
    static std::optional<RestoreTarget> mapRestorePath(const QString& manifestPath, const QString& storageFolder,
                                                       const QString& backedUpFrom = {});
    static std::optional<RestoreTarget> restoreTargetOf(const platform::JsonValue& element, const QString& storageFolder,
                                                        const QString& backedUpFrom = {});

    // One run of the worker: posts its messages through post (the last one final), asks
    // cancelled() before each file.
    using Run = DriveRun;
    static void backupSync(const Run& run);
    static void restoreSync(const Run& run);

private:
    friend class AppStores;
    static void setInstance(SyncEngine* engine);

    bool startRun(bool restore);
    void onRunFinished();
    void onPathsNormalized(kit::Event& event);
    void stopListeningToView();
    DataManager* store() const;
    AlertManager* alerts() const;

    Options _options;
    QString _storageFolder;
    ProgressViewHooks _views;
    QPointer<kit::DisplayObject> _notifProgressView;
    kit::ListenerId _viewCloseListener{};
    kit::ListenerId _pathsListener{};
    bool _listeningForPaths = false;
    bool _isRestore = false;
    // Last: its end joins the worker before anything above goes.
    DriveRunController _runs;
};

} // namespace tesmora
