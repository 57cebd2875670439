/*
 * Builds the maker's addresses from settings, asking for each at every call and falling back to a
 * default.
 */
#include "scripts/services/ProductSite.h"

#include "scripts/data/UserAgent.h"

#include "platform/Storage.h"

namespace tesmora {

QString ProductSite::webAddress()
{
    return platform::Settings::value(UserAgent::WEB_ADDRESS_SETTING, UserAgent::DEFAULT_WEB_ADDRESS);
}

QString ProductSite::page(const QString& name)
{
    QString site = webAddress();
    // All slashes at the joint go, so "site//" and "/page" give "site/page"; an empty name gives
    // "site/".
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    QString page = name;
    while (page.startsWith(QLatin1Char('/')))
        page.remove(0, 1);
    return site + QLatin1Char('/') + page;
}

QString ProductSite::contactAddress()
{
    return platform::Settings::value(CONTACT_ADDRESS_SETTING, DEFAULT_CONTACT_ADDRESS);
}

QString ProductSite::updateFeedUrl()
{
    return platform::Settings::value(UPDATE_FEED_SETTING, page(UPDATE_FEED_NAME));
}

} // namespace tesmora
