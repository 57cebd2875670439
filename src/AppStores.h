#pragma once

#include "scripts/drive/SyncEngine.h"

#include <QString>
#include <memory>

namespace tesmora {

class AlertManager;
class AppManager;
class DataManager;

// The program's process-wide stores: the local configuration and remote switch
// (AppManager), the collection (DataManager), the cleaning reminders (AlertManager) and
// the Drive backup (SyncEngine). The application root makes one before the root object and
// ends it after the window, so every view it builds finds the stores alive; it hands them
// to the root object, which hands each screen what it needs. For as long as it lives its
// stores are what each class's getInstance returns (and the collection's auto-complete
// lists take the names of entries no store holds), for the places that reach a store by
// name. One at a time; a test makes its own, so nothing of one test is seen by the next.
class AppStores {
public:
    // The stores over storageFolder (default: the program's storage folder). The Drive
    // engine runs as drive says (sign-in, frame source, progress views, pauses); its folder
    // and stores are these, and its progress view SyncProgressView unless drive names one. The reminder store shows its reminders in the program's card
    // (NotificationCleaningAlertView). Reads the "Config" store first, then the
    // auto-complete lists. Throws std::logic_error while another AppStores lives.
    explicit AppStores(const QString& storageFolder = {}, SyncEngine::Options drive = {});
    // Stops being what getInstance returns, then ends the engine (cancelling a run), the
    // reminders, the collection and the configuration, in that order.
    ~AppStores();
    AppStores(const AppStores&) = delete;
    AppStores& operator=(const AppStores&) = delete;

    AppManager& appManager() const { return *_appManager; }
    DataManager& dataManager() const { return *_dataManager; }
    AlertManager& alertManager() const { return *_alertManager; }
    SyncEngine& syncEngine() const { return *_syncEngine; }

private:
    void install(bool on);

    std::unique_ptr<AppManager> _appManager;
    std::unique_ptr<DataManager> _dataManager;
    std::unique_ptr<AlertManager> _alertManager;
    std::unique_ptr<SyncEngine> _syncEngine;
};

} // namespace tesmora
