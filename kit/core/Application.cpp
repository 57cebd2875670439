#include "kit/core/Application.h"

#include "kit/core/ExitEvent.h"
#include "kit/core/Window.h"
#include "kit/theme/DefaultTheme.h"
#include "platform/Background.h"
#include "platform/MainThread.h"
#include "platform/Trace.h"

#include <QApplication>
#include <QPointer>
#include <stdexcept>

namespace kit {
namespace {

Application* currentApplication = nullptr;

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

Application::Application()
{
    if (!QApplication::instance())
        throw std::logic_error("kit::Application needs a QApplication");
    if (currentApplication)
        throw std::logic_error("kit::Application exists already");
    currentApplication = this;
    // The main window's close is ours to turn into an exit (with its exit event).
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setUncaughtHandler([this](std::exception_ptr error) { onUncaught(error); });
    // Controls that no application theme styles get the kit's own look.
    DefaultTheme::install();
}

Application::~Application()
{
    // An application that never ran its loop still takes its work with it.
    platform::stopBackgroundWork(platform::kExitBound);
    platform::setUncaughtHandler(nullptr);
    _window.reset();
    if (currentApplication == this)
        currentApplication = nullptr;
}

Application* Application::current()
{
    return currentApplication;
}

Window* Application::createWindow(const WindowAttributes& attributes)
{
    if (_window)
        throw std::logic_error("the application has its window already");
    _window = std::make_unique<Window>(attributes);
    connect(_window.get(), &Window::closed, this, [this] { exit(0); });
    return _window.get();
}

Window* Application::window() const
{
    return _window.get();
}

int Application::exec()
{
    if (_exiting)
        return _exitCode;
    const int code = QApplication::exec();
    if (!_exiting)
        exit(code);
    // No worker outlives the loop: each is cancelled and joined (one that will not stop
    // is traced), so none touches what main tears down next.
    platform::stopBackgroundWork(platform::kExitBound);
    return _exitCode;
}

void Application::exit(int code)
{
    if (_exiting)
        return;
    _exiting = true;
    _exitCode = code;
    ExitEvent event(code);
    dispatchEvent(event);
    QApplication::exit(code);
}

void Application::onUncaught(std::exception_ptr error)
{
    const QString message = describe(error);
    if (!platform::isMainThread()) {
        QPointer<Application> self(this);
        platform::postToMain([self, message] {
            if (self)
                self->dispatchUncaught(message);
        });
        return;
    }
    dispatchUncaught(message);
}

void Application::dispatchUncaught(const QString& message)
{
    // A listener that throws while an error is reported must not start a loop.
    if (_reportingError || !hasEventListener(ErrorEvent::UNCAUGHT_ERROR)) {
        platform::trace(QStringLiteral("Uncaught error: ") + message);
        return;
    }
    _reportingError = true;
    ErrorEvent event(ErrorEvent::UNCAUGHT_ERROR, message);
    dispatchEvent(event);
    _reportingError = false;
}

} // namespace kit
