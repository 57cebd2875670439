// Filter and sort of the collection a 100 000-row grid binds to; the target is well
// under 100 ms per refresh.
#include "kit/data/ArrayCollection.h"

#include <QRandomGenerator>
#include <QString>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Holds just the members that the filters and comparisons below read.
struct Entry {
    QString title;
    QString type;
    int year = 0;
};
using EntryPtr = std::shared_ptr<Entry>;

// The fixed seed gives the benchmarks the same rows in each run. They call this before their timed
// loop, so building the rows is not measured.
kit::ArrayCollection<EntryPtr> makeCollection(int n)
{
    QRandomGenerator random(42);
    std::vector<EntryPtr> items;
    items.reserve(n);
    const QString types[] = {"Vinyl", "CD", "Cassette"};
    for (int i = 0; i < n; ++i) {
        // bounded leaves out its upper limit: numbers run from 0 to 999999 and years from 1950 to
        // 2024.
        items.push_back(std::make_shared<Entry>(Entry{QStringLiteral("Title %1 Blue").arg(random.bounded(1000000)),
                                                      types[random.bounded(3)], 1950 + random.bounded(75)}));
    }
    return kit::ArrayCollection<EntryPtr>(std::move(items));
}

// Compares as text, so "Title 10 Blue" sorts before "Title 9 Blue".
int compareTitles(const EntryPtr& a, const EntryPtr& b)
{
    return a->title.compare(b->title);
}

void BM_FilterBySearchAndType(benchmark::State& state)
{
    auto c = makeCollection(static_cast<int>(state.range(0)));
    const QString search = QStringLiteral("12");
    // The type test comes first and spares two thirds of the rows the text search. About 4.9% of
    // the numbers contain "12", so some 1 600 of 100 000 rows pass.
    c.set_filterFunction([&](const EntryPtr& e) { return e->type == QLatin1String("Vinyl") && e->title.contains(search, Qt::CaseInsensitive); });
    for (auto _ : state) {
        c.refresh();
        benchmark::DoNotOptimize(c.length());
    }
}
BENCHMARK(BM_FilterBySearchAndType)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortByTitle(benchmark::State& state)
{
    auto c = makeCollection(static_cast<int>(state.range(0)));
    c.set_sortCompareFunction(&compareTitles);
    for (auto _ : state) {
        c.refresh();
        benchmark::DoNotOptimize(c.length());
    }
}
BENCHMARK(BM_SortByTitle)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortByYearWithFilter(benchmark::State& state)
{
    auto c = makeCollection(static_cast<int>(state.range(0)));
    // Subtraction cannot overflow here: the years differ by 74 at most.
    c.set_sortCompareFunction([](const EntryPtr& a, const EntryPtr& b) { return a->year - b->year; });
    c.set_filterFunction([](const EntryPtr& e) { return e->type != QLatin1String("CD"); });
    for (auto _ : state) {
        c.refresh();
        benchmark::DoNotOptimize(c.length());
    }
}
BENCHMARK(BM_SortByYearWithFilter)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GetEveryRow(benchmark::State& state)
{
    auto c = makeCollection(static_cast<int>(state.range(0)));
    c.set_sortCompareFunction(&compareTitles);
    // Whatever work the first read sets off is done here, ahead of the timed loop.
    c.length();
    for (auto _ : state) {
        qint64 sum = 0;
        for (int i = 0; i < c.length(); ++i)
            sum += c.get(i)->year;
        // Using the sum keeps the compiler from dropping the reads.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GetEveryRow)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
