// The collection store on collections of 1 000, 20 000 and 100 000 realistic entries,
// and on any collection file given with --collection=PATH (measured on a copy):
//   Load       read, parse, build entries, hand over, announce (DataManager::loadCollection)
//   Read       the reader alone (file to entries), the worker's share of a load
//   Save       saveCollection: build the text and replace the file atomically (with fsync)
//   Serialize  building the text alone, the part Python's json.dumps is compared with
//   Hostile    loads of crafted files of millions of "{}": bounded time and memory
//   Rewrite    the picture-path rewrite after a restore, on each file and on a crafted one
// Counters: python_ms is Python's json.loads (Load, Read) or json.dumps (Save, Serialize)
// on the same file in the same run, x_python our best time divided by it. Python is timed
// once right before each of our iterations (one Python process per file, kept running),
// and both sides take their best: other work on the machine then weighs on both alike; cold_ms is the first load of the run and cold_x_python its ratio to Python's first
// json.loads; retained_B_per_entry is the heap a loaded entry keeps and peak_B_per_entry
// the highest resident memory while loading, per entry; faults and python_faults count
// the fresh memory pages (4 KB) the first load and Python's first json.loads touch.
// Where a fresh page is expensive (some virtual machines) the faults, more than the
// parsing, decide the cold times; handover_ms is the main thread's share of a load (the
// hand-over of the worker's result), which must fit in a frame. Targets at 20 000
// entries: Load x_python under 0.2, Serialize x_python under 0.2, Save x_python under
// 0.35, retained_B_per_entry under 4096, handover_ms under 16.
//
// Other flags: --sizes=1000,20000 (the generated sizes), --generate=N:PATH (write a
// generated collection file and exit). The rest go to Google Benchmark.
#include "CollectionGenerator.h"
#include "scripts/data/CollectionFile.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"

#include "platform/FileIO.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <fstream>

using tesmora::DataManager;

namespace {

// Python keeps the memory it frees, as our allocator is set to (see main).
QProcessEnvironment pythonEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1"));
    env.insert(QStringLiteral("MALLOC_TRIM_THRESHOLD_"), QString::number(1 << 30));
    env.insert(QStringLiteral("MALLOC_MMAP_THRESHOLD_"), QString::number(1 << 30));
    return env;
}

// A Python process holding the file's text and its parsed form, timing one json.loads
// or json.dumps when asked, so that Python is measured in turn with our iterations.
class PythonTimer {
public:
    explicit PythonTimer(const QString& file)
    {
        static const char* script = "import json,sys,time\n"
                                    "t=open(sys.argv[1],'rb').read().decode('utf-8')\n"
                                    "o=json.loads(t)\n"
                                    "for c in sys.stdin:\n"
                                    "  if c.strip()=='l':\n"
                                    "    o=None; s=time.perf_counter(); o=json.loads(t)\n"
                                    "  else:\n"
                                    "    s=time.perf_counter(); json.dumps(o,ensure_ascii=False,separators=(',',':'))\n"
                                    "  print((time.perf_counter()-s)*1000, flush=True)\n";
        _python.setProcessEnvironment(pythonEnvironment());
        _python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
        _python.waitForStarted();
    }
    ~PythonTimer()
    {
        _python.closeWriteChannel();
        if (!_python.waitForFinished(10'000))
            _python.kill();
    }

    // Milliseconds of one json.loads (or json.dumps); 0 when Python failed.
    double loads() { return ask("l\n"); }
    double dumps() { return ask("d\n"); }

private:
    double ask(const char* command)
    {
        _python.write(command);
        while (!_python.canReadLine()) {
            if (!_python.waitForReadyRead(600'000))
                return 0;
        }
        return _python.readLine().trimmed().toDouble();
    }

    QProcess _python;
};

struct Dataset {
    QString label;
    // Started with the first benchmark of the file (shared by the copies the benchmarks keep).
    std::shared_ptr<std::shared_ptr<PythonTimer>> python = std::make_shared<std::shared_ptr<PythonTimer>>();
    QString folder; // storage folder holding #data/saves.json
    int entries = 0;
    double megabytes = 0;
    double pythonLoadsFaults = 0; // fresh memory pages its first json.loads touched
    double pythonColdLoadsMs = 0; // that first json.loads
};

long minorFaults()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Python's first json.loads of the file in a fresh process: its time and fresh pages.
void measurePython(Dataset& d)
{
    const QString script = QStringLiteral(
        "import json,sys,time,resource\n"
        "t=open(sys.argv[1],'rb').read().decode('utf-8')\n"
        "f=resource.getrusage(resource.RUSAGE_SELF).ru_minflt\n"
        "s=time.perf_counter(); o=json.loads(t); c=time.perf_counter()-s\n"
        "f=resource.getrusage(resource.RUSAGE_SELF).ru_minflt-f\n"
        "print(f, c*1000)\n");
    QProcess python;
    python.setProcessEnvironment(pythonEnvironment());
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, d.folder + DataManager::DATA_PATH});
    if (!python.waitForFinished(600'000) || python.exitCode() != 0) {
        std::fprintf(stderr, "python3 json timing failed for %s\n", qPrintable(d.label));
        return;
    }
    const QList<QByteArray> parts = python.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() == 2) {
        d.pythonLoadsFaults = parts[0].toDouble();
        d.pythonColdLoadsMs = parts[1].toDouble();
    }
}

// Notes when the main thread starts handling each event: the worker's result reaches
// it as one, so the hand-over runs from the last such start to the announcement.
class EventStarts : public QObject {
public:
    explicit EventStarts(const QElapsedTimer& clock) : _clock(clock) { qApp->installEventFilter(this); }
    ~EventStarts() override { qApp->removeEventFilter(this); }
    qint64 last() const { return _last; }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        _last = _clock.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer& _clock;
    qint64 _last = 0;
};

// Loads the store's file and waits for the hand-over, as the collection grid does.
// handOverMs, when given, gets the main thread's share: from the start of the event
// that brings the worker's result to the announcement that ends the hand-over.
double loadMs(DataManager& store, double* handOverMs = nullptr)
{
    bool loaded = false;
    QElapsedTimer timer;
    qint64 handOver = 0;
    const EventStarts events(timer);
    kit::ScopedListeners listen;
    listen.add(tesmora::GlobalEventDispatcher::getInstance(), tesmora::DataManagerEvent::COLLECTION_LOADED,
               [&](kit::Event&) {
                   loaded = true;
                   handOver = timer.nsecsElapsed() - events.last();
               });
    timer.start();
    store.loadCollection();
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the hand-over wakes it
    if (handOverMs)
        *handOverMs = static_cast<double>(handOver) / 1e6;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

PythonTimer& pythonOf(const Dataset& d)
{
    if (!*d.python)
        *d.python = std::make_shared<PythonTimer>(d.folder + DataManager::DATA_PATH);
    return **d.python;
}

void addCommonCounters(benchmark::State& state, const Dataset& d, double pythonMs, double oursMs)
{
    state.counters["entries"] = d.entries;
    state.counters["MB"] = d.megabytes;
    state.counters["python_ms"] = pythonMs;
    if (pythonMs > 0)
        state.counters["x_python"] = oursMs / pythonMs;
}

void benchLoad(benchmark::State& state, const Dataset& d)
{
    // Memory, once: what the loaded entries keep, and the peak while loading.
    malloc_trim(0);
    const std::size_t heapBefore = heapInUse();
    const long rssBefore = statusKb("VmRSS");
    resetPeakRss();
    double best = 1e18;
    {
        DataManager store(d.folder);
        const long faults = minorFaults();
        const double cold = loadMs(store);
        state.counters["cold_ms"] = cold;
        state.counters["cold_x_python"] = d.pythonColdLoadsMs > 0 ? cold / d.pythonColdLoadsMs : 0;
        state.counters["faults"] = double(minorFaults() - faults);
        state.counters["python_faults"] = d.pythonLoadsFaults;
        const long peak = statusKb("VmHWM");
        const std::size_t heapAfter = heapInUse();
        const int n = std::max(1, store.getCollection()->length());
        state.counters["retained_B_per_entry"] = double(heapAfter - heapBefore) / n;
        state.counters["peak_B_per_entry"] = double(peak - rssBefore) * 1024.0 / n;
    }
    double python = 1e18;
    double handOver = 1e18;
    for (auto _ : state) {
        state.PauseTiming();
        python = std::min(python, pythonOf(d).loads());
        state.ResumeTiming();
        auto store = std::make_unique<DataManager>(d.folder);
        double mainThread = 0;
        const double ms = loadMs(*store, &mainThread);
        handOver = std::min(handOver, mainThread);
        best = std::min(best, ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    addCommonCounters(state, d, python, best);
    state.counters["best_ms"] = best;
    state.counters["handover_ms"] = handOver;
}

// The reader alone, on the calling thread: the worker's share of a load.
void benchRead(benchmark::State& state, const Dataset& d)
{
    double best = 1e18;
    double python = 1e18;
    for (auto _ : state) {
        state.PauseTiming();
        python = std::min(python, pythonOf(d).loads());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        auto result = tesmora::CollectionReader::readFile(d.folder + DataManager::DATA_PATH);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        best = std::min(best, ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    addCommonCounters(state, d, python, best);
    state.counters["best_ms"] = best;
}

void benchSave(benchmark::State& state, const Dataset& d, bool serializeOnly)
{
    DataManager store(d.folder);
    loadMs(store);
    double best = 1e18;
    double python = 1e18;
    for (auto _ : state) {
        state.PauseTiming();
        python = std::min(python, pythonOf(d).dumps());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (serializeOnly) {
            const auto& entries = store.getCollection()->array();
            const QByteArray text = tesmora::CollectionWriter::write(entries);
            benchmark::DoNotOptimize(text.constData());
        } else {
            store.saveCollection();
        }
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        best = std::min(best, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    addCommonCounters(state, d, python, best);
    state.counters["best_ms"] = best;
    if (serializeOnly)
        d.python->reset(); // the file's last benchmark: free Python's copy of it
}

Dataset generated(const QString& root, int count)
{
    Dataset d;
    d.label = QString::number(count);
    d.folder = root + QStringLiteral("/gen-%1/").arg(count);
    d.entries = count;
    bench::CollectionGenerator generator;
    const auto entries = generator.make(count, d.folder);
    const QByteArray text = tesmora::CollectionWriter::write(entries);
    platform::writeFileAtomic(d.folder + DataManager::DATA_PATH, text);
    d.megabytes = text.size() / 1e6;
    return d;
}

Dataset fromFile(const QString& root, const QString& path)
{
    Dataset d;
    d.label = QStringLiteral("file");
    d.folder = root + QStringLiteral("/file/");
    const QByteArray text = platform::readFile(path);
    platform::writeFileAtomic(d.folder + DataManager::DATA_PATH, text); // saves go to this copy
    d.megabytes = text.size() / 1e6;
    DataManager probe(d.folder);
    loadMs(probe);
    d.entries = probe.getCollection()->length();
    return d;
}

// A crafted file, as a restored backup may bring: `count` elements of nothing ("{}"),
// 3 bytes each. Its load must end in bounded time and memory whatever the count: within
// the bound on entries they are left out and counted, beyond it the file is refused.
// Counters: peak_MB the highest resident memory above the start of the load, entries
// what the collection holds after it (always 0), file_MB the file's size.
void benchHostile(benchmark::State& state, const QString& folder, std::size_t count)
{
    const QByteArray text = "[" + QByteArray("{},").repeated(static_cast<qsizetype>(count)).chopped(1) + "]";
    double best = 1e18;
    double peakMb = 0;
    int entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each load keeps the file aside (refused or partly read): start from it again.
        QDir(folder).removeRecursively();
        platform::writeFileAtomic(folder + DataManager::DATA_PATH, text);
        malloc_trim(0);
        const long rssBefore = statusKb("VmRSS");
        resetPeakRss();
        state.ResumeTiming();
        {
            DataManager store(folder);
            const double ms = loadMs(store);
            best = std::min(best, ms);
            state.SetIterationTime(ms / 1000.0);
            entries = store.getCollection()->length();
        }
        peakMb = std::max(peakMb, double(statusKb("VmHWM") - rssBefore) / 1024.0);
    }
    state.counters["best_ms"] = best;
    state.counters["peak_MB"] = peakMb;
    state.counters["entries"] = entries;
    state.counters["file_MB"] = double(text.size()) / 1e6;
}

void registerHostile(const QString& root)
{
    for (const std::size_t count : {std::size_t{1'000'000}, std::size_t{2'000'000}, std::size_t{4'000'000}}) {
        const QString folder = root + QStringLiteral("/hostile-%1/").arg(count);
        benchmark::RegisterBenchmark(("Hostile/empty-objects-" + std::to_string(count)).c_str(),
                                     [folder, count](benchmark::State& s) { benchHostile(s, folder, count); })
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
    }
}

// The picture-path rewrite that ends a restore (CollectionFile::rewritePaths), on a
// dataset's file restored from another machine (every path moves), and on a crafted file:
// one element of 99 MB, which the reader leaves out and the rewrite copies as it was,
// between two entries whose paths move. Counters: best_ms, peak_MB the highest resident
// memory above the start of the rewrite, file_MB the file's size.
void benchRewrite(benchmark::State& state, const QString& folder, const QByteArray& text)
{
    const QString path = folder + DataManager::DATA_PATH;
    double best = 1e18;
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::writeFileAtomic(path, text);
        malloc_trim(0);
        const long rssBefore = statusKb("VmRSS");
        resetPeakRss();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const tesmora::CollectionFile::Rewritten done = tesmora::CollectionFile(path).rewritePaths(QStringLiteral("/elsewhere"));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!done.changed || !done.error.isEmpty())
            state.SkipWithError("the rewrite changed nothing");
        best = std::min(best, ms);
        state.SetIterationTime(ms / 1000.0);
        peakMb = std::max(peakMb, double(statusKb("VmHWM") - rssBefore) / 1024.0);
    }
    state.counters["best_ms"] = best;
    state.counters["peak_MB"] = peakMb;
    state.counters["file_MB"] = double(text.size()) / 1e6;
}

void registerRewrite(const QString& root, const std::vector<Dataset>& datasets)
{
    const QByteArray entry = R"({"_id":"e","_coverImage":"/old/#assets/covers/e.jpg","_thumbImage":"/old/#assets/thumb/e.jpg"})";
    const QByteArray large = R"({"_id":"large","_coverImage":"/old/#assets/covers/l.jpg","_personalNotes":")" +
                             QByteArray(99'000'000, 'x') + "\"}";
    std::vector<std::pair<std::string, QByteArray>> files{{"one-99MB-element", "[" + entry + "," + large + "," + entry + "]"}};
    for (const Dataset& d : datasets)
        files.emplace_back(d.label.toStdString(), platform::readFile(d.folder + DataManager::DATA_PATH));
    for (auto& [name, text] : files) {
        const QString folder = root + QStringLiteral("/rewrite-%1/").arg(QString::fromStdString(name));
        benchmark::RegisterBenchmark(("Rewrite/" + name).c_str(),
                                     [folder, text = std::move(text)](benchmark::State& s) { benchRewrite(s, folder, text); })
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    }
}

void registerDataset(const Dataset& d)
{
    const int iterations = d.entries >= 50'000 ? 3 : 5;
    const std::string name = d.label.toStdString();
    benchmark::RegisterBenchmark(("Load/" + name).c_str(), [d](benchmark::State& s) { benchLoad(s, d); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::RegisterBenchmark(("Read/" + name).c_str(), [d](benchmark::State& s) { benchRead(s, d); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::RegisterBenchmark(("Save/" + name).c_str(), [d](benchmark::State& s) { benchSave(s, d, false); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::RegisterBenchmark(("Serialize/" + name).c_str(), [d](benchmark::State& s) { benchSave(s, d, true); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
}

} // namespace

int main(int argc, char** argv)
{
    // Everything the store writes besides the measured files goes to a throw-away
    // folder, never to the user's storage.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tesmora-bench-XXXXXX"));
    // Pictures live under the user's storage folder, whose absolute path is long on a
    // real machine; the generated entries carry one as long.
    const QString storageRoot =
        work.path() + QStringLiteral("/home/firstname.lastname/.local/share/Tesmora/Tesmora");
    qputenv("TESMORA_STORAGE_DIR", (work.path() + QStringLiteral("/storage")).toUtf8());
    QCoreApplication app(argc, argv);

    QList<int> sizes{1000, 20'000, 100'000};
    QString collectionFile;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--collection="))) {
            collectionFile = arg.mid(13);
        } else if (arg.startsWith(QLatin1String("--sizes="))) {
            sizes.clear();
            for (const QString& n : arg.mid(8).split(QLatin1Char(','), Qt::SkipEmptyParts))
                sizes << n.toInt();
        } else if (arg.startsWith(QLatin1String("--generate="))) {
            const QStringList countAndPath = arg.mid(11).split(QLatin1Char(':'));
            bench::CollectionGenerator generator;
            const QString path = countAndPath.value(1);
            const auto entries =
                generator.make(countAndPath.value(0).toInt(), QFileInfo(path).absolutePath() + QLatin1Char('/'));
            platform::writeFileAtomic(path, tesmora::CollectionWriter::write(entries));
            std::printf("%s written\n", qPrintable(path));
            return 0;
        } else {
            rest.push_back(argv[i]);
        }
    }

    // Memory a load frees stays with the allocator, so that repeated runs measure the
    // work and not the kernel handing out fresh pages; Python's best of three gets the
    // same allocator settings. The first load of each size is reported apart (cold_ms,
    // faults), against Python's first json.loads.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);

    std::vector<Dataset> datasets;
    for (int n : sizes)
        datasets.push_back(generated(storageRoot, n));
    if (!collectionFile.isEmpty())
        datasets.push_back(fromFile(work.path(), collectionFile));
    for (Dataset& d : datasets) {
        measurePython(d);
        registerDataset(d);
    }
    registerHostile(work.path());
    registerRewrite(work.path(), datasets);

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (Dataset& d : datasets)
        d.python->reset(); // while the application still exists
    return 0;
}
