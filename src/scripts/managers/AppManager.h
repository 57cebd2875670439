#pragma once

#include "kit/events/EventDispatcher.h"

#include <QString>
#include <memory>

namespace kit {
class SharedObject;
}

namespace tesmora {

// Holds the local configuration (the "Config" store: whether the alpha-release notice is
// to be shown again) and the remote-switch flag, which lives only for the run. Every
// write of the flag, even of the value it already holds, is announced with EVENT_KILL on
// the manager itself. Main thread only.
class AppManager : public kit::EventDispatcher {
public:
    inline static const QString EVENT_KILL = QStringLiteral("event-kill");

    // The program's manager: the one the application root made (AppStores), with the
    // "Config" store read. Throws std::logic_error when no root has made one.
    static AppManager* getInstance();

    // A manager of its own; only AppStores makes one the program's.
    AppManager() = default;
    ~AppManager() override;

    // Opens the "Config" store and loads the notice flag from it. A missing store or
    // key keeps the flag as it is.
    void getLocalConfiguration();

    // True: the alpha-release notice is not to be shown again. Loaded once, at creation.
    bool isDNSWelcomeMessage() const { return _isDNSWelcomeMessage; }
    // Writes the notice flag to the store at once; the loaded flag above keeps its value
    // until the next run. A failed write is traced.
    void saveDNSWelcomeMessage(bool value);

    bool isKill() const { return _isKill; }
    bool set_isKill(bool value);

private:
    friend class AppStores;
    static void setInstance(AppManager* manager);

    bool _isDNSWelcomeMessage = false;
    bool _isKill = false;
    std::shared_ptr<kit::SharedObject> localConfigSO;
};

} // namespace tesmora
