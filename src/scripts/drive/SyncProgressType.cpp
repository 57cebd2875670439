/*
 * Turns a progress kind into its upper-case name; a value outside the three enumerators falls
 * through to a null QString.
 */
#include "scripts/drive/SyncProgressType.h"

namespace tesmora {

QString syncProgressTypeName(SyncProgressType type)
{
    switch (type) {
    case SyncProgressType::EXECUTING:
        return QStringLiteral("EXECUTING");
    case SyncProgressType::COMPLETED:
        return QStringLiteral("COMPLETED");
    case SyncProgressType::FAILED:
        return QStringLiteral("FAILED");
    }
    return {};
}

} // namespace tesmora
