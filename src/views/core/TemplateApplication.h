#pragma once

#include "kit/layout/LayoutGroup.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <any>
#include <memory>
#include <optional>

namespace kit {
class ErrorEvent;
} // namespace kit

namespace tesmora {

class AppTemplateConfiguration;
class ApplicationUpdateManager;

// The base of the root application object: a layout group that follows the stage and is
// the pop-up manager's top-level application. Before anything is shown it keeps the start
// marker "start" in the storage folder (present at construction: the previous run did not
// exit in order), notes a crash log left by a previous run, traces uncaught errors,
// follows the window's minimise and restore, hands the window's close request to
// onApplicationCloseRequest, and deletes the marker and the crash log when the
// application exits. It owns the update-check driver and starts its check 2000 ms after
// initialisation, and again 2000 ms after a restore from a minimise unless the last check
// was today. Needs the kit application with its window. Main thread only.
class TemplateApplication : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString crashLogFile = QStringLiteral("logs/crash.txt");

    TemplateApplication();
    ~TemplateApplication() override;

    AppTemplateConfiguration* const appTemplateConfiguration;
    // The start marker existed at construction: the previous run ended without its exit.
    bool applicationQuitUnexpectedly = false;
    bool isCrashLogExistsFromPreviousSession = false;
    // From a minimise of the window to the next restore.
    bool isMinimized = false;

    ApplicationUpdateManager* applicationUpdateManager() const { return _applicationUpdateManager.get(); }
    static constexpr int UPDATE_CHECK_DELAY_MS = 2000;

    const QString& updateCheckURL() const { return _updateCheckURL; }
    void set_updateCheckURL(const QString& value);

    // The window asks to close; the template lets it close. Overrides may cancel the event.
    virtual void onApplicationCloseRequest(kit::Event& closeEvent);
    void onApplicationWindowMinimized();
    void onApplicationWindowRestoredOrActivated();
    void onApplicationExit(int exitCode);
    void onUncaughtError(kit::ErrorEvent& event);
    // Traces a reported failure: an exception (std::exception_ptr) with its message and
    // the innermost nested exception, anything else as its text.
    static void onTavoException(const std::any& value);
    // The trace onTavoException writes for value.
    static QString describeException(const std::any& value);
    void initializeWhatsNew() {}

    bool crashLogExists() const;
    // Delete the file when it exists; a failure is traced. Always true.
    bool deleteCrashLog();
    bool deleteStartFile();

    // Whether the update check runs after initialisation or a restore: enabled and a feed
    // address set in the configuration.
    bool updateCheckEnabled() const;
    // A restore after a minimise checks again unless the last check fell on today's date
    // (year included); never checked counts as not today.
    static bool restoreNeedsCheck(const std::optional<QDateTime>& lastCheckDate, const QDate& today);

protected:
    void initialize() override;
    void initializeHandler(kit::Event& event);
    void initializeUpdateCheck();

private:
    void hookApplication();
    void writeStartFile();
    void checkForUpdatesLater();

    std::unique_ptr<ApplicationUpdateManager> _applicationUpdateManager;
    QString _updateCheckURL;
    const QString _startFileName = QStringLiteral("start");
    kit::ListenerId _initializeListener;
};

} // namespace tesmora
