// The main thread's share of a large chosen cover: a 9000 x 9000 PNG (81 MP), chosen in
// the form's cover chooser and saved, and the same picture zoomed in the cover popup.
// - cover/save: what the form's Save does with the picture on the main thread (the
//   cover and the thumbnail made and written, each file flushed to the disk), once the
//   chooser has decoded it. Target: a few frames, whatever the picture's size; before the
//   decode moved off it, the main thread decoded the whole 81 MP again here.
// - cover/popup: from the popup's source set to the picture shown in it, on a 1300 x 900
//   window; decoded_MP is the pixels decoded for it (what its picture area shows, not the
//   81 MP of the file).
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/events/Event.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "support/SamplePicture.h"
#include "themes/AppTheme.h"
#include "ui/CoverBrowser.h"
#include "ui/CoverImagePopup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

constexpr int SIDE = 9000;

// Runs the event loop until done says so (bounded: a benchmark never hangs).
bool pumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

struct Shared {
    QByteArray png;
    QString pngPath;
    std::unique_ptr<kit::Window> window;
};
Shared* shared = nullptr;

void BM_Save(benchmark::State& state)
{
    auto* browser = new tesmora::CoverBrowser;
    shared->window->stage()->addChild(browser);
    shared->window->stage()->validateNow();
    browser->loadImageBytes(shared->png, QStringLiteral("cover.png"));
    if (!pumpUntil([&] { return !browser->isDecoding(); }) || !browser->hasImage()) {
        state.SkipWithError("the chosen picture was not decoded");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto paths = browser->cacheImage();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (paths)
            tesmora::CoverPictures::discard(*paths);
    }
    shared->window->stage()->removeChild(browser);
    delete browser;
}

void BM_Popup(benchmark::State& state)
{
    double decoded = 0;
    for (auto _ : state) {
        // Sized as AppUtils::zoomImage sizes it on a 1300 x 900 screen.
        auto* popup = new tesmora::CoverImagePopup(shared->pngPath);
        popup->setSize(0.8 * 1300, 0.8 * 900);
        QElapsedTimer timer;
        timer.start();
        shared->window->stage()->addChild(popup);
        shared->window->stage()->validateNow();
        bool ended = false;
        popup->image()->addEventListener(kit::Event::COMPLETE, [&](kit::Event&) { ended = true; });
        popup->image()->addEventListener(kit::ErrorEvent::IO_ERROR, [&](kit::Event&) { ended = true; });
        pumpUntil([&] { return ended; });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        decoded = popup->image()->originalSourceWidth() * popup->image()->originalSourceHeight() / 1e6;
        shared->window->stage()->removeChild(popup);
        delete popup;
    }
    state.counters["decoded_MP"] = decoded;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir storage;
    qputenv("TESMORA_STORAGE_DIR", storage.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
    tesmora::AppTheme::initializeTheme();
    kit::Theme::setFallbackTheme(std::make_shared<kit::DefaultTheme>());
    QDir().mkpath(storage.path() + QStringLiteral("/#assets/covers"));
    QDir().mkpath(storage.path() + QStringLiteral("/#assets/thumb"));

    Shared s;
    s.png = testing_support::samplePicture(SIDE, SIDE);
    s.pngPath = storage.path() + QStringLiteral("/large-cover.png");
    QFile file(s.pngPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(s.png) != s.png.size())
        return 1;
    file.close();
    kit::WindowAttributes attributes;
    attributes.width = 1300;
    attributes.height = 900;
    s.window = std::make_unique<kit::Window>(attributes);
    shared = &s;

    benchmark::RegisterBenchmark("cover/save", BM_Save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("cover/popup", BM_Popup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
