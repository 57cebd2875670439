#pragma once

#include "scripts/updater/ApplicationUpdateManager.h"

namespace tesmora {

// The update popup (UpdateNotification) and compact bar (UpdateNotificationCompact) as the
// update manager shows them; the manager lies below the views and is handed these.
ApplicationUpdateManager::Views updateNotificationViews();

} // namespace tesmora
