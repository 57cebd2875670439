#pragma once

#include "scripts/events/ValueEvent.h"

namespace tesmora {

// An event of the application shell with one optional payload of any kind.
class ApplicationEvent : public ValueEvent<ApplicationEvent> {
public:
    // Dispatched and listened for nowhere; kept as one of the shell's event types.
    inline static const QString LOGOUT = QStringLiteral("event-logout");
    // The user has finished the intro screens.
    inline static const QString LOGGED_IN = QStringLiteral("event-logged-in");
    inline static const QString RESIZED = QStringLiteral("event-application-resized");

    using ValueEvent::ValueEvent;
};

} // namespace tesmora
