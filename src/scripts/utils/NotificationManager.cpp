/*
 * Shows toasts by placing their views in a container and removes each when it announces its own
 * closing. A toast comes from the request or from the toast maker, gets a close listener and a
 * rule for passing on the focus, and enters at the top. The container must be set first, or the
 * toast is dropped.
 */
#include "scripts/utils/NotificationManager.h"

#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "platform/Trace.h"
#include "scripts/events/NotificationEvent.h"

#include <stdexcept>

namespace tesmora {

namespace {
NotificationManager* theNotificationManager = nullptr;
}

NotificationManager* NotificationManager::getInstance()
{
    static std::unique_ptr<NotificationManager> owned;
    // The constructor sets the pointer, so a manager constructed directly is returned here too,
    // and owned then stays empty.
    if (!theNotificationManager)
        owned = std::make_unique<NotificationManager>();
    return theNotificationManager;
}

NotificationManager::NotificationManager()
{
    if (theNotificationManager)
        throw std::runtime_error("New Instances Not Possible.");
    theNotificationManager = this;
}

kit::LayoutGroup* NotificationManager::set_rootContainer(kit::LayoutGroup* container)
{
    _rootContainer = container;
    if (!container)
        return container;
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(14);
    layout->set_verticalAlign(kit::VerticalAlign::BOTTOM);
    container->set_layout(layout);
    container->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    return container;
}

void NotificationManager::showNotification(const NotificationEvent& request)
{
    kit::DisplayObject* view = request.customNotificationView();
    if (!view && _toastMaker)
        view = _toastMaker(request);
    if (!view) {
        platform::trace(QStringLiteral("A toast was requested with no view to show it in; not shown."));
        return;
    }
    if (!_rootContainer) {
        platform::trace(QStringLiteral("A toast was requested before the notification area exists; not shown."));
        // The view will have no parent to delete it, so it is disposed of here.
        view->deleteLater();
        return;
    }
    view->addEventListener(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM, this,
                           &NotificationManager::onNotificationItemClose);
    // Closed with the focus in it: the next toast takes the focus, else the one before it;
    // with none, it goes back where the person came from.
    view->set_focusSuccessor([area = _rootContainer, view]() -> kit::DisplayObject* {
        // Looked up when the focus moves, as positions shift with each toast. Of three toasts,
        // closing index 0 picks 1, and closing index 2 picks 1 as well.
        const int at = area ? area->getChildIndex(view) : -1;
        if (at < 0)
            return nullptr;
        if (at + 1 < area->numChildren())
            return area->getChildAt(at + 1);
        return at > 0 ? area->getChildAt(at - 1) : nullptr;
    });
    _rootContainer->addChildAt(view, 0);
}

void NotificationManager::onNotificationItemClose(kit::Event& event)
{
    auto* view = dynamic_cast<kit::DisplayObject*>(event.currentTarget());
    if (!view)
        return;
    // Deletion comes later, so a second close event in the meantime must find no listener.
    view->removeEventListener(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM, this,
                              &NotificationManager::onNotificationItemClose);
    if (_rootContainer && view->parent() == _rootContainer.data())
        _rootContainer->removeChild(view);
    // Deferred because the view is still dispatching this very event.
    view->deleteLater();
}

} // namespace tesmora
