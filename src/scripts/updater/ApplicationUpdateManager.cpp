#include "scripts/updater/ApplicationUpdateManager.h"

#include "kit/controls/Alert.h"
#include "kit/popups/PopUpManager.h"
#include "platform/Trace.h"
#include "scripts/updater/ApplicationUpdateEvent.h"
#include "scripts/updater/ApplicationUpdater.h"
#include "views/components/UpdateNotification.h"
#include "views/components/UpdateNotificationCompact.h"

namespace tesmora {

ApplicationUpdateManager::ApplicationUpdateManager(const QString& currentVersion, kit::DisplayObject* host)
    : currentVersion(currentVersion), _host(host)
{
}

ApplicationUpdateManager::~ApplicationUpdateManager()
{
    releaseApplicationUpdater();
    onUpdateClose();
    // A compact view nobody placed is still ours.
    if (_updateNotificationCompact && !_updateNotificationCompact->parent())
        delete _updateNotificationCompact.data();
}

void ApplicationUpdateManager::initializeUpdateCheck()
{
    if (!_applicationUpdater)
        initializeApplicationUpdater();
    _applicationUpdater->check();
}

void ApplicationUpdateManager::initializeApplicationUpdater()
{
    _applicationUpdater = std::make_unique<ApplicationUpdater>(_host.data());
    ApplicationUpdater* updater = _applicationUpdater.get();
    updater->currentVersion = currentVersion;
    updater->updateCheckURL = updateCheckURL;
    updater->addEventListener(ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE, this,
                              &ApplicationUpdateManager::onUpdateStatusChange);
    updater->addEventListener(ApplicationUpdateEvent::UPDATE_ERROR, this, &ApplicationUpdateManager::onUpdateCheckError);
    updater->addEventListener(ApplicationUpdateEvent::DOWNLOAD_PROGRESS, this,
                              &ApplicationUpdateManager::onDownloadProgress);
    updater->addEventListener(ApplicationUpdateEvent::DOWNLOAD_ERROR, this,
                              &ApplicationUpdateManager::onDownloadProgressError);
    updater->addEventListener(ApplicationUpdateEvent::INSTALLER_READY, this, &ApplicationUpdateManager::onInstallerReady);
}

void ApplicationUpdateManager::releaseApplicationUpdater()
{
    // Its end stops its watches and cancels its workers; nothing of it reaches us again.
    _applicationUpdater.reset();
    _offer.reset();
}

void ApplicationUpdateManager::onUpdateStatusChange(kit::Event& event)
{
    lastCheckDate = QDateTime::currentDateTime();
    const auto* typed = event.as<ApplicationUpdateEvent>();
    const bool newer = typed && typed->value().typeId() == QMetaType::Bool && typed->value().toBool();
    const bool offerOpen = _updateNotification || _applicationUpdater->isDownloading() ||
                           _applicationUpdater->downloadedInstallerDirectory;
    if (newer && !offerOpen)
        onUpdateAvailable();
    else if (isUpdaterInUse())
        keepOffer();
    else
        releaseApplicationUpdater();
}

void ApplicationUpdateManager::onUpdateCheckError(kit::Event&)
{
    releaseUnlessInUse();
}

bool ApplicationUpdateManager::isUpdaterInUse() const
{
    if (!_applicationUpdater)
        return false;
    if (_updateNotification || _applicationUpdater->isDownloading() || _applicationUpdater->downloadedInstallerDirectory)
        return true;
    return _isCompactNotification && _updateNotificationCompact && !_updateNotificationCompact->updateVersion().isNull();
}

void ApplicationUpdateManager::releaseUnlessInUse()
{
    // A check on a later day may end while an offer is open: the offer, its download and
    // its installer need this updater still, whatever the check says.
    if (isUpdaterInUse())
        keepOffer();
    else
        releaseApplicationUpdater();
}

void ApplicationUpdateManager::keepOffer()
{
    // The feed just read may name another release (or the same one, differently sized);
    // "Yes" downloads what was offered.
    if (_offer) {
        _applicationUpdater->updateInfo = _offer->info;
        _applicationUpdater->totalBytes = _offer->totalBytes;
    }
}

void ApplicationUpdateManager::onUpdateAvailable(bool arbitrary)
{
    if (_applicationUpdater && !_updateNotification)
        _offer = Offer{_applicationUpdater->updateInfo, _applicationUpdater->totalBytes};
    if (_isCompactNotification && !arbitrary) {
        if (_updateNotificationCompact && _applicationUpdater)
            _updateNotificationCompact->set_updateVersion(_applicationUpdater->updateInfo.version);
        return;
    }
    // One popup at a time: a newer version found while it is shown opens no second one.
    if (_updateNotification)
        return;
    auto* popup = new UpdateNotification;
    popup->isArbitraryDownload = arbitrary;
    _updateNotification = popup;
    popup->addEventListener(UpdateNotification::EVENT_UPDATE_CANCEL, this, &ApplicationUpdateManager::onUpdateCancelled);
    popup->addEventListener(UpdateNotification::EVENT_UPDATE_CONFIRM, this, &ApplicationUpdateManager::onUpdateConfirm);
    popup->addEventListener(UpdateNotification::EVENT_CLOSE, this, &ApplicationUpdateManager::onUpdateCloseEvent);
    try {
        kit::PopUpManager::addPopUp(popup, _host ? _host.data() : kit::PopUpManager::topLevelApplication(), true, true);
    } catch (const std::logic_error& e) {
        platform::trace(QStringLiteral("Update popup not shown: ") + QString::fromUtf8(e.what()));
        _updateNotification = nullptr;
        delete popup;
    }
}

void ApplicationUpdateManager::onUpdateConfirm(kit::Event&)
{
    if (_applicationUpdater)
        _applicationUpdater->downloadUpdate();
}

void ApplicationUpdateManager::onDownloadProgress(kit::Event& event)
{
    const auto* typed = event.as<ApplicationUpdateEvent>();
    const double percent = typed ? typed->value().toDouble() : 0;
    if (_isCompactNotification) {
        if (_updateNotificationCompact)
            _updateNotificationCompact->set_progressLoaded(percent);
    } else if (_updateNotification) {
        _updateNotification->set_progressLoaded(percent);
    }
}

void ApplicationUpdateManager::onInstallerReady(kit::Event&)
{
    if (_isCompactNotification) {
        if (_updateNotificationCompact)
            _updateNotificationCompact->set_isInstallerReady(true);
        return;
    }
    startInstall();
}

void ApplicationUpdateManager::onInstallAccept(kit::Event&)
{
    startInstall();
}

void ApplicationUpdateManager::startInstall()
{
    if (!_applicationUpdater)
        return;
    QString error;
    if (!_applicationUpdater->startInstall(&error))
        showFailure(error);
}

void ApplicationUpdateManager::onUpdateCancelled(kit::Event& event)
{
    onUpdateClose(&event);
    if (_applicationUpdater)
        _applicationUpdater->cancelUpdate();
    if (!_isCompactNotification)
        releaseApplicationUpdater();
}

void ApplicationUpdateManager::onUpdateClose(kit::Event*)
{
    if (_isCompactNotification || !_updateNotification)
        return;
    UpdateNotification* popup = _updateNotification;
    _updateNotification = nullptr;
    popup->removeEventListenersOf(this);
    kit::PopUpManager::removePopUp(popup);
    // Later: the popup may be the sender of the event being handled.
    popup->deleteLater();
}

void ApplicationUpdateManager::onDownloadProgressError(kit::Event& event)
{
    const auto* typed = event.as<ApplicationUpdateEvent>();
    showFailure(typed ? typed->value().toString() : QString());
}

void ApplicationUpdateManager::showFailure(const QString& message)
{
    try {
        kit::Alert::show(message, QStringLiteral("Error!"), {QStringLiteral("OK")}, {},
                         _host ? _host.data() : nullptr);
    } catch (const std::logic_error& e) {
        platform::trace(QStringLiteral("Error! ") + message);
    }
    onUpdateClose();
    releaseApplicationUpdater();
}

void ApplicationUpdateManager::downloadArbitraryInstaller(const QString& url)
{
    if (!_applicationUpdater)
        initializeApplicationUpdater();
    _applicationUpdater->updateInfo = {url, QString(), QStringLiteral("0.0.0"), QString()};
    // An earlier feed's size and digest belong to another archive.
    _applicationUpdater->totalBytes = 0;
    onUpdateAvailable(true);
}

void ApplicationUpdateManager::set_isCompactNotification(bool value)
{
    if (value == _isCompactNotification)
        return;
    if (value && !_updateNotificationCompact) {
        auto* view = new UpdateNotificationCompact;
        view->addEventListener(UpdateNotificationCompact::INSTALL_ACCEPT, this, &ApplicationUpdateManager::onInstallAccept);
        view->addEventListener(UpdateNotification::EVENT_UPDATE_CANCEL, this, &ApplicationUpdateManager::onUpdateCancelled);
        view->addEventListener(UpdateNotification::EVENT_UPDATE_CONFIRM, this, &ApplicationUpdateManager::onUpdateConfirm);
        _updateNotificationCompact = view;
    }
    _isCompactNotification = value;
}

} // namespace tesmora
