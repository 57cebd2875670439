// The application object and its window: metadata, exit, uncaught errors, window events.
#include "kit/core/Application.h"
#include "kit/core/ExitEvent.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "platform/MainThread.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace kit;

namespace {

// The title, width, colour and frame rate set here are the values OpensOneWindowWithItsAttributes
// expects, so a change here has to be made there as well. The 200 by 150 size also lies below the
// 300 by 250 minimum used in MinimumSizeResizeAndMove, which is what forces that window to grow.
WindowAttributes smallWindow()
{
    WindowAttributes a;
    a.title = "Probe";
    a.width = 200;
    a.height = 150;
    a.background = 0xEDEDF5;
    a.frameRate = 30;
    return a;
}

} // namespace

TEST(Application, MetadataKeepsInsertionOrder)
{
    Application app;
    // Each value is its key in upper case, so "name" starts as "NAME" and "Renamed" can only come
    // from the second set.
    for (const char* key : {"build", "company", "file", "name", "packageName", "version"})
        app.meta().set(key, QString(key).toUpper());
    app.meta().set("name", "Renamed"); // keeps its place
    EXPECT_EQ(app.meta().keys(), QStringList({"build", "company", "file", "name", "packageName", "version"}));
    EXPECT_EQ(app.meta().value("name"), "Renamed");
    EXPECT_EQ(app.meta().value("missing", "fallback"), "fallback");
    EXPECT_EQ(Application::current(), &app);
}

TEST(Application, OnlyOneAtATime)
{
    Application app;
    // The first object is still in scope here, so the second constructor has to throw.
    EXPECT_THROW(Application second, std::logic_error);
}

TEST(Application, OpensOneWindowWithItsAttributes)
{
    Application app;
    Window* window = app.createWindow(smallWindow());
    EXPECT_EQ(app.window(), window);
    EXPECT_EQ(window->title(), "Probe");
    EXPECT_EQ(window->stage()->stageWidth(), 200);
    EXPECT_EQ(window->stage()->color(), 0xEDEDF5u);
    EXPECT_DOUBLE_EQ(window->frameRate(), 30);
    EXPECT_THROW(app.createWindow(smallWindow()), std::logic_error);
}

TEST(Application, ExitRunsTheExitHandlersAndEndsExec)
{
    Application app;
    app.createWindow(smallWindow());
    std::vector<int> codes;
    app.addEventListener(ExitEvent::EXIT, [&](Event& e) { codes.push_back(static_cast<ExitEvent&>(e).exitCode()); });
    // The zero-delay timer fires only once exec() runs the event loop, so the exit is requested
    // from inside the loop and exec() has to hand back its code.
    QTimer::singleShot(0, [&] { app.exit(3); });
    EXPECT_EQ(app.exec(), 3);
    EXPECT_EQ(codes, std::vector<int>({3}));
    app.exit(5); // once only
    EXPECT_EQ(codes.size(), 1u);
}

TEST(Application, ExitBeforeExecMakesExecReturnAtOnce)
{
    Application app;
    // No loop is running yet, so the code 7 has to be kept until exec() asks for it. If it were
    // lost, exec() would wait for an exit that never comes.
    app.exit(7);
    EXPECT_EQ(app.exec(), 7);
}

TEST(Application, ClosingTheMainWindowExitsWithZeroUnlessCancelled)
{
    Application app;
    Window* window = app.createWindow(smallWindow());
    int requests = 0;
    // The id is kept because the second half of the test needs the same window without this veto.
    const ListenerId cancel = window->addEventListener(Event::CLOSE, [&](Event& e) {
        ++requests;
        e.preventDefault();
    });
    window->close();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app.exiting());

    window->removeEventListener(cancel);
    int exits = 0;
    app.addEventListener(ExitEvent::EXIT, [&](Event&) { ++exits; });
    // The close is left to the loop, so that it is exec() that ends because of it and returns 0.
    QTimer::singleShot(0, [&] { window->close(); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST(Application, UncaughtErrorsBecomeEventsAndNeverCrossTheLoop)
{
    Application app;
    Window* window = app.createWindow(smallWindow());
    // Every source below adds its text to this one list, so the list shows both that each error
    // was reported once and in which order.
    QStringList errors;
    app.addEventListener(ErrorEvent::UNCAUGHT_ERROR,
                         [&](Event& e) { errors << static_cast<ErrorEvent&>(e).text(); });

    // From a listener, a frame tick and a posted callback.
    window->stage()->addEventListener("boom", [](Event&) { throw std::runtime_error("from a listener"); });
    // The dispatch returns normally although its listener throws. The "boom" listener stays
    // registered and is used again at the end of the test.
    window->stage()->dispatchEvent("boom");
    auto* sprite = window->stage()->addChild(new Sprite);
    const ListenerId frame =
        sprite->addEventListener(Event::ENTER_FRAME, [](Event&) { throw std::runtime_error("from a frame"); });
    window->stage()->advanceFrame();
    // Without this removal, any later frame would throw again and upset the counts below.
    sprite->removeEventListener(frame);
    platform::postToMain([] { throw std::runtime_error("from a posted callback"); });
    platform::runPostedCallbacks();
    // A worker's report is handed to the main thread first.
    std::thread worker([] { platform::reportUncaught(std::make_exception_ptr(std::runtime_error("from a worker"))); });
    // Joining first guarantees that the worker has made its report. A count of 3 then means that
    // the report is queued, not that the thread is late.
    worker.join();
    EXPECT_EQ(errors.size(), 3); // not yet: it waits in the main thread's queue
    // Delivered here rather than by spinning the loop, so that no frame, timer or window
    // event of a busy machine can slip in between.
    platform::runPostedCallbacks();
    ASSERT_EQ(errors.size(), 4) << errors.join(" / ").toStdString();
    EXPECT_EQ(errors, QStringList({"from a listener", "from a frame", "from a posted callback", "from a worker"}));

    // A listener that throws while reporting does not loop.
    app.addEventListener(ErrorEvent::UNCAUGHT_ERROR, [](Event&) { throw std::runtime_error("again"); });
    // The "boom" listener throws once more and the first handler records it, giving 4 + 1 = 5. The
    // second handler's own "again" must not be reported in turn, or the count would go past 5.
    window->stage()->dispatchEvent("boom");
    EXPECT_EQ(errors.size(), 5);
}

TEST(Window, MinimiseRestoreAndActivateEvents)
{
    Window window(smallWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList log;
    for (const QString& type : {Window::MINIMIZE, Window::RESTORE})
        window.addEventListener(type, [&log, type](Event&) { log << type; });
    window.set_minimized(true);
    // The window is already minimised, so this call must stay silent: three calls give two log
    // entries.
    window.set_minimized(true);
    window.set_minimized(false);
    EXPECT_EQ(log, QStringList({"minimize", "restore"}));
    EXPECT_FALSE(window.minimized());

}

TEST(Window, ActivateEvent)
{
    WindowAttributes attributes = smallWindow();
    // The window starts hidden so that the listener is in place before the first activation can
    // happen.
    attributes.hidden = true;
    Window window(attributes);
    int activations = 0;
    window.addEventListener(Event::ACTIVATE, [&](Event&) { ++activations; });
    window.show();
    window.activateWindow();
    // Activation depends on the window system and may arrive late, so the test waits for it, for
    // at most 10000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations > 0; }, 10000));
}

TEST(Window, OpensFullScreenAndLeavesIt)
{
    WindowAttributes attributes = smallWindow();
    attributes.fullscreen = true;
    Window window(attributes);
    EXPECT_TRUE(window.fullscreen());
    window.set_fullscreen(false);
    EXPECT_FALSE(window.fullscreen());
}

TEST(Window, MinimumSizeResizeAndMove)
{
    Window window(smallWindow());
    window.setMinSize(300, 250);
    EXPECT_EQ(window.minimumSize(), QSize(300, 250));
    // The call is qualified to read the width of the widget itself.
    EXPECT_GE(window.QWidget::width(), 300);
    int resizes = 0;
    window.addEventListener(Event::RESIZE, [&](Event&) { ++resizes; });
    window.resize(640, 480);
    EXPECT_EQ(window.stage()->stageWidth(), 640);
    EXPECT_GT(resizes, 0);
    window.move(12, 34);
    EXPECT_EQ(window.pos(), QPoint(12, 34));

    WindowAttributes fixed = smallWindow();
    fixed.resizable = false;
    fixed.hidden = true;
    Window locked(fixed);
    locked.resize(400, 300); // code may resize what the user cannot
    EXPECT_EQ(locked.stage()->stageWidth(), 400);
    // The size lock follows a resize made by code: the maximum becomes the new 400 by 300 instead
    // of staying at the opening 200 by 150.
    EXPECT_EQ(locked.maximumSize(), QSize(400, 300));
}
