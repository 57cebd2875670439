// One validation pass over 2 000 invalid controls, as a screen full of rows and cells
// makes after a data change; the target is well under one frame (16 ms).
#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// A control that measures itself from its data, like a small cell.
class Cell : public kit::Control {
public:
    int value = 0;

protected:
    void update() override
    {
        if (isInvalid(kit::InvalidationFlag::DATA))
            saveMeasurements(80 + value % 7, 24);
        Control::update();
    }
};

struct Screen {
    std::unique_ptr<kit::Window> window;
    std::vector<Cell*> cells;

    // groups rows of cellsPerGroup cells: a tree two levels deep under the stage.
    Screen(int groups, int cellsPerGroup, bool validate = true)
    {
        kit::WindowAttributes attributes;
        attributes.hidden = true;
        attributes.width = 1280;
        attributes.height = 800;
        window = std::make_unique<kit::Window>(attributes);
        for (int g = 0; g < groups; ++g) {
            auto* group = new Cell;
            for (int c = 0; c < cellsPerGroup; ++c) {
                auto* cell = new Cell;
                cell->value = c;
                cell->setPosition(c * 90, 0);
                group->addChild(cell);
                cells.push_back(cell);
            }
            group->setPosition(0, g * 26);
            window->stage()->addChild(group);
        }
        if (validate)
            window->stage()->validateNow();
    }
    kit::Stage& stage() { return *window->stage(); }
};

void BM_ValidationPass(benchmark::State& state)
{
    Screen screen(static_cast<int>(state.range(0)), 2000 / static_cast<int>(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        // Children first, so the pass has to sort them behind their parents.
        for (auto it = screen.cells.rbegin(); it != screen.cells.rend(); ++it) {
            (*it)->value = round;
            (*it)->setInvalid(kit::InvalidationFlag::DATA);
        }
        state.ResumeTiming();
        screen.stage().advanceFrame();
    }
    state.counters["controls"] = static_cast<double>(screen.cells.size());
}
BENCHMARK(BM_ValidationPass)->Arg(20)->Arg(1)->Unit(benchmark::kMillisecond);

// The first pass over 2 000 new controls on the stage: every flag is invalid.
void BM_FirstValidationPass(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<Screen>(20, 100, false);
        state.ResumeTiming();
        screen->stage().advanceFrame();
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstValidationPass)->Unit(benchmark::kMillisecond);

void BM_BuildAndFirstValidation(benchmark::State& state)
{
    for (auto _ : state) {
        Screen screen(20, 100);
        benchmark::DoNotOptimize(screen.cells.data());
    }
}
BENCHMARK(BM_BuildAndFirstValidation)->Unit(benchmark::kMillisecond);

} // namespace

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
