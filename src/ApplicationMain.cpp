#include "ApplicationMain.h"

#include "AppStores.h"
#include "DocumentClass.h"
#include "ManifestResources.h"

#include "kit/assets/AssetError.h"
#include "kit/assets/Preloader.h"
#include "kit/core/Application.h"
#include "kit/core/Metadata.h"
#include "kit/core/Stage.h"
#include "kit/core/System.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "kit/events/FullScreenEvent.h"
#include "platform/FileIO.h"
#include "platform/Trace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace tesmora {
namespace {

// Traces one line once the stage has painted for the first time, so that a person or a
// benchmark can tell when the window showed its first frame.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the paint event has been handled, not before.
            QTimer::singleShot(0, this, [this] {
                platform::trace(ApplicationMain::FIRST_FRAME_TRACE);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void ApplicationMain::storeMetadata(kit::Metadata& meta)
{
    meta.set(QStringLiteral("build"), QStringLiteral("193"));
    meta.set(QStringLiteral("company"), QStringLiteral("Tesmora"));
    meta.set(QStringLiteral("file"), QStringLiteral("Tesmora"));
    meta.set(QStringLiteral("name"), QStringLiteral("Tesmora"));
    meta.set(QStringLiteral("packageName"), QStringLiteral("ovedal.pelimor.tesmora"));
    meta.set(QStringLiteral("version"), QStringLiteral("0.0.3"));
}

kit::WindowAttributes ApplicationMain::windowAttributes(const QVariantMap& config, const QStringList& arguments)
{
    kit::WindowAttributes attributes;
    attributes.title = QStringLiteral("Tesmora");
    attributes.width = 800;
    attributes.height = 600;
    attributes.frameRate = 60;
    attributes.resizable = true;
    attributes.allowHighDPI = true;
    attributes.background = 0xEDEDF5;
    attributes.context.antialiasing = 0;
    attributes.context.colorDepth = 32;
    attributes.context.depth = true;
    attributes.context.stencil = true;
    attributes.context.hardware = true;
    attributes.context.vsync = false;
    for (auto it = config.constBegin(); it != config.constEnd(); ++it) {
        try {
            kit::setWindowAttribute(attributes, it.key(), it.value());
        } catch (const std::invalid_argument& e) {
            platform::trace(QStringLiteral("Window setting \"%1\" ignored: %2").arg(it.key(), QString::fromUtf8(e.what())));
        }
    }
    kit::applyWindowArguments(attributes, arguments);
    return attributes;
}

int ApplicationMain::create(const QVariantMap& config, const QStringList& arguments)
{
    // Made before the application and ended after it, with the window and every view in
    // it: nothing the views hold of a store outlives it.
    AppStores stores;
    kit::Application application;
    ManifestResources::init(config);
    storeMetadata(application.meta());
    // The window is shown once the root object is on its stage, so that its first frame is
    // the landing screen at its final size instead of an empty one that is then resized.
    kit::WindowAttributes attributes = windowAttributes(config, arguments);
    const bool show = !attributes.hidden;
    attributes.hidden = true;
    kit::Window* window = application.createWindow(attributes);
    new FirstFrameWatch(window->stage());

    kit::Preloader preloader;
    for (const auto& library : ManifestResources::preloadLibraries)
        preloader.addLibrary(library);
    for (const QString& name : ManifestResources::preloadLibraryNames)
        preloader.addLibraryName(name);
    preloader.load();
    // The preloader works synchronously: start here, outside its event dispatch, so that a
    // failure reaches the caller instead of the uncaught-error handler.
    if (preloader.complete())
        start(window->stage(), stores);
    if (show)
        window->show();
    return application.exec();
}

void ApplicationMain::start(kit::Stage* stage, AppStores& stores)
{
    auto* container = dynamic_cast<kit::DisplayObjectContainer*>(stage->getChildAt(0));
    if (!container) {
        auto* clip = new kit::Sprite;
        stage->addChild(clip);
        container = clip;
    }
    new DocumentClass(container, stores);
    stage->dispatchEvent(kit::Event::RESIZE);
    if (stage->window() && stage->window()->fullscreen()) {
        kit::FullScreenEvent event(kit::FullScreenEvent::FULL_SCREEN, false, false, true, true);
        stage->dispatchEvent(event);
    }
}

QString ApplicationMain::fatalSentence(const std::exception_ptr& error)
{
    // The exception's own words (a class, a path, a parser's position) help whoever reads
    // the output, not the person in front of the dialog.
    const auto traced = [](const QString& what) { platform::trace(QStringLiteral("Start-up failed: ") + what); };
    try {
        std::rethrow_exception(error);
    } catch (const kit::AssetError& e) {
        traced(QString::fromUtf8(e.what()));
        return QStringLiteral("Tesmora could not start: its own files are missing or damaged. Install it again. "
                              "The details are in the program's output.");
    } catch (const platform::IoError& e) {
        traced(e.message());
        return QStringLiteral("Tesmora could not start: a file it needs could not be read or written. Check that the "
                              "disk has room and that your data folder can be written, then start it again. The "
                              "details are in the program's output.");
    } catch (const std::bad_alloc&) {
        traced(QStringLiteral("out of memory"));
        return QStringLiteral("Tesmora could not start: there is not enough memory. Close other programs and start it "
                              "again.");
    } catch (const std::exception& e) {
        traced(QString::fromUtf8(e.what()));
    } catch (...) {
        traced(QStringLiteral("an error of unknown kind"));
    }
    return QStringLiteral("Tesmora could not start because of an unexpected error. Start it again; if that does not "
                          "help, install it again. The details are in the program's output.");
}

int ApplicationMain::main(int argc, char** argv)
{
    QApplication qtApplication(argc, argv);
    try {
        return create({}, QApplication::arguments());
    } catch (...) {
        kit::System::showFatalError(fatalSentence(std::current_exception()));
    }
    return -1;
}

} // namespace tesmora
