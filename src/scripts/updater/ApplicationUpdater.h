#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/files/File.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace kit {
class DisplayObject;
}

namespace tesmora {

// The release an update downloads.
struct UpdateInfo {
    QString url;
    QString description;
    QString version;
    // The archive's SHA-256 (lower-case hex) when the feed names one; empty otherwise.
    QString sha256;
};

// The engine of the self-update: reads the maker's update feed, downloads the installer
// archive into a fresh private folder, unpacks it and starts the installer. Transfers and
// unpacking run on workers, one per check and one per download, each with its own message
// queue; the updater takes one message a frame ("enterFrame" on its frame source) and
// dispatches, on the main thread:
//   UPDATE_STATUS_AVAILABLE (value: newer or not) or UPDATE_ERROR, for a check;
//   DOWNLOAD_PROGRESS (value: percentage, at most once), then INSTALLER_READY (a plain
//   event), or DOWNLOAD_ERROR (value: what failed), for a download.
// Destroying the updater stops its watches and cancels its workers (they are the work of
// its owner object); a worker never touches the updater. Main thread only.
class ApplicationUpdater : public kit::EventDispatcher {
public:
    // frameSource: the display object whose frames drive the watches; the application's
    // top-level control when none is given.
    explicit ApplicationUpdater(kit::DisplayObject* frameSource = nullptr);
    ~ApplicationUpdater() override;

    QString updateCheckURL;
    QString currentVersion;
    UpdateInfo updateInfo;
    // The installer body's length, from the download's messages; 0 when a download starts.
    qint64 downloadedBytes = 0;
    // The archive's size as the feed announced it; 0 when it is not a number.
    qint64 totalBytes = 0;
    // The raw download, and the folder of the unpacked installer once it is ready.
    kit::FilePtr downloadedFile;
    kit::FilePtr downloadedInstallerDirectory;

    // Starts one feed check; nothing when updateCheckURL is empty. A later check replaces
    // the watch of an earlier one still running.
    void check();
    // Downloads updateInfo.url; replaces the watch of an earlier download.
    void downloadUpdate();
    // Stops watching the current download: none of its events follows. The worker still
    // completes the transfer and the unpacking.
    void cancelUpdate();
    // Starts "Tesmora.exe" of the installer folder, detached, and ends the program with 0.
    // When it is missing or does not start, returns false with the reason in error and
    // the program keeps running.
    bool startInstall(QString* error = nullptr);

    // Reads the feed text: UPDATE_STATUS_AVAILABLE or UPDATE_ERROR.
    void parseUpdates(const QString& text);

    bool isChecking() const;
    bool isDownloading() const;

    // The installer's name in the folder.
    inline static const QString INSTALLER_NAME = QStringLiteral("Tesmora.exe");

private:
    struct Watch;

    void onUpdateCheckProgress(kit::Event& event);
    void onDownloadProgressCheck(kit::Event& event);
    void onUpdaterFileError(const QString& message);
    kit::DisplayObject* frameSource() const;
    std::unique_ptr<Watch> startWatch(void (ApplicationUpdater::*handler)(kit::Event&));
    void stopWatch(std::unique_ptr<Watch>& watch);

    QPointer<kit::DisplayObject> _frameSource;
    std::unique_ptr<Watch> _check;
    std::unique_ptr<Watch> _download;
    // The owner of every worker started: the updater's end cancels them all.
    QObject _owner;
};

} // namespace tesmora
