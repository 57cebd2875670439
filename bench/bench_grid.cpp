// A grid of 100 000 generated records with five text columns: what setting the data,
// scrolling a page, filtering and sorting cost, and how many cells exist. Targets on the
// development machine: data and first validation under 16 ms, a page under 8 ms, filter and
// sort under 100 ms, cells for the visible rows only.
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/data/ArrayCollection.h"
#include "kit/lists/GridView.h"
#include "kit/theme/DefaultTheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The year stays a number here; its column turns it into text. Records are handled through
// RecordPtr, so the grid's text functions and the compare and filter functions read them without
// copying the strings.
struct Record {
    QString title;
    QString artist;
    QString label;
    QString country;
    int year = 0;
};
using RecordPtr = std::shared_ptr<Record>;
using Records = kit::ArrayCollection<RecordPtr>;

constexpr int ROWS = 100000;

// The same seed gives the same records on every run, so figures from different runs can be
// compared. Titles draw from 1 000 000 numbers for 100 000 rows, so some repeat and the sort meets
// equal titles.
std::shared_ptr<Records> makeRecords(quint32 seed)
{
    QRandomGenerator random(seed);
    const QString countries[] = {"US", "UK", "Germany", "Japan", "France", "Italy"};
    std::vector<RecordPtr> items;
    items.reserve(ROWS);
    for (int i = 0; i < ROWS; ++i) {
        // A braced list is evaluated left to right, which fixes the order of the random draws; as
        // plain function arguments they could be drawn in another order. Years run from 1950 to
        // 2024, since bounded(75) gives 0 to 74.
        items.push_back(std::make_shared<Record>(Record{
            QStringLiteral("Title %1 of the Blue Series").arg(random.bounded(1000000)),
            QStringLiteral("Artist %1").arg(random.bounded(5000)), QStringLiteral("Label %1").arg(random.bounded(800)),
            countries[random.bounded(6)], 1950 + random.bounded(75)}));
    }
    return std::make_shared<Records>(std::move(items));
}

// Wraps a function from a record to its text as a grid column. Without a width the column gets
// nullopt, as Title does; the other four ask for 200 + 200 + 120 + 80 = 600 of the grid's 1500.
template <typename F>
kit::GridViewColumnPtr column(const QString& header, F text, std::optional<double> width = std::nullopt)
{
    return std::make_shared<kit::GridViewColumn>(header, kit::typedItemToText<RecordPtr>(std::move(text)), width);
}

// One grid on a hidden window, shared by every benchmark.
struct Bench {
    Bench()
    {
        kit::WindowAttributes attributes;
        attributes.hidden = true;
        attributes.width = 1500;
        attributes.height = 900;
        window = std::make_unique<kit::Window>(attributes);
        grid = new kit::GridView;
        grid->setSize(1500, 900);
        grid->set_columns(std::make_shared<kit::GridViewColumns>(std::vector<kit::GridViewColumnPtr>{
            column("Title", [](const RecordPtr& r) { return r->title; }),
            column("Artist", [](const RecordPtr& r) { return r->artist; }, 200),
            column("Label", [](const RecordPtr& r) { return r->label; }, 200),
            column("Country", [](const RecordPtr& r) { return r->country; }, 120),
            column("Year", [](const RecordPtr& r) { return QString::number(r->year); }, 80)}));
        window->stage()->addChild(grid);
        records[0] = makeRecords(1);
        records[1] = makeRecords(2);
    }

    std::unique_ptr<kit::Window> window;
    kit::GridView* grid = nullptr;
    std::shared_ptr<Records> records[2];
};

// Set in main before the benchmarks run, since the benchmark functions receive nothing but their
// State. It doesn't own the Bench, which lives on main's stack.
Bench* bench = nullptr;

// Cells in existence against the rows on screen: the cells must follow the rows only.
void setCounters(benchmark::State& state)
{
    state.counters["liveCells"] = bench->grid->liveCellCount();
    // Both ends count, hence the + 1: rows 0 to 29 are 30 rows. The callers validate the grid
    // first, so the numbers belong to the last layout.
    state.counters["visibleRows"] = bench->grid->lastVisibleRow() - bench->grid->firstVisibleRow() + 1;
}

// Times filling an empty grid. Each round first empties it with the clock stopped, so taking down
// the previous rows isn't charged to the new data.
void BM_SetDataAndValidate(benchmark::State& state)
{
    int which = 0;
    for (auto _ : state) {
        bench->grid->set_dataProvider(nullptr);
        bench->grid->validateNow();
        // The discarded cells go as the event loop would let them go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Runs 1, 0, 1, ..., so each round brings a different collection from the round before.
        which = 1 - which;
        QElapsedTimer timer;
        timer.start();
        bench->grid->set_dataProvider(bench->records[which]);
        bench->grid->validateNow();
        // The benchmark takes seconds: 8 000 000 ns become 0.008, shown as 8 ms. Under
        // UseManualTime only this value counts, not the untimed work of the loop.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    setCounters(state);
}

void BM_ScrollOnePage(benchmark::State& state)
{
    // Google Benchmark may call the function several times while it settles the number of
    // iterations, so each call starts again from the top of the same data.
    bench->grid->set_dataProvider(bench->records[0]);
    bench->grid->set_scrollY(0);
    bench->grid->validateNow();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The position carries over between rounds, so each one asks for the page after the last.
        bench->grid->set_scrollY(bench->grid->scrollY() + bench->grid->viewportHeight());
        bench->grid->validateNow();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    setCounters(state);
}

void BM_Filter(benchmark::State& state)
{
    auto& records = bench->records[0];
    bench->grid->set_dataProvider(records);
    bench->grid->validateNow();
    int digit = 0;
    for (auto _ : state) {
        // The digits go round from 0 to 9, so consecutive rounds ask for different rows. Title
        // 123456 passes for 4 but not for 7. The text is made before the clock starts and captured
        // by value.
        const QString wanted = QString::number(digit++ % 10);
        QElapsedTimer timer;
        timer.start();
        records->set_filterFunction([wanted](const RecordPtr& r) { return r->title.contains(wanted); });
        bench->grid->validateNow();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    setCounters(state);
    // The collection is shared with the other benchmarks, and a filter left on it would shrink the
    // list that the sort works on. The counters are read before this, while the last filter still
    // applies.
    records->set_filterFunction({});
}

void BM_Sort(benchmark::State& state)
{
    auto& records = bench->records[0];
    bench->grid->set_dataProvider(records);
    bench->grid->validateNow();
    bool ascending = true;
    for (auto _ : state) {
        // Flipped before use, so the first round sorts descending and no two rounds in a row ask
        // for the same order.
        ascending = !ascending;
        QElapsedTimer timer;
        timer.start();
        records->set_sortCompareFunction([ascending](const RecordPtr& a, const RecordPtr& b) {
            // Titles compare as text, so "Title 10" comes before "Title 9". Negating the result
            // reverses the order and leaves equal titles at 0 both ways.
            const int c = a->title.compare(b->title);
            return ascending ? c : -c;
        });
        bench->grid->validateNow();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    setCounters(state);
    records->set_sortCompareFunction({});
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin when constructed, so this has to come first. A
    // platform already chosen in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    kit::DefaultTheme::install();
    // Declared after the application so that it is destroyed before it: Qt's widgets must not
    // outlive their QApplication.
    Bench shared;
    bench = &shared;
    for (const auto& [name, fn] : {std::pair{"grid/setDataAndValidate", &BM_SetDataAndValidate},
                                   std::pair{"grid/scrollOnePage", &BM_ScrollOnePage},
                                   std::pair{"grid/filter", &BM_Filter}, std::pair{"grid/sort", &BM_Sort}}) {
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
