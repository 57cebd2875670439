#pragma once

#include <QString>

namespace tesmora {

// The maker's addresses, all settings so that a build for another site changes no code:
// the web site (UserAgent's "product_web_address"), the contact address
// "product_contact_address" and the update feed "update_feed_url".
class ProductSite {
public:
    ProductSite() = delete;

    inline static const QString CONTACT_ADDRESS_SETTING = QStringLiteral("product_contact_address");
    inline static const QString DEFAULT_CONTACT_ADDRESS = QStringLiteral("hello@tesmora.app");
    inline static const QString UPDATE_FEED_SETTING = QStringLiteral("update_feed_url");
    inline static const QString UPDATE_FEED_NAME = QStringLiteral("updater.xml");

    static QString webAddress();
    // The web site and a page name joined by exactly one "/".
    static QString page(const QString& name);
    static QString contactAddress();
    // The update feed; by default the web site's "updater.xml".
    static QString updateFeedUrl();
};

} // namespace tesmora
