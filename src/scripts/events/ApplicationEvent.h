#pragma once

#include "kit/events/Event.h"

#include <QVariant>

namespace tesmora {

// An event of the application shell with one optional payload of any kind.
class ApplicationEvent : public kit::Event {
public:
    // Dispatched and listened for nowhere; kept as one of the shell's event types.
    inline static const QString LOGOUT = QStringLiteral("event-logout");
    // The user has finished the intro screens.
    inline static const QString LOGGED_IN = QStringLiteral("event-logged-in");
    inline static const QString RESIZED = QStringLiteral("event-application-resized");

    explicit ApplicationEvent(QString type, QVariant value = {}, bool bubbles = false, bool cancelable = true);

    const QVariant& value() const { return _value; }
    void set_value(const QVariant& v) { _value = v; }

    std::unique_ptr<kit::Event> clone() const override;

private:
    QVariant _value;
};

} // namespace tesmora
