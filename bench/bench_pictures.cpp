// The memory eight grid thumbnails hold: eight 5600 x 5600 PNG covers (about 100 KB each on
// disk), shown in 60-pixel cells on a screen of scale 2. "whole" decodes each at its own
// size, as every picture was decoded before; "needed" decodes it at the cell's size on the
// screen's scale. Figures: held_MiB, the pixels the eight pictures keep; rss_MiB, the
// process's resident memory with all eight held; and the time for the eight.
#include "kit/bitmap/BitmapData.h"
#include "platform/FileIO.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SIDE = 5600;
constexpr int COUNT = 8;
constexpr double CELL = 60;
constexpr double SCREEN_SCALE = 2;

const QString& largePng()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/cover.png");
        platform::writeFileAtomic(file, testing_support::samplePicture(SIDE, SIDE));
        return file;
    }();
    return path;
}

double residentMiB()
{
    const QByteArray statm = platform::readBoundedFile(QStringLiteral("/proc/self/statm"), 4096);
    const QList<QByteArray> fields = statm.split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024 * 1024) : 0;
}

void run(benchmark::State& state, const kit::DecodeSize& size)
{
    const QString& path = largePng();
    double held = 0;
    double resident = 0;
    for (auto _ : state) {
        std::vector<kit::BitmapData> thumbnails;
        for (int i = 0; i < COUNT; ++i)
            thumbnails.push_back(kit::BitmapData::fromFile(path, size));
        held = 0;
        for (const auto& t : thumbnails)
            held += double(t.image().sizeInBytes()) / (1024 * 1024);
        resident = residentMiB();
        benchmark::DoNotOptimize(thumbnails.data());
    }
    state.counters["held_MiB"] = held;
    state.counters["rss_MiB"] = resident;
}

void BM_EightThumbnails_Whole(benchmark::State& state)
{
    run(state, kit::DecodeSize());
}

void BM_EightThumbnails_Needed(benchmark::State& state)
{
    run(state, kit::DecodeSize::forView(CELL, CELL, SCREEN_SCALE));
}

BENCHMARK(BM_EightThumbnails_Needed)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EightThumbnails_Whole)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
