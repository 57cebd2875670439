#pragma once

#include "kit/display/DisplayObject.h"
#include "kit/events/EventDispatcher.h"
#include "platform/Background.h"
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
class DriveManager;
class GoogleAuth;

// Backs the storage folder up to the user's Google Drive and restores it from there, one
// run at a time, on a worker. The worker posts its progress into a one-message slot (only
// the newest message survives) that the main thread reads at most every 0.25 s on
// "enterFrame" of the application's top-level control and hands to the run's progress
// view, shown as a WORKING toast. Closing that toast cancels the run after the file in
// flight. Destroying the engine (the process's exit) cancels a run and joins its worker.
//
// A backup fetches "Tesmora/index.json" (the manifest of the last backup) from Drive,
// builds the manifest of the storage folder, uploads every file whose digest differs and
// the rules allow, then the manifest, and writes the manifest to "index.json". A restore
// reads the Drive manifest, downloads every file it lists into the same relative place
// of this machine's storage folder (atomically, never outside it), and then has the
// collection store rewrite the picture paths, after which the collection and the
// reminders are reloaded and the view offers to refresh. The collection store and the
// reminder store hold their saves from the start of a restore until that rewrite, so
// what is in memory never overwrites a restored file.
//
// Each run talks to Drive through a new DriveManager holding GoogleAuth's current access
// token, renewed through GoogleAuth when Drive refuses it.
class SyncEngine {
public:
    inline static const QString MANIFEST_PATH_REMOTE = QStringLiteral("Tesmora/index.json");
    inline static const QString MANIFEST_PATH_LOCAL = QStringLiteral("index.json");
    // Never backed up (a file of that name, or anything below a folder of that name).
    inline static const QStringList EXCLUDE_LIST = {QStringLiteral("user_tokens.json"), QStringLiteral("consent.json"),
                                                   QStringLiteral("start"), QStringLiteral("search_thumb")};
    // The folder on Drive that holds the backup.
    inline static const QString REMOTE_FOLDER = QStringLiteral("Tesmora");

    // What the engine does with a run's progress view (SyncProgressView by default): make
    // one (marked as a restore when asked, before it is shown), hand it each message read,
    // and let it offer the reload once a restore's picture paths are rewritten. The view
    // dispatches NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM on itself when the user
    // closes it.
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
        // Default: SyncProgressView.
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
    bool isRunning() const { return _isRunning; }
    // The view of the current (or last) run; null before the first.
    kit::DisplayObject* notifProgressView() const { return _notifProgressView; }
    QString storageFolder() const { return _storageFolder; }

    // ---- The synchronous core, for the worker (and tests, without threads) ----

    // The entries of the local manifest whose path is not on Drive or whose digest
    // differs there (a later duplicate remote path wins), in local order.
    static std::vector<ManifestEntry> diffForBackup(const BackupManifest& local, const std::optional<BackupManifest>& remote);
    // A Drive manifest read for a backup: only "files" entries with a string "path" and
    // "sha256" are kept. Null when the text is not JSON or has no "files" array.
    static std::optional<BackupManifest> parseRemoteManifest(const QByteArray& text);
    // The path relative to the storage folder with "/" between its parts; null when the
    // path does not lie below the folder.
    static std::optional<QString> relativePath(const QString& path, const QString& storageFolder);
    // Whether a backup leaves the file out: a part of its relative path in EXCLUDE_LIST,
    // or the name "index.json".
    static bool isExcluded(const QString& relative);
    // Where a manifest entry's path comes from on Drive and goes on this machine: the
    // parts below backedUpFrom (the storage folder the manifest was made in) when the
    // manifest names it, else the parts after the last one equal to "Tesmora" (older
    // manifests). Null when refused (not below that folder, no such part, an empty, "."
    // or ".." part, or a target not inside the storage folder).
    struct RestoreTarget {
        QString drivePath;
        QString localPath;
        QString relative;
    };
    static std::optional<RestoreTarget> mapRestorePath(const QString& manifestPath, const QString& storageFolder,
                                                       const QString& backedUpFrom = {});
    // Where a restore puts one element of the manifest's "files": its text "path" mapped
    // as above; null for an element without one.
    static std::optional<RestoreTarget> restoreTargetOf(const platform::JsonValue& element, const QString& storageFolder,
                                                        const QString& backedUpFrom = {});

    // One run of the worker: posts its messages through post (the last one final), asks
    // cancelled() before each file.
    struct Run {
        DriveManager* drive = nullptr;
        QString storageFolder;
        std::function<void(const SyncProgressMessage&)> post;
        std::function<bool()> cancelled;
        bool pauses = true;
    };
    static void backupSync(const Run& run);
    static void restoreSync(const Run& run);

private:
    friend class AppStores;
    static void setInstance(SyncEngine* engine);

    struct Slot;

    bool startRun(bool restore);
    void onEF_ProgressCheck(kit::Event& event);
    void finishRun(const SyncProgressMessage& final);
    void onPathsNormalized(kit::Event& event);
    void stopListeningToView();

    Options _options;
    QString _storageFolder;
    ProgressViewHooks _views;
    QPointer<kit::DisplayObject> _notifProgressView;
    kit::ListenerId _viewCloseListener{};
    QPointer<kit::DisplayObject> _frameSource;
    kit::ListenerId _frameListener{};
    kit::ListenerId _pathsListener{};
    bool _listeningForPaths = false;
    // The running transfer's slot, shared with its worker.
    std::shared_ptr<Slot> _slot;
    bool _isRestore = false;
    bool _isRunning = false;
    double _pollInterval = 0.25;
    double _lastPoll = 0;
    platform::BackgroundJob _worker;
};

} // namespace tesmora
