#pragma once
// The views the program's root hands its services (the services lie below the views and
// cannot make them), for app tests that build or use a service without the root.

#include "scripts/utils/AppUtils.h"
#include "scripts/utils/NotificationManager.h"
#include "ui/CoverImagePopup.h"
#include "views/core/notification/NotificationItemView.h"

namespace testing_support {

// The standard toast (NotificationItemView) for requests that carry no view of their own.
inline void giveToastsTheirView()
{
    tesmora::NotificationManager::getInstance()->setToastMaker(
        [](const tesmora::NotificationEvent& request) { return new tesmora::NotificationItemView(request); });
}

// The cover popup (CoverImagePopup) AppUtils::zoomImage shows.
inline void giveZoomItsPopup()
{
    tesmora::AppUtils::setCoverPopupMaker(
        [](const QString& source) { return tesmora::madeView(new tesmora::CoverImagePopup(source)); });
}

} // namespace testing_support
