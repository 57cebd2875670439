/*
 * Derives a platform flag, once during static initialisation, and a cache path from the
 * environment.
 */
#include "scripts/data/Constants.h"

#include "platform/Storage.h"

#include <QSysInfo>

namespace tesmora {

const bool Constants::IS_MACOS = QSysInfo::productType().toLower().contains(QLatin1String("mac"));

QString Constants::getSearchThumbCachePath()
{
    // A variable set to nothing counts as unset, so the next choice applies.
    QString base = qEnvironmentVariable("TEMP");
    if (base.isEmpty())
        base = qEnvironmentVariable("TMP");
    if (base.isEmpty())
        base = platform::userCacheDirectory();
    return base + QStringLiteral("/Tesmora/search_thumb");
}

} // namespace tesmora
