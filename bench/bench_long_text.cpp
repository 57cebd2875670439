// A title of 50 MB (a collection file or a web answer can hold one) shown by the kit's
// texts: a label measures it, as a heading does at start and on every switch of view, and
// a grid cell measures it on one line. Before the kit cut such texts to what it lays out,
// the label took about 110 s; the target is well under a frame.
#include "kit/controls/TextDisplay.h"
#include "kit/lists/CellText.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

QString title(qsizetype characters)
{
    QString text;
    text.reserve(characters);
    const QString word = QStringLiteral("Symphonie fantastique ");
    while (text.size() < characters)
        text += word;
    text.truncate(characters);
    return text;
}

const QString& fiftyMegabytes()
{
    static const QString text = title(50'000'000);
    return text;
}

// Setting the title and measuring it, wrapped to a column and on one line.
void BM_TextDisplayLongTitle(benchmark::State& state)
{
    const QString& text = fiftyMegabytes();
    for (auto _ : state) {
        kit::TextDisplay display;
        display.setWordWrap(state.range(0) != 0);
        display.setMaxLines(state.range(0) != 0 ? 2 : 0);
        display.setPlainText(text);
        benchmark::DoNotOptimize(display.measure(state.range(0) != 0 ? std::optional<double>(400) : std::nullopt));
    }
}

void BM_CellTextLongTitle(benchmark::State& state)
{
    const QString& text = fiftyMegabytes();
    for (auto _ : state) {
        kit::CellText cell;
        cell.setText(text);
        benchmark::DoNotOptimize(cell.measure());
    }
}

} // namespace

BENCHMARK(BM_TextDisplayLongTitle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellTextLongTitle)->Unit(benchmark::kMillisecond);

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
