// JSON reader and writer speed on a collection-shaped document: 20 000 entries of 61
// members each (about 33 MB), the size a large collection file reaches.
// Figures are bytes of JSON text per second. BM_PythonJsonLoads is the reference the
// collection loader is measured against (Python's json.loads on the same text).
#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QProcess>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>

#include <array>
#include <random>

using namespace platform;

namespace {

// Makes a fixed set of fake collection entries and times turning them into JSON text and back. The
// table kFields steers both halves of the data path: entries() fills one slot per field according
// to its Kind, and writeEntry() walks the same table to write those slots out. Function-local
// statics keep the results, entries() feeding document() and document() feeding
// documentWithRawControls(), so the benchmarks share their input instead of rebuilding it. They
// cover a streaming writer, a value tree in both directions, a pull reader and an outside parser
// for comparison.
constexpr int kEntries = 20'000;

// Decides both how entries() fills a field and how writeEntry() writes it, so a new kind needs a
// case in both switches. Without one in entries() it falls to the default and just gets a random
// integer.
enum class Kind { Text, Integer, Flag, Price, Date, Currency, Notes, Null };

// A row's index in kFields is also its slot in Entry's arrays. The table's size is spelled out as
// 61: an extra row would not compile, and a missing one would leave a last field whose name is
// null.
struct Field {
    const char* name;
    Kind kind;
};

// The members of a collection entry, in file order.
constexpr std::array<Field, 61> kFields = {{
    {"_id", Kind::Text}, {"_title", Kind::Text}, {"_artist", Kind::Text}, {"_catalogueNumber", Kind::Text},
    {"_yearOfRelease", Kind::Integer}, {"_country", Kind::Text}, {"_publisherLabel", Kind::Text},
    {"_type", Kind::Text}, {"_vinylSize", Kind::Text}, {"_vinylSpeed", Kind::Text}, {"_coverImage", Kind::Text},
    {"_thumbImage", Kind::Text}, {"_isGatefold", Kind::Flag}, {"_isSingle", Kind::Flag},
    {"_isPictureDisc", Kind::Flag}, {"_isReissue", Kind::Flag}, {"_isLimitedEdition", Kind::Flag},
    {"_isDeluxeEdition", Kind::Flag}, {"_isSelected", Kind::Flag}, {"_cdType", Kind::Text},
    {"_isCDDeluxeEdition", Kind::Flag}, {"_isCDLimitedEdition", Kind::Flag}, {"_isCDReissue", Kind::Flag},
    {"_isDiscogsImport", Kind::Flag}, {"_longDetails", Kind::Text}, {"_coverCondition", Kind::Integer},
    {"_mediaCondition", Kind::Integer}, {"_addedOnType", Kind::Text}, {"_addedOnDate", Kind::Date},
    {"_purchaseStoreType", Kind::Text}, {"_purchaseFrom", Kind::Text}, {"_purchasePrice", Kind::Price},
    {"_purchaseCurrency", Kind::Currency}, {"_purchaseNotes", Kind::Text}, {"_inheritionType", Kind::Null},
    {"_inheritatedFrom", Kind::Null}, {"_inheritionNotes", Kind::Null}, {"_promotionFromName", Kind::Null},
    {"_promotionAcquiredFrom", Kind::Null}, {"_promotionNotes", Kind::Null}, {"_giftRelationType", Kind::Null},
    {"_giftOccasionType", Kind::Null}, {"_giftedFrom", Kind::Null}, {"_giftingNotes", Kind::Null},
    {"_splSourceType", Kind::Null}, {"_splSourceNotes", Kind::Null}, {"_lostNatureType", Kind::Null},
    {"_lostWithName", Kind::Null}, {"_lostNotes", Kind::Null}, {"_isCleanupAvailable", Kind::Flag},
    {"_lastCleanedOn", Kind::Date}, {"_isNeedCleanupAlert", Kind::Flag}, {"_cleanupAlertDate", Kind::Null},
    {"_acquiredInWay", Kind::Text}, {"_numberOfDisc", Kind::Integer}, {"_channel", Kind::Text},
    {"_genre", Kind::Text}, {"_notes", Kind::Notes}, {"_personalNotes", Kind::Text},
    {"_personalNotesTrimmed", Kind::Text}, {"_rating", Kind::Integer},
}};

// One entry's values, held the way the program holds them (Qt text, numbers).
struct Entry {
    // Indexed like kFields, with a slot for each field whatever its kind; slots of fields that
    // hold no text stay null strings.
    std::array<QString, kFields.size()> texts;
    std::array<qint64, kFields.size()> integers{};
    // One value for the whole entry, which is enough because kFields has a single Price row; a
    // second such row would write the same number.
    double price = 0;
};

QString word(std::mt19937& rng, int minLength, int maxLength)
{
    // The space stands twice among the 39 characters, so it comes up twice as often as a letter.
    // The three accented letters put multi-byte UTF-8 sequences into the text, so readers and
    // writers do not see plain ASCII only.
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz éöü ABCDEFGH");
    const int length = std::uniform_int_distribution<int>(minLength, maxLength)(rng);
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i)
        s.append(letters[std::uniform_int_distribution<int>(0, int(letters.size()) - 1)(rng)]);
    return s;
}

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> all = [] {
        // The constant seed makes runs of the same build produce the same entries, which keeps
        // their figures comparable.
        std::mt19937 rng(42);
        std::vector<Entry> v(kEntries);
        for (Entry& e : v) {
            for (std::size_t f = 0; f < kFields.size(); ++f) {
                switch (kFields[f].kind) {
                case Kind::Text: e.texts[f] = word(rng, 3, 16); break;
                case Kind::Date: e.texts[f] = QStringLiteral("2021-07-15 13:45:10"); break;
                case Kind::Notes: e.texts[f] = word(rng, 10, 60); break;
                // Null and Currency fields draw a number too, although writeEntry() never reads
                // it. Skipping the draw would shift the random sequence and change the values that
                // follow.
                default: e.integers[f] = std::uniform_int_distribution<int>(0, 2000)(rng);
                }
            }
            // Whole cents divided by 100: a draw of 1234 gives 12.34, and the range is 0 to 100.
            e.price = std::uniform_int_distribution<int>(0, 10'000)(rng) / 100.0;
        }
        return v;
    }();
    return all;
}

void writeEntry(JsonWriter& w, const Entry& e)
{
    w.beginObject();
    for (std::size_t f = 0; f < kFields.size(); ++f) {
        w.key(kFields[f].name);
        switch (kFields[f].kind) {
        case Kind::Text:
        case Kind::Date: w.value(e.texts[f]); break;
        case Kind::Integer: w.value(e.integers[f]); break;
        // Even numbers become true, so a drawn 1998 writes true and 7 writes false, close to half
        // of each.
        case Kind::Flag: w.value(e.integers[f] % 2 == 0); break;
        case Kind::Price: w.value(e.price, 15); break;
        case Kind::Null: w.null(); break;
        case Kind::Currency:
            w.beginObject();
            // The comma operator runs its left side first, so the key is written before its value.
            w.key("value"), w.value("$");
            w.key("label"), w.value("USD");
            w.endObject();
            break;
        case Kind::Notes:
            w.beginArray();
            w.beginObject();
            w.key("value"), w.value("E2A1C2F0-0F7C-4D1B-9A8E-3B7F2C9D1E55");
            w.key("label"), w.value(e.texts[f]);
            w.endObject();
            w.endArray();
            break;
        }
    }
    w.endObject();
}

QByteArray collectionText()
{
    JsonWriter w;
    w.beginArray();
    for (const Entry& e : entries())
        writeEntry(w, e);
    w.endArray();
    return w.take();
}

const QByteArray& document()
{
    // Built on the first call and then shared, so a reference taken from here stays valid until
    // the program ends.
    static const QByteArray text = collectionText();
    return text;
}

// The same document as an older version wrote it: raw line breaks and tabs in strings.
const QByteArray& documentWithRawControls()
{
    static const QByteArray text = [] {
        // Shares its bytes with document() until replace() changes them; Qt then detaches this
        // copy and the original stays as it was.
        QByteArray t = document();
        // The replacement runs over the whole text, so keys change as well as values: "label"
        // becomes "la", a tab, "bel", and "_cdType" gets a line break after its "c". Each match
        // adds one byte, so this text is longer than document() and needs its own size in the
        // throughput figures.
        return t.replace("ab", "a\tb").replace("cd", "c\nd");
    }();
    return text;
}

void BM_WriteStreaming(benchmark::State& state)
{
    // Fetched before the loop so that generating the entries is not timed.
    const std::vector<Entry>& all = entries();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh writer per iteration, so the growth of its buffer from nothing is part of the
        // time.
        JsonWriter w;
        w.beginArray();
        for (const Entry& e : all)
            writeEntry(w, e);
        w.endArray();
        const QByteArray text = w.take();
        bytes = static_cast<std::size_t>(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_WriteStreaming)->Unit(benchmark::kMillisecond);

// The same with one writer kept across saves, as a store that saves often would.
void BM_WriteStreamingReused(benchmark::State& state)
{
    const std::vector<Entry>& all = entries();
    JsonWriter w;
    for (auto _ : state) {
        // Clearing at the start rather than the end leaves the last document in the writer, and
        // the size taken after the loop depends on that.
        w.clear();
        w.beginArray();
        for (const Entry& e : all)
            writeEntry(w, e);
        w.endArray();
        benchmark::DoNotOptimize(w.view().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.view().size()));
}
BENCHMARK(BM_WriteStreamingReused)->Unit(benchmark::kMillisecond);

void BM_WriteTree(benchmark::State& state)
{
    // Parsed outside the loop, so only the writing is timed.
    const JsonValue tree = parseJson(document());
    for (auto _ : state) {
        const QByteArray text = writeJson(tree);
        benchmark::DoNotOptimize(text.constData());
    }
    // Counted on the text the tree came from, not on what writeJson() returned, so the figure has
    // the same base as BM_ParseTree.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);

void BM_ParseTree(benchmark::State& state)
{
    for (auto _ : state) {
        // The tree dies at the end of each iteration, so freeing it is timed along with building
        // it.
        const JsonValue tree = parseJson(document());
        benchmark::DoNotOptimize(&tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);

void BM_ParseTreeWithRawControls(benchmark::State& state)
{
    const QByteArray& text = documentWithRawControls();
    for (auto _ : state) {
        const JsonValue tree = parseJson(text);
        benchmark::DoNotOptimize(&tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseTreeWithRawControls)->Unit(benchmark::kMillisecond);

void BM_PullSkip(benchmark::State& state)
{
    for (auto _ : state) {
        JsonReader reader(document());
        // The root array is one value, so this single call passes over the whole document without
        // handing out any member; it shows the cost of scanning alone.
        reader.skipValue();
        reader.finish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_PullSkip)->Unit(benchmark::kMillisecond);

// Visit every member once, turning texts into QStrings, as a loader would.
void BM_PullReadAll(benchmark::State& state)
{
    for (auto _ : state) {
        JsonReader r(document());
        qint64 sum = 0;
        r.beginArray();
        while (r.nextElement()) {
            r.beginObject();
            while (r.nextMember()) {
                // The type has to be looked at first because each read call fits one type. The
                // currency object and the notes array fall to the default and are skipped whole,
                // so their inner texts are not turned into QStrings.
                switch (r.peek()) {
                case JsonReader::Type::String: sum += r.readQString().size(); break;
                case JsonReader::Type::Number: sum += qint64(r.readDouble()); break;
                case JsonReader::Type::Bool: sum += r.readBool(); break;
                case JsonReader::Type::Null: r.readNull(); break;
                default: r.skipValue();
                }
            }
        }
        r.finish();
        // Adding every result to a sum and keeping that sum alive stops the compiler from dropping
        // the reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_PullReadAll)->Unit(benchmark::kMillisecond);

void BM_PullReadAllWithRawControls(benchmark::State& state)
{
    const QByteArray& text = documentWithRawControls();
    for (auto _ : state) {
        JsonReader r(text);
        // One skip over the root, with no member read on its own, so the figure belongs beside
        // BM_PullSkip rather than BM_PullReadAll.
        r.skipValue();
        r.finish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PullReadAllWithRawControls)->Unit(benchmark::kMillisecond);

// Python's json.loads on the same text, timed inside Python (start-up excluded).
void BM_PythonJsonLoads(benchmark::State& state)
{
    QTemporaryFile file;
    // The child process opens the file by name, so the bytes must have left Qt's buffer before it
    // starts. A short write counts as a failure too.
    if (!file.open() || file.write(document()) != document().size() || !file.flush()) {
        state.SkipWithError("cannot write the document");
        return;
    }
    // Reading and decoding come before the clock starts, and the script prints only the seconds
    // spent in json.loads.
    const QString script = QStringLiteral(
        "import json,sys,time\n"
        "t=open(sys.argv[1],'rb').read().decode('utf-8')\n"
        "s=time.perf_counter(); json.loads(t); print(time.perf_counter()-s)\n");
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, file.fileName()});
        if (!python.waitForFinished(60'000) || python.exitCode() != 0) {
            state.SkipWithError("python3 is not available");
            return;
        }
        // The printed seconds are the unit SetIterationTime expects, and they replace the measured
        // time because the benchmark is registered with UseManualTime.
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_PythonJsonLoads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

// No Qt application object or event loop exists in this program; the Python benchmark manages
// because waitForFinished() blocks on the process by itself.
BENCHMARK_MAIN();
