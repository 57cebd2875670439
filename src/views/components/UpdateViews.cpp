/*
 * Fills the update manager's table of callbacks with functions that build the popup and the
 * compact bar and pass progress, version and readiness to them, so the manager needs no knowledge
 * of either class's members.
 */
#include "views/components/UpdateViews.h"

#include "views/components/UpdateNotification.h"
#include "views/components/UpdateNotificationCompact.h"

namespace tesmora {

ApplicationUpdateManager::Views updateNotificationViews()
{
    ApplicationUpdateManager::Views views;
    // The flag is set before the popup is handed over because it is read once, when the content is
    // built.
    views.popup = [](bool arbitraryDownload) {
        auto* popup = new UpdateNotification;
        popup->isArbitraryDownload = arbitraryDownload;
        return madeView(popup);
    };
    views.compact = [] { return madeView(new UpdateNotificationCompact); };
    views.popupProgress = [](UpdateNotification& popup, double percent) { popup.set_progressLoaded(percent); };
    views.compactProgress = [](UpdateNotificationCompact& bar, double percent) { bar.set_progressLoaded(percent); };
    views.compactVersion = [](UpdateNotificationCompact& bar, const QString& version) { bar.set_updateVersion(version); };
    views.compactInstallerReady = [](UpdateNotificationCompact& bar) { bar.set_isInstallerReady(true); };
    return views;
}

} // namespace tesmora
