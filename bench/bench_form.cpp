// The entry form over a large collection: 20 000 entries, 5 000 remembered artists, 2 000
// publishers, 250 countries and 5 000 people's names. Targets on the development machine:
// opening the form for an entry (construction, build, first validation with the pre-fill,
// and the first frame drawn; the 200 ms steps left out) under 100 ms, about six frames;
// one character typed into the artist box, the filtered list shown and drawn, within a
// frame (16 ms).
#include "AppStores.h"
#include "CollectionGenerator.h"

#include "kit/assets/Assets.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/TextInput.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "scripts/data/DataManager.h"
#include "themes/AppTheme.h"
#include "views/addEdit/AddEditKestoItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int ENTRIES = 20000;
constexpr int ARTISTS = 5000;
constexpr int PUBLISHERS = 2000;
constexpr int COUNTRIES = 250;
constexpr int PEOPLE = 5000;

using Entry = std::shared_ptr<tesmora::TesmoraItem>;

void fill(tesmora::FormRecords::List& list, const QString& pattern, int count)
{
    std::vector<QString> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        names.push_back(pattern.arg(i));
    list.set_array(std::move(names));
}

// The store filled once, and a shown window for the forms.
struct Bench {
    explicit Bench(const QString& storage)
    {
        tesmora::DataManager* store = tesmora::DataManager::getInstance();
        tesmora::FormRecords& records = store->formRecords();
        // Names as people have them: a number keeps them apart, a few letters make
        // the filter work through the list.
        fill(records.artists(), QStringLiteral("Artist %1 and the Band"), ARTISTS);
        fill(records.publishers(), QStringLiteral("Label %1 Records"), PUBLISHERS);
        fill(records.countries(), QStringLiteral("Country %1"), COUNTRIES);
        fill(records.fromPerson(), QStringLiteral("Person %1 Seller"), PEOPLE);
        entries = bench::CollectionGenerator().make(ENTRIES, storage);
        for (const Entry& entry : entries)
            store->addItem(entry, false);

        kit::WindowAttributes attributes;
        attributes.width = 1300;
        attributes.height = 900;
        window = std::make_unique<kit::Window>(attributes);
    }

    tesmora::AddEditKestoItem* open(const Entry& entry)
    {
        auto* form = new tesmora::AddEditKestoItem;
        form->set_editingItem(entry);
        form->setSize(1300, 900);
        window->stage()->addChild(form);
        window->stage()->validateNow();
        return form;
    }
    void close(tesmora::AddEditKestoItem* form)
    {
        window->stage()->removeChild(form);
        delete form;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What the next frame shows, drawn.
    void drawFrame() { benchmark::DoNotOptimize(window->grab()); }

    // The program's, made before the window and ended after it, as the entry does.
    tesmora::AppStores stores;
    std::vector<Entry> entries;
    std::unique_ptr<kit::Window> window;
};

Bench* shared = nullptr;

void BM_OpenForAnEntry(benchmark::State& state)
{
    std::size_t next = 0;
    for (auto _ : state) {
        const Entry& entry = shared->entries[next++ % shared->entries.size()];
        QElapsedTimer timer;
        timer.start();
        tesmora::AddEditKestoItem* form = shared->open(entry);
        shared->drawFrame();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        shared->close(form);
    }
}

// A key pressed in a line edit, as the keyboard gives it.
void press(QLineEdit* input, QChar character)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(input, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(input, &up);
}

// Each iteration types the next character of an artist's name (the first one opens the
// list, the others narrow it); after the whole name the box is emptied, untimed.
void BM_TypeIntoArtist(benchmark::State& state)
{
    tesmora::AddEditKestoItem* form = shared->open(nullptr);
    QLineEdit* input = form->ddlArtists()->textInput()->lineEdit();
    const QString name = QStringLiteral("artist 4217 and");
    int at = 0;
    for (auto _ : state) {
        if (at == name.size()) {
            input->clear();
            form->ddlArtists()->closeListView();
            shared->window->stage()->validateNow();
            at = 0;
        }
        QElapsedTimer timer;
        timer.start();
        press(input, name.at(at++));
        shared->window->stage()->validateNow();
        shared->drawFrame();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["open"] = form->ddlArtists()->isOpen() ? 1 : 0;
    shared->close(form);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir storage;
    qputenv("TESMORA_STORAGE_DIR", storage.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
    tesmora::AppTheme::initializeTheme();
    kit::Theme::setFallbackTheme(std::make_shared<kit::DefaultTheme>());
    Bench bench(storage.path());
    shared = &bench;
    benchmark::RegisterBenchmark("form/openForAnEntry", BM_OpenForAnEntry)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("form/typeIntoArtist", BM_TypeIntoArtist)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
