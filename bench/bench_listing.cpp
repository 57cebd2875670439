// The collection grid as the user sees it: ListingStock with its real cells in a 1536×928
// window over 20 000 entries whose thumbnails are a few hundred real 150×150 JPEG files.
// Figures: binding after a load with the first frame, one page of scrolling, sorting by
// "Title", the type "CD" and a title search (each with its validation), the cells alive
// against the rows shown, and the resident memory a scroll from top to bottom adds.
// Budgets on the development machine: 50 ms, 8 ms, 100 ms each; cells at most
// (visible rows + 2) × columns; at most 32 MB more after the whole scroll.
#include "CollectionGenerator.h"

#include "kit/assets/Assets.h"
#include "kit/controls/PopUpListView.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/events/EventDispatcher.h"
#include "kit/lists/GridView.h"
#include "platform/FileIO.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/SearchEvent.h"
#include "scripts/vos/FormItems.h"
#include "themes/AppTheme.h"
#include "views/listing/ListingStock.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Builds one complete collection grid on disk-backed data and times what a user does to it. The
// Bench fixture writes pictures and a collection file to a temporary folder, shows them in a
// hidden window and loads the collection; main() then publishes it through shared, and the
// benchmarks drive that same grid. A measurement changes the grid, calls validate() so the
// resulting layout happens at once, and reports that time by hand. Loading, undoing and settle()
// stay outside the clock, and since state carries over, benchmarks reset what they depend on.
constexpr int ENTRIES = 20000;
// Entries take pictures in turn, so entry 300 shows picture 0 again and each picture serves 66 or
// 67 entries.
constexpr int PICTURES = 300;

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages: 25600 pages of 4096 bytes give 100
    // MB. An unreadable file gives 0.
    return parts.size() > 1 ? parts[1].toDouble() * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
}

// Lets the picture loads and deferred deletions of the last step finish, outside any timing.
void settle()
{
    // Repeated because handling one event can queue another; five rounds of up to 20 ms bound the
    // wait.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() leaves deferred deletions pending when no event loop is running, so they
        // are sent explicitly. Otherwise objects released with deleteLater() would pile up and
        // spoil the memory figures.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct Bench {
    Bench()
    {
        storage = std::make_unique<QTemporaryDir>();
        const QString folder = storage->path();
        // Set before the store and the grid exist, so code that looks the variable up finds the
        // temporary folder.
        qputenv("TESMORA_STORAGE_DIR", folder.toUtf8());
        QDir().mkpath(folder + QStringLiteral("/#assets/thumb"));
        QStringList thumbs;
        for (int i = 0; i < PICTURES; ++i) {
            QImage picture(150, 150, QImage::Format_RGB32);
            // Multiplying before dividing spreads the hues over the circle: picture 100 gets 120
            // and picture 299 gets 358, still below the limit of 360.
            picture.fill(QColor::fromHsv(i * 360 / PICTURES, 160, 200));
            QPainter painter(&picture);
            painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(i));
            // Painting must be finished before the image is saved.
            painter.end();
            const QString path = folder + QStringLiteral("/#assets/thumb/bench-%1.jpg").arg(i);
            picture.save(path, "JPEG", 85);
            thumbs << path;
        }
        store = std::make_unique<tesmora::DataManager>(folder);
        bench::CollectionGenerator generator;
        auto entries = generator.make(ENTRIES, folder);
        for (int i = 0; i < ENTRIES; ++i) {
            entries[static_cast<std::size_t>(i)]->set_thumbImage(thumbs[i % PICTURES]);
            store->addItem(entries[static_cast<std::size_t>(i)], false);
        }
        // Puts the entries on disk, where load() can read them back.
        store->saveCollection();

        kit::WindowAttributes attributes;
        attributes.hidden = true;
        attributes.width = 1536;
        attributes.height = 928;
        window = std::make_unique<kit::Window>(attributes);
        grid = new tesmora::ListingStock(store.get());
        grid->setSize(1536, 928);
        window->stage()->addChild(grid);
        window->stage()->validateNow();
        // Must be registered before the first load(), which waits for this counter to move.
        listeners.add(tesmora::GlobalEventDispatcher::getInstance(), tesmora::DataManagerEvent::COLLECTION_LOADED,
                      [this](kit::Event&) { ++loads; });
        load(); // the grid's own timer would do the same 1000 ms after it initialised
        settle();
    }

    void load()
    {
        // Taken before the load starts, so an event sent from inside loadCollection() counts as
        // well as one that arrives later through the event loop.
        const int before = loads;
        store->loadCollection();
        while (loads == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void validate() { window->stage()->validateNow(); }

    // Members are destroyed in reverse order: the listener that captures this goes first, then the
    // window, then the store the grid was given, and the folder with the files last. Keep that
    // order when adding members.
    std::unique_ptr<QTemporaryDir> storage;
    std::unique_ptr<tesmora::DataManager> store;
    std::unique_ptr<kit::Window> window;
    tesmora::ListingStock* grid = nullptr;
    kit::ScopedListeners listeners;
    int loads = 0;
};

// Benchmark functions receive only their State, so they reach the fixture through this pointer. It
// refers to a local of main() and is valid while the benchmarks run.
Bench* shared = nullptr;

kit::GridView* grid()
{
    return shared->grid->dgListing();
}

void setCounters(benchmark::State& state)
{
    // Both ends are inclusive, hence the 1: rows 4 to 9 are 6 rows, and with 7 columns the budget
    // is (6 + 2) × 7 = 56 cells.
    const int visible = grid()->lastVisibleRow() - grid()->firstVisibleRow() + 1;
    const int columns = grid()->columns()->length();
    state.counters["liveCells"] = grid()->liveCellCount();
    state.counters["cellBudget"] = (visible + 2) * columns;
    state.counters["visibleRows"] = visible;
}

// Finds a label by selecting each item in turn, since the text is read from the selected one. A
// label in third place therefore selects items 0 and 1 on the way, inside the timing when a timed
// step calls this. Without a match the last item stays selected.
void choose(kit::PopUpListView* list, const QString& label)
{
    for (int i = 0; i < list->dataProvider()->length(); ++i) {
        list->set_selectedIndex(i);
        if (list->textOf(list->selectedItem()) == label)
            return;
    }
}

void BM_BindAfterLoad(benchmark::State& state)
{
    for (auto _ : state) {
        // Reading the file is left out of the figure; the clock covers only the validation that
        // follows the load.
        shared->load();
        QElapsedTimer timer;
        timer.start();
        shared->validate();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        settle();
    }
    setCounters(state);
}

void BM_ScrollOnePage(benchmark::State& state)
{
    // The library may call this function several times while it looks for an iteration count, so
    // each call starts from the top.
    grid()->set_scrollY(0);
    shared->validate();
    settle();
    for (auto _ : state) {
        // Going back to the top happens before the clock starts, so the jump is not counted as a
        // page.
        if (grid()->scrollY() >= grid()->maxScrollY()) {
            grid()->set_scrollY(0);
            shared->validate();
        }
        QElapsedTimer timer;
        timer.start();
        grid()->set_scrollY(grid()->scrollY() + grid()->viewportHeight());
        shared->validate();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        settle();
    }
    setCounters(state);
}

// Times step with its validation, then runs undo untimed so that the next iteration starts from
// the same state. Without the undo, a second sort or filter would ask for what is already in
// place.
template <typename Step, typename Undo>
void timed(benchmark::State& state, Step step, Undo undo)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        step();
        shared->validate();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        undo();
        shared->validate();
        settle();
    }
    setCounters(state);
}

void BM_SortByTitle(benchmark::State& state)
{
    timed(
        state, [] { choose(shared->grid->ddlSort(), QStringLiteral("Title")); },
        [] { choose(shared->grid->ddlSort(), QStringLiteral("Date addition")); });
}

void BM_TypeCD(benchmark::State& state)
{
    timed(
        state, [] { choose(shared->grid->ddlFilter(), QStringLiteral("CD")); },
        [] { choose(shared->grid->ddlFilter(), QStringLiteral("All")); });
}

void BM_TitleSearch(benchmark::State& state)
{
    timed(
        state,
        [] {
            // Built by hand and passed straight to the grid, so no dispatcher takes part in the
            // timing.
            tesmora::SearchEvent search(tesmora::SearchEvent::SEARCH_INITIATES, QStringLiteral("night"),
                                        QStringLiteral("In Collection"));
            shared->grid->searchTitle(search);
        },
        [] { shared->grid->searchFilter(std::nullopt); });
}

// Not timed: resident memory after the first page, and after scrolling through every row.
void BM_MemoryTopToBottom(benchmark::State& state)
{
    for (auto _ : state) {
        grid()->set_scrollY(0);
        shared->validate();
        settle();
        const double first = residentMegabytes();
        int maxLive = 0;
        int budget = 0;
        // The last step may reach past the end; the loop stops once the position is at or beyond
        // the maximum.
        while (grid()->scrollY() < grid()->maxScrollY()) {
            grid()->set_scrollY(grid()->scrollY() + grid()->viewportHeight());
            shared->validate();
            settle();
            const int visible = grid()->lastVisibleRow() - grid()->firstVisibleRow() + 1;
            // Keeps the peak over all pages, as a single page could miss a moment with more cells
            // alive.
            maxLive = std::max(maxLive, grid()->liveCellCount());
            budget = std::max(budget, (visible + 2) * grid()->columns()->length());
        }
        // Manual timing needs some value, so a fixed 1 ms is reported; the counters are the result
        // here.
        state.SetIterationTime(1e-3);
        state.counters["rssFirstPageMB"] = first;
        state.counters["rssAddedMB"] = residentMegabytes() - first;
        state.counters["maxLiveCells"] = maxLive;
        state.counters["cellBudget"] = budget;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this comes first. A
    // platform already chosen in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
    tesmora::AppTheme::initializeTheme();
    // Comes after the application, assets and theme, which are set up before any control is
    // created, and as a later local it is destroyed before the application.
    Bench bench;
    shared = &bench;
    for (const auto& [name, fn] : {std::pair{"listing/bindAfterLoad", &BM_BindAfterLoad},
                                   std::pair{"listing/scrollOnePage", &BM_ScrollOnePage},
                                   std::pair{"listing/sortByTitle", &BM_SortByTitle},
                                   std::pair{"listing/typeCD", &BM_TypeCD},
                                   std::pair{"listing/titleSearch", &BM_TitleSearch}}) {
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    // A single iteration, because a second scroll would take its starting figure from a process
    // that has already grown.
    benchmark::RegisterBenchmark("listing/memoryTopToBottom", &BM_MemoryTopToBottom)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
