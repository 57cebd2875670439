#pragma once

#include "kit/display/DisplayObject.h"
#include "scripts/updater/ApplicationUpdater.h"
#include "scripts/utils/MadeView.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class DisplayObject;
class Event;
} // namespace kit

namespace tesmora {

class ApplicationUpdater;
class UpdateNotification;
class UpdateNotificationCompact;

// The application's side of the self-update. It drives an ApplicationUpdater and turns
// its events into what the user sees: nothing when there is no newer version or the check
// fails; the modal update popup offering the new version (a download face after "Yes");
// the alert "Error!" when the download or the installer's start fails; the start of the
// installer, which ends the program. A compact presentation (UpdateNotificationCompact,
// placed by whoever switches it on) replaces the popup when isCompactNotification is set.
//
// The shell creates one manager with the running version, sets updateCheckURL from its
// configuration, and calls initializeUpdateCheck 2000 ms after start-up and after the
// window comes back from a minimise unless lastCheckDate is of the same day and month.
// Main thread only.
class ApplicationUpdateManager {
public:
    // host: where the popup and the alert are shown and whose frames drive the updater;
    // the application's top-level control when none is given.
    explicit ApplicationUpdateManager(const QString& currentVersion = {}, kit::DisplayObject* host = nullptr);
    ~ApplicationUpdateManager();
    ApplicationUpdateManager(const ApplicationUpdateManager&) = delete;
    ApplicationUpdateManager& operator=(const ApplicationUpdateManager&) = delete;

    // The views the manager shows: the popup that offers a release and the compact bar.
    // They are views, a layer above the manager: the program's manager is given
    // UpdateNotification and UpdateNotificationCompact by the application that makes it,
    // a test's by the test. Without them an offer is traced and nothing is shown.
    struct Views {
        // A new popup; on its download face when arbitraryDownload.
        std::function<MadeView<UpdateNotification>(bool arbitraryDownload)> popup;
        std::function<MadeView<UpdateNotificationCompact>()> compact;
        // The download's percentage, on the popup and on the compact bar.
        std::function<void(UpdateNotification& popup, double percent)> popupProgress;
        std::function<void(UpdateNotificationCompact& bar, double percent)> compactProgress;
        // The version on offer, and the unpacked installer, on the compact bar.
        std::function<void(UpdateNotificationCompact& bar, const QString& version)> compactVersion;
        std::function<void(UpdateNotificationCompact& bar)> compactInstallerReady;
    };
    void setViews(Views views) { _views = std::move(views); }

    // The feed's address and the running version, copied into every new updater.
    QString updateCheckURL;
    QString currentVersion;
    // Local time of the last status answer; invalid before the first.
    QDateTime lastCheckDate;

    // Starts a feed check (with the held updater, or a new one).
    void initializeUpdateCheck();
    // Offers the download of the installer archive at url without a feed check: the popup
    // opens on its download face (also in compact mode). No size or digest is checked.
    void downloadArbitraryInstaller(const QString& url);

    bool isCompactNotification() const { return _isCompactNotification; }
    // Turning it on the first time creates the compact view; it is kept from then on.
    void set_isCompactNotification(bool value);
    UpdateNotificationCompact* updateNotificationCompact() const { return _compact ? _compact.view : nullptr; }

    // The popup while it is shown, and the updater while one is held; else null.
    UpdateNotification* updateNotification() const { return _popup ? _popup.view : nullptr; }
    ApplicationUpdater* applicationUpdater() const { return _applicationUpdater.get(); }

private:
    void initializeApplicationUpdater();
    void releaseApplicationUpdater();
    // A check's end releases the updater only while no offer, download or ready installer
    // shown to the user depends on it.
    bool isUpdaterInUse() const;
    void releaseUnlessInUse();
    // Puts back the release the user was offered into the updater.
    void keepOffer();
    void onUpdateStatusChange(kit::Event& event);
    void onUpdateCheckError(kit::Event& event);
    void onUpdateAvailable(bool arbitrary = false);
    void onDownloadProgress(kit::Event& event);
    void onDownloadProgressError(kit::Event& event);
    void onInstallerReady(kit::Event& event);
    void onInstallAccept(kit::Event& event);
    void onUpdateConfirm(kit::Event& event);
    void onUpdateCancelled(kit::Event& event);
    void onUpdateClose(kit::Event* event = nullptr);
    void onUpdateCloseEvent(kit::Event& event) { onUpdateClose(&event); }
    // The installer is started; when it cannot be, the failure is shown as a download's.
    void startInstall();
    void showFailure(const QString& message);

    QPointer<kit::DisplayObject> _host;
    bool _isCompactNotification = false;
    Views _views;
    // A view held with its control, which tells whether it still lives.
    template <class View>
    struct Held {
        View* view = nullptr;
        QPointer<kit::DisplayObject> control;
        Held& operator=(const MadeView<View>& made)
        {
            view = made.view;
            control = made.control;
            return *this;
        }
        explicit operator bool() const { return !control.isNull(); }
    };
    Held<UpdateNotificationCompact> _compact;
    Held<UpdateNotification> _popup;
    // The version last shown on the compact bar; null while none is.
    QString _compactVersion;
    std::unique_ptr<ApplicationUpdater> _applicationUpdater;
    // The release on offer, as the check that found it read it.
    struct Offer {
        UpdateInfo info;
        qint64 totalBytes = 0;
    };
    std::optional<Offer> _offer;
};

} // namespace tesmora
