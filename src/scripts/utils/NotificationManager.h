#pragma once

#include <QPointer>

#include <functional>

namespace kit {
class DisplayObject;
class Event;
class LayoutGroup;
} // namespace kit

namespace tesmora {

class NotificationEvent;

// Puts toasts into the notification area (a column in the window's bottom-right corner,
// newest on top, 14 px apart) and takes each out when its view dispatches
// NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM on itself. The area's children are the
// stack: no list, no limit, no queue. Main thread only.
class NotificationManager {
public:
    // The manager, created on first use; lives until the process ends.
    static NotificationManager* getInstance();

    // Throws std::runtime_error("New Instances Not Possible.") once a manager exists.
    NotificationManager();
    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    // The notification area: laid out as a bottom-aligned column, as tall as its toasts.
    kit::LayoutGroup* set_rootContainer(kit::LayoutGroup* container);

    // Shows the request's own view, or a standard toast built for it, on top of the stack;
    // without a toast maker, a request with no view of its own shows nothing (traced).
    void showNotification(const NotificationEvent& request);
    // Makes the standard toast for a request. The toast is a view, a layer above the
    // manager: the program's is given by the root (NotificationItemView), a test's by the test.
    using ToastMaker = std::function<kit::DisplayObject*(const NotificationEvent& request)>;
    void setToastMaker(ToastMaker maker) { _toastMaker = std::move(maker); }
    // Takes the view that dispatched the close event out of the area and deletes it later.
    void onNotificationItemClose(kit::Event& event);

private:
    QPointer<kit::LayoutGroup> _rootContainer;
    ToastMaker _toastMaker;
};

} // namespace tesmora
