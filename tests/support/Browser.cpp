/*
 * Collects https addresses passed to QDesktopServices in a list for as long as a Browser object
 * exists.
 */
#include "support/Browser.h"

#include <QDesktopServices>

namespace testing_support {

Browser::Browser()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

Browser::~Browser()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void Browser::open(const QUrl& url)
{
    opened << url;
}

} // namespace testing_support
