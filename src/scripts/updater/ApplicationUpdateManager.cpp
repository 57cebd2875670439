/*
 * Turns the updater's events into a popup, a compact bar or an alert, and the user's answers into
 * calls on the updater. The check, the confirmed download and the installer's start share one held
 * updater, made on demand and dropped when a check leaves nothing to offer, a download or start
 * fails, or the popup is cancelled. The offer kept beside it lets a later check run without
 * changing what "Yes" downloads. Releasing the updater clears that offer too.
 */
#include "scripts/updater/ApplicationUpdateManager.h"

#include "kit/controls/Alert.h"
#include "kit/popups/PopUpManager.h"
#include "platform/Trace.h"
#include "scripts/updater/ApplicationUpdateEvent.h"
#include "scripts/updater/ApplicationUpdater.h"

namespace tesmora {

ApplicationUpdateManager::ApplicationUpdateManager(const QString& currentVersion, kit::DisplayObject* host)
    : currentVersion(currentVersion), _host(host)
{
}

ApplicationUpdateManager::~ApplicationUpdateManager()
{
    // The updater goes first, so none of its events can arrive while the popup is being taken
    // down.
    releaseApplicationUpdater();
    onUpdateClose();
    // A compact view nobody placed is still ours.
    if (_compact && !_compact.control->parent())
        delete _compact.control.data();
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
    // A version on the compact bar does not count as open here: with nothing downloading or
    // unpacked, a newer answer goes to onUpdateAvailable() again and refreshes the bar. With a
    // popup open, the same answer ends in keepOffer() instead.
    const bool offerOpen = _popup || _applicationUpdater->isDownloading() ||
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
    if (_popup || _applicationUpdater->isDownloading() || _applicationUpdater->downloadedInstallerDirectory)
        return true;
    // A version shown on the compact bar may still be confirmed at any time, and onUpdateConfirm()
    // does nothing without an updater, so the bar keeps it alive.
    return _isCompactNotification && _compact && !_compactVersion.isNull();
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
        // Example: 2.1 is on offer and a later check reads 2.2. The check has overwritten both
        // fields, and both return to 2.1's values together, since address, digest and size must
        // describe one archive.
        _applicationUpdater->updateInfo = _offer->info;
        _applicationUpdater->totalBytes = _offer->totalBytes;
    }
}

void ApplicationUpdateManager::onUpdateAvailable(bool arbitrary)
{
    // Taken only while no popup is shown, so the offer stays the one the open popup displays.
    if (_applicationUpdater && !_popup)
        _offer = Offer{_applicationUpdater->updateInfo, _applicationUpdater->totalBytes};
    // A compact offer ends here even when there is no bar to update; an arbitrary download goes on
    // to the popup in either mode.
    if (_isCompactNotification && !arbitrary) {
        if (_compact && _applicationUpdater && _views.compactVersion) {
            _compactVersion = _applicationUpdater->updateInfo.version;
            _views.compactVersion(*_compact.view, _compactVersion);
        }
        return;
    }
    // One popup at a time: a newer version found while it is shown opens no second one.
    if (_popup)
        return;
    if (!_views.popup) {
        platform::trace(QStringLiteral("Update popup not shown: no popup to show the offer in"));
        return;
    }
    _popup = _views.popup(arbitrary);
    kit::DisplayObject* popup = _popup.control;
    popup->addEventListener(ApplicationUpdateEvent::UPDATE_CANCEL, this, &ApplicationUpdateManager::onUpdateCancelled);
    popup->addEventListener(ApplicationUpdateEvent::UPDATE_CONFIRM, this, &ApplicationUpdateManager::onUpdateConfirm);
    popup->addEventListener(ApplicationUpdateEvent::NOTIFICATION_CLOSE, this, &ApplicationUpdateManager::onUpdateCloseEvent);
    try {
        kit::PopUpManager::addPopUp(popup, _host ? _host.data() : kit::PopUpManager::topLevelApplication(), true, true);
    } catch (const std::logic_error& e) {
        platform::trace(QStringLiteral("Update popup not shown: ") + QString::fromUtf8(e.what()));
        // This clears the view pointer along with the control, so updateNotification() gives null
        // and the next offer can open a new popup.
        _popup = Held<UpdateNotification>{};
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
        if (_compact && _views.compactProgress)
            _views.compactProgress(*_compact.view, percent);
    } else if (_popup && _views.popupProgress) {
        _views.popupProgress(*_popup.view, percent);
    }
}

void ApplicationUpdateManager::onInstallerReady(kit::Event&)
{
    // The compact bar waits for INSTALL_ACCEPT before the installer starts; in popup mode the
    // confirmed download is enough and it starts at once.
    if (_isCompactNotification) {
        if (_compact && _views.compactInstallerReady)
            _views.compactInstallerReady(*_compact.view);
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
    // In popup mode the updater is released after the close, which forgets the offer. In compact
    // mode it stays, so the bar can confirm the same release again.
    onUpdateClose(&event);
    if (_applicationUpdater)
        _applicationUpdater->cancelUpdate();
    if (!_isCompactNotification)
        releaseApplicationUpdater();
}

void ApplicationUpdateManager::onUpdateClose(kit::Event*)
{
    if (_isCompactNotification || !_popup)
        return;
    kit::DisplayObject* popup = _popup.control;
    // Emptied and unsubscribed before the removal, so an event the popup sends while it is taken
    // down does not come back here, and a nested call returns at once.
    _popup = Held<UpdateNotification>{};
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
    // Both go after the message is shown, so the next attempt starts with a new updater. In
    // compact mode onUpdateClose() returns early and only the updater goes.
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
    if (value && !_compact && _views.compact) {
        // The view is made once: switching off keeps it and its listeners, and switching on again
        // adds no second set, so one confirmation is not handled twice.
        _compact = _views.compact();
        kit::DisplayObject* view = _compact.control;
        view->addEventListener(ApplicationUpdateEvent::INSTALL_ACCEPT, this, &ApplicationUpdateManager::onInstallAccept);
        view->addEventListener(ApplicationUpdateEvent::UPDATE_CANCEL, this, &ApplicationUpdateManager::onUpdateCancelled);
        view->addEventListener(ApplicationUpdateEvent::UPDATE_CONFIRM, this, &ApplicationUpdateManager::onUpdateConfirm);
    }
    _isCompactNotification = value;
}

} // namespace tesmora
