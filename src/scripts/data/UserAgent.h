#pragma once

#include <QString>

namespace tesmora {

// The User-Agent that every request the program builds for the kit's URL loader carries
// (the Discogs search, the thumbnail and cover downloads): "Tesmora/1.0 +" followed by
// the product's web address. The address is the setting "product_web_address" (its
// default is the product's own site), so a build for another site changes no code.
// The synchronous HTTP client's requests (Google, the maker's feeds) carry none.
class UserAgent {
public:
    UserAgent() = delete;

    inline static const QString HEADER = QStringLiteral("User-Agent");
    inline static const QString PREFIX = QStringLiteral("Tesmora/1.0 +");
    inline static const QString WEB_ADDRESS_SETTING = QStringLiteral("product_web_address");
    inline static const QString DEFAULT_WEB_ADDRESS = QStringLiteral("https://tesmora.app");

    // PREFIX followed by the configured web address.
    static QString value();
};

} // namespace tesmora
