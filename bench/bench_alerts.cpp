// The cleaning reminders over a collection of 20 000 generated entries, with 10, 200 and
// 1 000 reminders due (and as many not due yet): counting them, resolving them to their
// entries, the card from showAlerts to its first validated frame, the details panel to its
// first validated frame, and writing the alerts file. Target on the development machine:
// each of the first four under one frame (16 ms) with 200 reminders due.
#include "CollectionGenerator.h"

#include "kit/assets/Assets.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/lists/GridView.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "platform/DateText.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/AlertItem.h"
#include "themes/AppTheme.h"
#include "views/core/alerts/NotificationCleaningAlertView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

// storeWith spreads its ids by this number, so it must match the size of the collection.
constexpr int ENTRIES = 20000;

// One fixture serves all the benchmarks, so the window and the entries are built once. Member
// order matters: folder comes first because collection is constructed from its path, and stores
// comes after collection because the stores point to it and must be destroyed earlier.
struct Bench {
    Bench() : collection(folder.path())
    {
        kit::WindowAttributes attributes;
        attributes.hidden = true;
        attributes.width = 1300;
        attributes.height = 900;
        window = std::make_unique<kit::Window>(attributes);
        auto* root = new kit::LayoutGroup();
        root->setSize(1300, 900);
        root->set_layout(std::make_shared<kit::AnchorLayout>());
        area = new kit::LayoutGroup();
        area->set_layoutData(std::make_shared<kit::AnchorLayoutData>(std::nullopt, -10.0, 30.0));
        root->addChild(area);
        window->stage()->addChild(root);
        // Makes area the container for notifications; closeCards later empties that same group.
        tesmora::NotificationManager::getInstance()->set_rootContainer(area);

        // Pictures on disk only: the rows never reach the network.
        QStringList pictures;
        for (int i = 0; i < 20; ++i) {
            QImage image(150, 150, QImage::Format_RGB32);
            // Hues run from 0 to 342 in steps of 18, below the limit of 359 that fromHsv accepts.
            image.fill(QColor::fromHsv(i * 18, 160, 200));
            pictures << folder.filePath(QStringLiteral("thumb-%1.jpg").arg(i));
            image.save(pictures.back(), "JPEG", 85);
        }
        auto entries = bench::CollectionGenerator().make(ENTRIES, folder.path());
        // Replaces the generated paths, which name files that were not written. Entry 45, for
        // example, gets thumb-5.jpg.
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i]->set_thumbImage(pictures[int(i % 20)]);
        collection.getCollection()->set_array(std::move(entries));
    }

    // A store with `due` reminders due and as many not due, their ids spread over the
    // collection and written in another letter case half of the time.
    tesmora::AlertManager& storeWith(int due)
    {
        // Creates an empty slot on the first call for this due; later calls return the store kept
        // there, with its records already saved.
        auto& slot = stores[due];
        if (slot)
            return *slot;
        QTemporaryDir* dir = new QTemporaryDir();
        // Keeps the folder alive: QTemporaryDir deletes it from disk when destroyed. Each store
        // has its own, so their files do not mix.
        dirs.emplace_back(dir);
        slot = std::make_unique<tesmora::AlertManager>(&collection, dir->path());
        slot->setCardMaker([](tesmora::AlertManager& own) { return new tesmora::NotificationCleaningAlertView(&own); });
        slot->loadAlerts();
        const auto& entries = collection.getCollection()->array();
        std::vector<platform::JsonValue> records;
        for (int i = 0; i < 2 * due; ++i) {
            // Multiplying before dividing spaces the ids evenly: with 200 due there are 400
            // records, 50 entries apart, and record 3 takes entry 150. The due ones come first, so
            // they fall in the first half of the collection. 2 * due must not exceed ENTRIES, or
            // records would share an entry.
            QString id = entries[std::size_t(i) * ENTRIES / std::size_t(2 * due)]->id();
            if (i % 2)
                id = id.toLower();
            // The past date makes the first half due; the one in 2099 keeps the rest waiting. The
            // two also differ in form, with and without a time.
            const QString date = i < due ? QStringLiteral("2024-02-03 04:05:06") : QStringLiteral("2099-01-01");
            records.push_back({{"id", id.toStdString()}, {"date", date.toStdString()}});
        }
        slot->saveAlerts(records);
        return *slot;
    }

    // Asks the first child to close until area is empty, so it relies on the close event taking
    // the card out. Posted deletions are then carried out at once, since no event loop runs
    // between iterations to do it.
    void closeCards()
    {
        while (area->numChildren() > 0)
            area->getChildAt(0)->dispatchEvent(tesmora::NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir folder;
    tesmora::DataManager collection;
    std::unique_ptr<kit::Window> window;
    kit::LayoutGroup* area = nullptr;
    std::map<int, std::unique_ptr<tesmora::AlertManager>> stores;
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
};

// The benchmark functions receive only a State, so they reach the fixture through this pointer.
// main sets it before running them.
Bench* shared = nullptr;

// The store is prepared before the loop, and only the call between start and SetIterationTime
// counts. The time is given in seconds, hence the division by 1e9.
void BM_GetAlertCount(benchmark::State& state)
{
    tesmora::AlertManager& store = shared->storeWith(int(state.range(0)));
    int count = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        count = store.getAlertCount();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["due"] = count;
}

void BM_GetAlertsToShow(benchmark::State& state)
{
    tesmora::AlertManager& store = shared->storeWith(int(state.range(0)));
    int resolved = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto due = store.getAlertsToShow();
        // Taken before the items are walked, so checking them costs nothing in the result.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // Starts again in each iteration, so the counter shows one pass and not a sum over all of
        // them.
        resolved = 0;
        for (const auto& item : *due)
            resolved += item->kestoItem() ? 1 : 0;
    }
    state.counters["resolved"] = resolved;
}

void BM_CardFirstFrame(benchmark::State& state)
{
    tesmora::AlertManager& store = shared->storeWith(int(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        store.showAlerts();
        // Forces the layout now instead of waiting for a frame, so its cost falls within the
        // measured time.
        shared->window->stage()->validateNow();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // Runs after the time is recorded, and leaves area empty for the next iteration.
        shared->closeCards();
    }
}

// Shows the card and validates it before the clock starts, so that the figure covers opening the
// details and not creating the card.
void BM_DetailsFirstFrame(benchmark::State& state)
{
    tesmora::AlertManager& store = shared->storeWith(int(state.range(0)));
    int cells = 0;
    for (auto _ : state) {
        auto* card = new tesmora::NotificationCleaningAlertView(&store);
        tesmora::NotificationManager::getInstance()->showNotification(tesmora::NotificationEvent(
            tesmora::NotificationEvent::NOTIFICATION, tesmora::NotificationType::WORKING, QString(), card));
        shared->window->stage()->validateNow();
        // Set before the clock starts but validated only after it, so laying out the new height is
        // part of the measured frame.
        card->set_height(tesmora::NotificationCleaningAlertView::GROWN_HEIGHT);
        QElapsedTimer timer;
        timer.start();
        card->getDetailsView();
        shared->window->stage()->validateNow();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // Read while the card still exists; closeCards follows.
        cells = card->grid()->liveCellCount();
        shared->closeCards();
    }
    state.counters["liveCells"] = cells;
}

// The store was given twice the argument in records, due and not due: 400 for 200.
void BM_WriteFile(benchmark::State& state)
{
    tesmora::AlertManager& store = shared->storeWith(int(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        store.writeToFile();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["records"] = double(store.getAllAlerts().size());
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value set
    // by the caller is kept; an empty one counts as unset.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir storage;
    qputenv("TESMORA_STORAGE_DIR", storage.path().toUtf8());
    QApplication app(argc, argv);
    kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
    tesmora::AppTheme::initializeTheme();
    kit::Theme::setFallbackTheme(std::make_shared<kit::DefaultTheme>());
    // Built after the application and themes it needs, and, as a later local, destroyed before the
    // application.
    Bench fixture;
    shared = &fixture;
    for (const auto& [name, fn] : {std::pair{"alerts/getAlertCount", &BM_GetAlertCount},
                                   std::pair{"alerts/getAlertsToShow", &BM_GetAlertsToShow},
                                   std::pair{"alerts/cardFirstFrame", &BM_CardFirstFrame},
                                   std::pair{"alerts/detailsFirstFrame", &BM_DetailsFirstFrame},
                                   std::pair{"alerts/writeFile", &BM_WriteFile}}) {
        // Only registers: the functions run in RunSpecifiedBenchmarks, once shared is set.
        // UseManualTime makes the times they pass to SetIterationTime the ones reported, and each
        // Arg becomes state.range(0).
        benchmark::RegisterBenchmark(name, fn)
            ->Arg(10)
            ->Arg(200)
            ->Arg(1000)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
