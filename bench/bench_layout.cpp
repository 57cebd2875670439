// Layout of a vertical group of 1 000 children; the target is under 16 ms (one frame).
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/skins/RectangleSkin.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A row that measures itself, as a label or an item renderer does.
class Row : public kit::Control {
protected:
    void update() override
    {
        saveMeasurements(200, 24);
        kit::Control::update();
    }
};

struct Scene {
    std::unique_ptr<kit::Window> window;
    kit::LayoutGroup* group = nullptr;

    explicit Scene(int rows, bool skinned)
    {
        kit::WindowAttributes a;
        a.hidden = true;
        window = std::make_unique<kit::Window>(a);
        group = new kit::LayoutGroup;
        auto layout = std::make_shared<kit::VerticalLayout>();
        layout->set_gap(2);
        layout->setPadding(8);
        layout->set_horizontalAlign(kit::HorizontalAlign::JUSTIFY);
        group->set_layout(layout);
        for (int i = 0; i < rows; ++i) {
            auto* row = new Row;
            if (skinned)
                row->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(0xF6F8FA)));
            group->addChild(row);
        }
        window->stage()->addChild(group);
        window->stage()->validateNow();
    }
};

// The group lays out again (a sibling changed, a row was shown...): rows keep their size.
void BM_RelayoutColumn(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        scene.group->setInvalid(kit::InvalidationFlag::LAYOUT);
        scene.window->stage()->validateNow();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

// The group's width changes: every justified row is resized and validated (and, skinned,
// its background redrawn) in the same pass.
void BM_ResizeColumn(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    double width = 400;
    for (auto _ : state) {
        width = width == 400 ? 401 : 400;
        scene.group->set_width(width);
        scene.window->stage()->validateNow();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

// Building and laying out the column from nothing.
void BM_BuildColumn(benchmark::State& state)
{
    for (auto _ : state) {
        Scene scene(static_cast<int>(state.range(0)), false);
        benchmark::DoNotOptimize(scene.group->height());
    }
}

} // namespace

BENCHMARK(BM_RelayoutColumn)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeColumn)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildColumn)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
