/*
 * Joins the fixed product prefix to the web address, looked up in the settings at each call.
 */
#include "scripts/data/UserAgent.h"

#include "platform/Storage.h"

namespace tesmora {

QString UserAgent::value()
{
    return PREFIX + platform::Settings::value(WEB_ADDRESS_SETTING, DEFAULT_WEB_ADDRESS);
}

} // namespace tesmora
