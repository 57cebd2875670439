/*
 * Packs a toast request and copies it. The custom view is held through a QPointer, so the event
 * does not own it and reads null once the view is destroyed; a clone made after that carries no
 * view either.
 */
#include "scripts/events/NotificationEvent.h"

#include "kit/display/DisplayObject.h"

namespace tesmora {

NotificationEvent::NotificationEvent(QString type, NotificationType notificationType, QString notificationValue,
                                     kit::DisplayObject* customNotificationView, bool bubbles, bool cancelable)
    : kit::Event(std::move(type), bubbles, cancelable),
      _customNotificationView(customNotificationView),
      _notificationType(notificationType),
      _notificationValue(std::move(notificationValue))
{
}

std::unique_ptr<kit::Event> NotificationEvent::clone() const
{
    return std::make_unique<NotificationEvent>(type(), _notificationType, _notificationValue,
                                               _customNotificationView.data(), bubbles(), cancelable());
}

} // namespace tesmora
