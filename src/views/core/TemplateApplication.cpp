/*
 * Gives the root view its services for the whole run and answers the application's events.
 * Construction registers the root with the pop-up manager, creates the update driver, looks for
 * what the previous run left behind and then writes this run's marker. Initialisation copies the
 * feed address into the driver before the initialise event schedules the delayed check, and a
 * restore from a minimise goes through the same delay. An exit event removes both the marker and
 * the crash log. Failures reach the trace by two routes: the kit's uncaught-error event and the
 * exception listener.
 */
#include "views/core/TemplateApplication.h"

#include "scripts/updater/ApplicationUpdateManager.h"
#include "views/components/UpdateViews.h"
#include "views/components/UpdateNotification.h"
#include "views/components/UpdateNotificationCompact.h"
#include "scripts/managers/SessionMarkers.h"
#include "scripts/utils/ExceptionListener.h"
#include "scripts/vos/AppTemplateConfiguration.h"

#include "kit/core/Application.h"
#include "kit/core/ExitEvent.h"
#include "kit/core/Window.h"
#include "kit/popups/PopUpManager.h"
#include "kit/time/Timeout.h"
#include "platform/Trace.h"

#include <exception>
#include <string>

namespace tesmora {
namespace {

// Returns the outermost message and leaves the deepest nested one in innermost, which each level
// of the recursion overwrites. For "save failed" wrapping "disk full" it returns "save failed" and
// sets innermost to "disk full". Both arguments must be non-null.
QString exceptionText(const std::exception_ptr& error, QString* innermost)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        QString text = QString::fromUtf8(e.what());
        *innermost = text;
        try {
            // Does nothing when e carries no nested exception, which ends the recursion with the
            // text already stored. A nested object that is not a std::exception ends it as
            // "unknown exception".
            std::rethrow_if_nested(e);
        } catch (...) {
            exceptionText(std::current_exception(), innermost);
        }
        return text;
    } catch (...) {
        *innermost = QStringLiteral("unknown exception");
        return *innermost;
    }
}

QString valueText(const std::any& value)
{
    if (!value.has_value())
        return QStringLiteral("null");
    // The pointer form of any_cast gives null on a mismatch instead of throwing, so the types can
    // be tried in turn. The match is exact: a long or a float is not converted and falls through
    // to the last line.
    if (const auto* s = std::any_cast<QString>(&value))
        return *s;
    if (const auto* s = std::any_cast<std::string>(&value))
        return QString::fromStdString(*s);
    if (const auto* s = std::any_cast<const char*>(&value))
        return QString::fromUtf8(*s);
    if (const auto* n = std::any_cast<int>(&value))
        return QString::number(*n);
    if (const auto* d = std::any_cast<double>(&value))
        return QString::number(*d);
    if (const auto* b = std::any_cast<bool>(&value))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("[value of type %1]").arg(QString::fromUtf8(value.type().name()));
}

} // namespace

TemplateApplication::TemplateApplication() : appTemplateConfiguration(AppTemplateConfiguration::getInstance())
{
    set_autoSizeMode(kit::AutoSizeMode::STAGE);
    kit::PopUpManager::set_topLevelApplication(this);
    const kit::Application* application = kit::Application::current();
    // Without a running application the driver gets an empty version string.
    _applicationUpdateManager = std::make_unique<ApplicationUpdateManager>(
        application ? application->meta().value(QStringLiteral("version")) : QString(), this);
    _applicationUpdateManager->setViews(updateNotificationViews());
    isCrashLogExistsFromPreviousSession = crashLogExists();
    hookApplication();
    // The handler is static, so the list holds no pointer to this object and the destructor has
    // nothing to take out.
    ExceptionListener::onException().push_back(&TemplateApplication::onTavoException);
    writeStartFile();
}

TemplateApplication::~TemplateApplication()
{
    // The driver was given this object, so it goes first, while the view is still whole.
    _applicationUpdateManager.reset();
    // Another root may have registered since; its registration is left alone.
    if (kit::PopUpManager::topLevelApplication() == this)
        kit::PopUpManager::set_topLevelApplication(nullptr);
}

void TemplateApplication::hookApplication()
{
    kit::Application* application = kit::Application::current();
    if (!application) {
        platform::trace(QStringLiteral("The application template has no application to follow"));
        return;
    }
    listen(application, kit::ErrorEvent::UNCAUGHT_ERROR,
           [this](kit::Event& e) { onUncaughtError(static_cast<kit::ErrorEvent&>(e)); });
    listen(application, kit::ExitEvent::EXIT, [this](kit::Event& e) {
        const auto* exit = e.as<kit::ExitEvent>();
        onApplicationExit(exit ? exit->exitCode() : 0);
    });
    // An application without a window still gets the error and exit hooks; only minimise, restore
    // and close are skipped.
    if (kit::Window* window = application->window()) {
        listen(window, kit::Window::MINIMIZE, [this](kit::Event&) { onApplicationWindowMinimized(); });
        listen(window, kit::Window::RESTORE, [this](kit::Event&) { onApplicationWindowRestoredOrActivated(); });
        listen(window, kit::Event::CLOSE, [this](kit::Event& e) { onApplicationCloseRequest(e); });
    }
}

void TemplateApplication::writeStartFile()
{
    // Must run once per start: the result tells of a marker from before, and a second call would
    // meet this run's own.
    applicationQuitUnexpectedly = SessionMarkers::markStart(_startFileName);
}

bool TemplateApplication::crashLogExists() const
{
    return SessionMarkers::exists(crashLogFile);
}

bool TemplateApplication::deleteCrashLog()
{
    SessionMarkers::remove(crashLogFile);
    return true;
}

bool TemplateApplication::deleteStartFile()
{
    SessionMarkers::remove(_startFileName);
    return true;
}

void TemplateApplication::set_updateCheckURL(const QString& value)
{
    if (_applicationUpdateManager)
        _applicationUpdateManager->updateCheckURL = value;
    _updateCheckURL = value;
}

void TemplateApplication::initialize()
{
    kit::LayoutGroup::initialize();
    // Has to precede the check, because initializeUpdateCheck() and the driver read the address
    // from here.
    if (_applicationUpdateManager)
        _applicationUpdateManager->updateCheckURL = appTemplateConfiguration->updateCheckURL;
    _initializeListener = addEventListener(kit::Control::INITIALIZE, this, &TemplateApplication::initializeHandler);
}

void TemplateApplication::initializeHandler(kit::Event&)
{
    // Removed first, so a repeated initialise event cannot schedule a second check.
    removeEventListener(_initializeListener);
    initializeUpdateCheck();
}

bool TemplateApplication::updateCheckEnabled() const
{
    return appTemplateConfiguration->checkForUpdates && !appTemplateConfiguration->updateCheckURL.isEmpty();
}

void TemplateApplication::initializeUpdateCheck()
{
    if (!updateCheckEnabled())
        return;
    if (_applicationUpdateManager->updateCheckURL.isEmpty()) {
        platform::trace(QStringLiteral("Warning: update check URL is missing."));
        return;
    }
    checkForUpdatesLater();
}

void TemplateApplication::checkForUpdatesLater()
{
    // The last argument makes this view the owner of the timeout, so the lambda does not run on a
    // destroyed object.
    kit::setTimeout([this] { _applicationUpdateManager->initializeUpdateCheck(); }, UPDATE_CHECK_DELAY_MS, this);
}

bool TemplateApplication::restoreNeedsCheck(const std::optional<QDateTime>& lastCheckDate, const QDate& today)
{
    // Compares dates, not elapsed time: a check at 23:59 and a restore at 00:01 are two minutes
    // apart and still lead to a new check.
    return !lastCheckDate || !lastCheckDate->isValid() || lastCheckDate->date() != today;
}

void TemplateApplication::onApplicationCloseRequest(kit::Event&) {}

void TemplateApplication::onApplicationWindowMinimized()
{
    isMinimized = true;
}

void TemplateApplication::onApplicationWindowRestoredOrActivated()
{
    // A restore event with no minimise before it starts nothing.
    if (!isMinimized)
        return;
    // Only where the start checked: enabled, with a feed address, and not checked today.
    const QDateTime last = _applicationUpdateManager->lastCheckDate;
    if (updateCheckEnabled() && !_applicationUpdateManager->updateCheckURL.isEmpty() &&
        restoreNeedsCheck(last.isValid() ? std::optional<QDateTime>(last) : std::nullopt, QDate::currentDate()))
        checkForUpdatesLater();
    // Cleared whether or not a check was due, so one minimise leads to at most one check.
    isMinimized = false;
}

void TemplateApplication::onApplicationExit(int)
{
    deleteStartFile();
    deleteCrashLog();
}

void TemplateApplication::onUncaughtError(kit::ErrorEvent& event)
{
    platform::trace(QStringLiteral("Fatal error. UncaughtErrorEvent: ") + event.text());
}

QString TemplateApplication::describeException(const std::any& value)
{
    // A null exception_ptr cannot be rethrown, so it is passed over here and described by its type
    // below.
    if (const auto* error = std::any_cast<std::exception_ptr>(&value); error && *error) {
        QString innermost;
        const QString text = exceptionText(*error, &innermost);
        return QStringLiteral("Fatal exception : ") + text + QStringLiteral("\nDetails : ") + text +
               QStringLiteral("\nNative : ") + innermost;
    }
    return QStringLiteral("Fatal error: ") + valueText(value);
}

void TemplateApplication::onTavoException(const std::any& value)
{
    platform::trace(describeException(value));
}

} // namespace tesmora
