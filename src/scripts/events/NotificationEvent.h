#pragma once

#include "kit/display/DisplayObject.h"
#include "kit/events/Event.h"
#include "scripts/events/NotificationType.h"

#include <QPointer>

namespace kit {
class DisplayObject;
}

namespace tesmora {

// A toast request, handed to NotificationManager::showNotification (never dispatched):
// its kind, the text of the standard toast's sentence, or a view of the requester's own
// to show instead. Also names the event every toast view dispatches on itself to leave
// the notification area.
class NotificationEvent : public kit::Event {
public:
    // The type of every request.
    inline static const QString NOTIFICATION = QStringLiteral("event-new-notification");
    // Dispatched by a toast view, standard or custom, on itself when it is done.
    inline static const QString EVENT_CLOSE_NOTIFICATION_ITEM = QStringLiteral("event-close-notification-view-item");

    NotificationEvent(QString type, NotificationType notificationType, QString notificationValue = {},
                      kit::DisplayObject* customNotificationView = nullptr, bool bubbles = false,
                      bool cancelable = true);

    // The requester's own view (null for the standard toast); the notification area takes
    // it over when the toast is shown.
    kit::DisplayObject* customNotificationView() const { return _customNotificationView; }
    NotificationType notificationType() const { return _notificationType; }
    // May be null.
    const QString& notificationValue() const { return _notificationValue; }

    std::unique_ptr<kit::Event> clone() const override;

private:
    QPointer<kit::DisplayObject> _customNotificationView;
    NotificationType _notificationType;
    QString _notificationValue;
};

} // namespace tesmora
