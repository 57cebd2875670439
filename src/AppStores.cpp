/*
 * Builds the four stores in the order they depend on each other and publishes them through install
 * once all exist. The reminder store gets a raw pointer to the collection and the sync engine gets
 * pointers to both, so teardown withdraws the instances first and then ends the stores in reverse.
 * The storesLive flag refuses a second set while one lives.
 */
#include "AppStores.h"

#include "scripts/data/DataManager.h"
#include "scripts/managers/AppManager.h"
#include "scripts/utils/AlertManager.h"
#include "views/components/SyncProgressView.h"
#include "views/core/alerts/NotificationCleaningAlertView.h"

#include <stdexcept>

namespace tesmora {
namespace {

bool storesLive = false;

// The Drive engine's progress view (SyncProgressView): the engine lies below the views.
SyncEngine::ProgressViewHooks syncProgressViews()
{
    SyncEngine::ProgressViewHooks hooks;
    hooks.create = [](bool isDownloadProgress) -> kit::DisplayObject* {
        auto* view = new SyncProgressView();
        view->set_isDownloadProgress(isDownloadProgress);
        return view;
    };
    hooks.setSyncProgress = [](kit::DisplayObject* view, const SyncProgressMessage& m) {
        // A view of another class makes the cast null, and the update is then dropped.
        if (auto* progress = dynamic_cast<SyncProgressView*>(view))
            progress->set_syncProgress(m);
    };
    hooks.showReload = [](kit::DisplayObject* view) {
        if (auto* progress = dynamic_cast<SyncProgressView*>(view))
            progress->showReload();
    };
    return hooks;
}

} // namespace

AppStores::AppStores(const QString& storageFolder, SyncEngine::Options drive)
{
    // Checked before anything is made: a constructor that throws runs no destructor, so the living
    // set stays installed.
    if (storesLive)
        throw std::logic_error("The program's stores exist already; one AppStores at a time");
    // The configuration is read before anything else of the application.
    _appManager = std::make_unique<AppManager>();
    _appManager->getLocalConfiguration();
    _dataManager = std::make_unique<DataManager>(storageFolder);
    _dataManager->getFormRecords();
    _alertManager = std::make_unique<AlertManager>(_dataManager.get(), storageFolder);
    _alertManager->setCardMaker([](AlertManager& store) { return new NotificationCleaningAlertView(&store); });
    drive.storageFolder = storageFolder;
    drive.dataManager = _dataManager.get();
    drive.alertManager = _alertManager.get();
    if (!drive.views)
        drive.views = syncProgressViews();
    _syncEngine = std::make_unique<SyncEngine>(std::move(drive));
    // Last, so that a store that throws above leaves no instance pointer to those unwound with it.
    install(true);
    storesLive = true;
}

AppStores::~AppStores()
{
    install(false);
    storesLive = false;
    // The engine holds pointers to both the reminders and the collection, so it goes first.
    _syncEngine.reset();
    _alertManager.reset();
    _dataManager.reset();
    _appManager.reset();
}

void AppStores::install(bool on)
{
    AppManager::setInstance(on ? _appManager.get() : nullptr);
    DataManager::setInstance(on ? _dataManager.get() : nullptr);
    AlertManager::setInstance(on ? _alertManager.get() : nullptr);
    SyncEngine::setInstance(on ? _syncEngine.get() : nullptr);
}

} // namespace tesmora
