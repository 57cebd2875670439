// How long the program takes from its process start to the first frame its window shows.
//
// The built program is started ten times per storage folder, on a private X server
// (Xvfb) when one can be started, else on Qt's offscreen platform (the output says
// which). It traces one line once its window has painted the first frame; the time from
// starting the process to that line is one measurement, then the child is ended.
// Folders: an empty one (fresh for every start), and one holding a 20 000-entry
// collection file written by the store's writer.
// Targets: under 400 ms empty, under 600 ms with the collection (median).
#include "CollectionGenerator.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/data/DataManager.h"
#include "support/Xvfb.h"

#include "platform/FileIO.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int STARTS = 10;

std::unique_ptr<testing_support::Xvfb> xvfb;
QProcessEnvironment baseEnvironment;
QString workFolder;

// One start: milliseconds to the first frame, or a negative value when none came.
double startOnce(const QString& storage)
{
    QProcess child;
    QProcessEnvironment environment = baseEnvironment;
    environment.insert(QStringLiteral("TESMORA_STORAGE_DIR"), storage);
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(QStringLiteral(TESMORA_PROGRAM), {});
    QString errors;
    double ms = -1;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(5);
        errors += QString::fromLocal8Bit(child.readAllStandardError());
        if (errors.contains(QStringLiteral("First frame shown"))) {
            ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    child.kill();
    child.waitForFinished(5000);
    if (ms < 0)
        std::fprintf(stderr, "no first frame: %s\n", qPrintable(errors.right(400)));
    return ms;
}

void benchStartup(benchmark::State& state, bool withCollection, double targetMs)
{
    const QString collectionFolder = workFolder + QStringLiteral("/collection/");
    std::vector<double> times;
    int run = 0;
    for (auto _ : state) {
        const QString storage =
            withCollection ? collectionFolder : workFolder + QStringLiteral("/empty-%1/").arg(run++);
        QFile::remove(storage + QStringLiteral("start")); // the child is ended, not closed
        const double ms = startOnce(storage);
        if (ms < 0) {
            state.SkipWithError("the program showed no first frame");
            return;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2]
                                           : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = times.back();
    state.counters["target_ms"] = targetMs;
    std::printf("%s: median %.0f ms, worst %.0f ms (target under %.0f ms)\n",
                withCollection ? "20 000 entries" : "empty storage", median, times.back(), targetMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tesmora-bench-startup-XXXXXX"));
    workFolder = work.path();

    baseEnvironment = QProcessEnvironment::systemEnvironment();
    baseEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), workFolder + QStringLiteral("/config"));
    baseEnvironment.insert(QStringLiteral("XDG_CACHE_HOME"), workFolder + QStringLiteral("/cache"));
    // The maker's feeds at a closed local port: the starts never reach the real site.
    baseEnvironment.insert(QStringLiteral("TESMORA_UPDATE_FEED_URL"), QStringLiteral("https://127.0.0.1:9/updater.xml"));
    baseEnvironment.insert(QStringLiteral("TESMORA_REMOTE_SWITCH_URL"), QStringLiteral("https://127.0.0.1:9/checkk.json"));
    xvfb = std::make_unique<testing_support::Xvfb>(QSize(1920, 1080));
    if (xvfb->running()) {
        baseEnvironment = xvfb->environment(baseEnvironment);
        std::printf("Starting the program on Xvfb %s\n", qPrintable(xvfb->display()));
    } else {
        baseEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        std::printf("No Xvfb (%s): starting the program on the offscreen platform\n", qPrintable(xvfb->error()));
    }

    const QString collectionFolder = workFolder + QStringLiteral("/collection/");
    bench::CollectionGenerator generator;
    platform::writeFileAtomic(collectionFolder + tesmora::DataManager::DATA_PATH,
                              tesmora::CollectionWriter::write(generator.make(20'000, collectionFolder)));

    benchmark::RegisterBenchmark("Startup/empty", [](benchmark::State& s) { benchStartup(s, false, 400); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(STARTS);
    benchmark::RegisterBenchmark("Startup/collection20000", [](benchmark::State& s) { benchStartup(s, true, 600); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(STARTS);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xvfb.reset();
    return 0;
}
