// A Discogs search of 25 results whose thumbnails 25 bordered thumbnails ask for (as the
// results grid's cells do), against the local stand-in with L ms added to every request.
// Prints the time from the search to the 25th thumbnail shown, in units of L, beside the
// floor the pacing sets (the search, 25 downloads, 24 pauses of 1000 ms: 26 + 24000 / L).
// Target: at most 1.01 x the floor. Then the same search again: no thumbnail request may
// reach the stand-in, and all 25 must show within L + 33 ms (two frames).
//
// Wall time on a busy machine is mostly waiting for a processor (every picture wakes a
// dozen threads in two processes), so the processor time of this process and of the
// stand-in during the first search is printed too: it is the cost that is ours.
//
//     bench_discogs [L]      (default 50)
#include "AppStores.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/theme/DefaultTheme.h"
#include "platform/HttpRequest.h"
#include "scripts/data/Constants.h"
#include "scripts/services/DiscogsSearchManager.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "support/FakeServer.h"
#include "ui/BorderedThumbnail.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace tesmora;

namespace {

constexpr int kCells = 25;
const QString TOKEN = QStringLiteral("TestTokenOfTheDiscogsStandInAbcdefghijKL");

struct Grid {
    std::vector<BorderedThumbnail*> cells;
    std::vector<DiscogsThumbnailLoader::Request> requests;
    int shown = 0;
    QEventLoop* loop = nullptr;
};

// Mean time between the arrivals of consecutive picture requests beyond L and the pause:
// the cost of one cycle (the reply's handling, the next connection) that is not waiting.
double cycleOverheadMs(const testing_support::FakeServer& server, int latency)
{
    std::vector<double> arrivals;
    for (const auto& r : server.requests())
        if (r.path.startsWith(QLatin1String("/discogs/picture/")))
            arrivals.push_back(r.time * 1000);
    if (arrivals.size() < 2)
        return 0;
    return (arrivals.back() - arrivals.front()) / double(arrivals.size() - 1) - 1000 - latency;
}

int pictureRequests(const testing_support::FakeServer& server)
{
    int n = 0;
    for (const auto& r : server.requests())
        n += r.path.startsWith(QLatin1String("/discogs/picture/")) ? 1 : 0;
    return n;
}

// Processor seconds of this process's direct children (the stand-in), from /proc.
double childrenCpu()
{
    QFile list(QStringLiteral("/proc/self/task/%1/children").arg(::getpid()));
    if (!list.open(QIODevice::ReadOnly))
        return 0;
    double total = 0;
    for (const QByteArray& pid : list.readAll().split(' ')) {
        if (pid.trimmed().isEmpty())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
    }
    return total;
}

// One search, timed from the call to the last thumbnail shown; -1 when it did not finish.
double runSearch(DiscogsSearchManager& manager, Grid& grid)
{
    grid.shown = 0;
    for (BorderedThumbnail* cell : grid.cells)
        cell->cancelLoad();
    QEventLoop loop;
    grid.loop = &loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    guard.start(120000);
    QElapsedTimer clock;
    clock.start();
    manager.search(QStringLiteral("twentyfive"));
    const int failed = loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    grid.loop = nullptr;
    return failed ? -1 : ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int latency = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 50;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir scratch;
    qputenv("TESMORA_STORAGE_DIR", (scratch.path() + "/storage").toUtf8());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toUtf8());
    qputenv("TEMP", (scratch.path() + "/temp").toUtf8());
    QApplication app(argc, argv);
    kit::DefaultTheme::install();
    // The search reads the remote switch from the program's stores.
    AppStores stores(scratch.path() + "/storage");

    testing_support::FakeServer server({"https"}, {"discogs"});
    if (!server.isRunning()) {
        std::fprintf(stderr, "stand-in did not start: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.trustTestCa();
    qputenv("TESMORA_DISCOGS_SEARCH_URL", server.url("/database/search", "https").toUtf8());
    qputenv("TESMORA_DISCOGS_TOKEN", TOKEN.toUtf8());
    // As after a remote switch answer: the search starts no switch fetch, which would go
    // to the maker's site.
    Constants::IS_END_CHECKD = true;
    QDir().mkpath(DiscogsThumbnailLoader::getCachePath("x").section('/', 0, -2));
    platform::HttpRequest(server.url(QStringLiteral("/discogs/latency?ms=%1").arg(latency), "https")).send();

    kit::WindowAttributes attributes;
    attributes.hidden = true;
    attributes.width = 800;
    attributes.height = 600;
    kit::Window window(attributes);
    Grid grid;
    for (int i = 0; i < kCells; ++i) {
        auto* cell = new BorderedThumbnail;
        cell->setSize(60, 60);
        cell->setPosition(10 + (i % 10) * 70, 10 + (i / 10) * 70);
        cell->addEventListener(kit::Event::COMPLETE, [&grid](kit::Event&) {
            if (++grid.shown == kCells && grid.loop)
                grid.loop->exit(0);
        });
        window.stage()->addChild(cell);
        grid.cells.push_back(cell);
    }

    // What the results grid does with new results: drop the old queue, then each cell asks.
    DiscogsSearchManager manager;
    manager.addEventListener(DiscogsSearchManager::EVENT_SEARCH_UPDATED, [&](kit::Event&) {
        DiscogsThumbnailLoader::clearQueue();
        grid.requests.clear();
        const auto& results = *manager.results();
        for (int i = 0; i < kCells && i < results.length(); ++i) {
            BorderedThumbnail* cell = grid.cells[static_cast<size_t>(i)];
            cell->showLoading();
            grid.requests.push_back(DiscogsThumbnailLoader::requestThumbnail(
                results.get(i)->thumb(), [cell](const QString& path) { cell->loadThumbnail(path); },
                [cell] { cell->showError(); }));
        }
    });

    const double floor = 26 + 24 * 1000.0 / latency;
    const std::clock_t ownBefore = std::clock();
    const double standInBefore = childrenCpu();
    const double first = runSearch(manager, grid);
    const double ownCpu = double(std::clock() - ownBefore) / CLOCKS_PER_SEC;
    const double standInCpu = childrenCpu() - standInBefore;
    const int firstRequests = pictureRequests(server);
    const double cycle = cycleOverheadMs(server, latency);
    const double second = runSearch(manager, grid);
    const int secondRequests = pictureRequests(server) - firstRequests;

    std::printf("L = %d ms\n", latency);
    if (first < 0 || second < 0) {
        std::printf("a search did not show all %d thumbnails\n", kCells);
        return 1;
    }
    std::printf("first search:  %.1f ms = %.2f L; floor %.2f L; ratio %.4f (target <= 1.01); "
                "own time %.2f ms per picture; %d picture requests\n",
                first, first / latency, floor, first / latency / floor, (first - floor * latency) / kCells,
                firstRequests);
    std::printf("between two downloads, beyond L and the pause: %.2f ms\n", cycle);
    std::printf("processor time per picture in the first search: ours %.2f ms, the stand-in's %.2f ms\n",
                ownCpu * 1000 / kCells, standInCpu * 1000 / kCells);
    std::printf("second search: %.1f ms (target <= %d ms); %d picture requests (target 0)\n", second,
                latency + 33, secondRequests);
    return 0;
}
