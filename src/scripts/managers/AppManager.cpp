/*
 * Loads and saves one notice flag in the "Config" store and announces writes of the kill flag.
 * Loading and saving share one store handle, which whichever runs first opens. The program's
 * instance is a plain pointer: setInstance() sets it without taking ownership, and the destructor
 * clears it.
 */
#include "scripts/managers/AppManager.h"

#include "kit/events/Event.h"
#include "kit/store/SharedObject.h"
#include "platform/FileIO.h"
#include "platform/Trace.h"

#include <stdexcept>

namespace tesmora {
namespace {

AppManager* theAppManager = nullptr;
const QString STORE_NAME = QStringLiteral("Config");
const std::string KEY_ALPHA_MESSAGE = "dnsAlphaMessage";

} // namespace

AppManager* AppManager::getInstance()
{
    if (!theAppManager)
        throw std::logic_error("AppManager::getInstance: no application root has made the program's stores");
    return theAppManager;
}

void AppManager::setInstance(AppManager* manager)
{
    theAppManager = manager;
}

AppManager::~AppManager()
{
    if (theAppManager == this)
        theAppManager = nullptr;
}

void AppManager::getLocalConfiguration()
{
    localConfigSO = kit::SharedObject::getLocal(STORE_NAME);
    if (localConfigSO->size() <= 0)
        return;
    const auto& data = localConfigSO->data();
    const auto it = data.find(KEY_ALPHA_MESSAGE);
    if (it == data.end() || it->is_null())
        return;
    // Values that are not booleans count too: 0, "" and an empty array or object give false, while
    // 0.5 and the text "false" give true.
    if (it->is_boolean())
        _isDNSWelcomeMessage = it->get<bool>();
    else if (it->is_number())
        _isDNSWelcomeMessage = it->get<double>() != 0;
    else if (it->is_string())
        _isDNSWelcomeMessage = !it->get<std::string>().empty();
    else
        _isDNSWelcomeMessage = !it->empty();
}

void AppManager::saveDNSWelcomeMessage(bool value)
{
    if (!localConfigSO)
        localConfigSO = kit::SharedObject::getLocal(STORE_NAME);
    localConfigSO->data()[KEY_ALPHA_MESSAGE] = value;
    try {
        localConfigSO->flush();
    } catch (const platform::IoError& e) {
        platform::trace(QStringLiteral("Failed to write the configuration: %1").arg(QString::fromUtf8(e.what())));
    }
}

bool AppManager::set_isKill(bool value)
{
    _isKill = value;
    // The flag is already set at this point, so a listener reading isKill() gets the new value.
    kit::Event event(EVENT_KILL, false, false);
    dispatchEvent(event);
    return value;
}

} // namespace tesmora
