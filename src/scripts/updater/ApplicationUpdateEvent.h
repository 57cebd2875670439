#pragma once

#include "scripts/events/ValueEvent.h"

namespace tesmora {

// What the updater reports to whoever drives it, with one payload of any kind (null when
// the event carries none). Several types are never dispatched by the updater; they are
// declared for listeners.
class ApplicationUpdateEvent : public ValueEvent<ApplicationUpdateEvent> {
public:
    inline static const QString INITIALIZED = QStringLiteral("initialized");
    // value: whether the feed's version is newer than the running one.
    inline static const QString UPDATE_STATUS_AVAILABLE = QStringLiteral("update-status-available");
    // The feed could not be fetched or held no usable entry; no value.
    inline static const QString UPDATE_ERROR = QStringLiteral("update-check-error");
    // value: the error text.
    inline static const QString DOWNLOAD_ERROR = QStringLiteral("download-file-error");
    inline static const QString DOWNLOAD_STARTED = QStringLiteral("download-started");
    // value: the percentage received, floating point.
    inline static const QString DOWNLOAD_PROGRESS = QStringLiteral("download-progress");
    inline static const QString DOWNLOADED = QStringLiteral("downloaded");
    // Dispatched as a plain kit::Event once the installer is unpacked.
    inline static const QString INSTALLER_READY = QStringLiteral("event-installer-ready");
    // What the update views report to the manager (plain kit::Events on the view; the
    // views name them too): the popup's close (never dispatched), the user's confirmation
    // of the download, its cancellation, and the compact bar's "start the installer".
    inline static const QString NOTIFICATION_CLOSE = QStringLiteral("event-close-update-notification");
    inline static const QString UPDATE_CONFIRM = QStringLiteral("event-update-notification-confirmed");
    inline static const QString UPDATE_CANCEL = QStringLiteral("event-update-cancel");
    inline static const QString INSTALL_ACCEPT = QStringLiteral("event-install-accept");

    using ValueEvent::ValueEvent;
};

} // namespace tesmora
