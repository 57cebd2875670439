#pragma once

#include "kit/core/Metadata.h"
#include "kit/core/WindowAttributes.h"
#include "kit/events/EventDispatcher.h"

#include <QObject>
#include <memory>

namespace kit {

class Window;

// The running application: its metadata, its one main window and its run. One exists at a
// time (current()); it needs the QApplication to exist first.
//
// Events: "exit" (ExitEvent) once, before exec() returns, whether the loop ended through
// exit(), the main window closing or by itself; "uncaughtError" (ErrorEvent) for every
// exception that escapes a kit entry point (listener, timer, tween, posted callback,
// paint, input) - it is caught there and never crosses the Qt event loop. Without a
// listener the error is traced.
class Application : public QObject, public EventDispatcher {
    Q_OBJECT
public:
    Application();
    ~Application() override;

    static Application* current();

    Metadata& meta() { return _meta; }
    const Metadata& meta() const { return _meta; }

    // Opens the main window; a second call throws std::logic_error.
    Window* createWindow(const WindowAttributes& attributes);
    Window* window() const;

    // Runs the event loop; returns the exit code once every background job has been
    // cancelled and joined (platform::stopBackgroundWork).
    int exec();
    // Dispatches "exit" (once) and ends the loop with code; before exec() it makes exec()
    // return at once. The process ends when exec() returns to main.
    void exit(int code);
    bool exiting() const { return _exiting; }

private:
    void onUncaught(std::exception_ptr error);
    void dispatchUncaught(const QString& message);

    Metadata _meta;
    std::unique_ptr<Window> _window;
    bool _exiting = false;
    int _exitCode = 0;
    bool _reportingError = false;
};

} // namespace kit
