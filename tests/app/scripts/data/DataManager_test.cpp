// The collection store: loading, adding, editing, removing and saving, the events on
// the bus, and above all that no fault loses or corrupts the user's collection file.
#include "SampleEntries.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "support/TestSupport.h"

#include "platform/Background.h"
#include "platform/FileIO.h"
#include "platform/Json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tesmora;
using testing_support::waitUntil;

namespace {

// One event as the recorder keeps it. An index of -1 comes from the store itself and means the
// save concerned no entry that is held; -2 is the recorder's own mark for an event that was not a
// DataManagerEvent, so the two can't be confused.
struct Heard {
    QString type;
    std::shared_ptr<TesmoraItem> value;
    int index;
};

// Everything the store says on the bus.
class BusRecorder {
public:
    // One handler serves all three event types and appends to a single list, so heard also keeps
    // the order between types. The handler captures this, so a recorder has to stay at one address
    // for as long as it is subscribed.
    BusRecorder()
    {
        for (const QString& type : {DataManagerEvent::ITEM_SAVED, DataManagerEvent::COLLECTION_LOADED,
                                    DataManagerEvent::PATHS_NORMALIZED}) {
            _listeners.add(GlobalEventDispatcher::getInstance(), type, [this](kit::Event& e) {
                // The cast can yield null, for which the entry is still recorded, with no value
                // and index -2, so that counts by type stay right.
                const auto* event = e.as<DataManagerEvent>();
                heard.push_back({e.type(), event ? event->value() : nullptr, event ? event->index() : -2});
            });
        }
    }

    int count(const QString& type) const
    {
        return static_cast<int>(std::count_if(heard.begin(), heard.end(), [&](const Heard& h) { return h.type == type; }));
    }

    std::vector<Heard> heard;

private:
    // Declared after heard, so it is destroyed first, while the vector its handlers write to still
    // exists.
    kit::ScopedListeners _listeners;
};

// Artist and label are derived from the identifier, so a test can tell which entry a name in the
// store's lists came from: entry("ID-1") brings "Artist of ID-1". The default title is the same
// for all, and tests that pit two entries with one identifier against each other pass another
// title to tell them apart.
std::shared_ptr<TesmoraItem> entry(const QString& id, const QString& title = QStringLiteral("Title"))
{
    auto e = std::make_shared<TesmoraItem>();
    e->set_id(id);
    e->set_title(title);
    e->set_artist(QStringLiteral("Artist of ") + id);
    e->set_publisherLabel(QStringLiteral("Label of ") + id);
    return e;
}

// Uses the real writer, so loads are tested on the format that saves produce. Some tests cut and
// splice the result, which relies on it opening with one "[" and closing with one "]".
QByteArray fileOf(const std::vector<std::shared_ptr<TesmoraItem>>& entries)
{
    return CollectionWriter::write(entries);
}

// Reads the file afresh through the reader and not through the store, so it shows what is on disk,
// in file order, whatever the store has in memory.
QStringList idsIn(const QString& path)
{
    QStringList ids;
    for (const auto& e : CollectionReader::readFile(path).entries)
        ids.append(e->id());
    return ids;
}

// The pattern is appended to the file's own name: for saves.json, ".skipped-*" looks for
// "saves.json.skipped-*". The result holds bare names, so callers put the folder in front before
// they open one. Folders are listed too, because what is set aside may be a folder that stood in
// the file's place.
QStringList filesBeside(const QString& path, const QString& pattern)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath()).entryList({info.fileName() + pattern}, QDir::Files | QDir::Dirs | QDir::Hidden);
}

// Each test gets a new fixture and so its own folder, store and recorder. Nothing is loaded in
// SetUp: a test chooses when the first load happens, since several of them are about what the
// store does before it.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testing_support::makeTempDir(QStringLiteral("store"));
        store = std::make_unique<DataManager>(folder);
        // Asked of the store and not composed here, so the tests write to the place that the store
        // reads. A test that swaps the store has to set it again.
        path = store->collectionFilePath();
    }

    // Replaces the file behind the store's back. What the store holds in memory is unaffected
    // until it loads again, which is how the tests imitate a restore.
    void writeCollection(const QByteArray& bytes) { platform::writeFileAtomic(path, bytes); }

    // Starts a load and waits for its event. The recorder never forgets, so the target is one more
    // than the count before; a test can thus load many times. False means that the wait ran out.
    bool load()
    {
        const int before = bus.count(DataManagerEvent::COLLECTION_LOADED);
        store->loadCollection();
        return waitUntil([&] { return bus.count(DataManagerEvent::COLLECTION_LOADED) == before + 1; });
    }

    // The identifiers in memory, in collection order; the counterpart of idsIn, which looks at the
    // file. Comparing the two shows whether a change was saved.
    QStringList heldIds() const { return store->itemIDs(); }

    // The store's two picture folders, and a picture file written at a path (its folder
    // made when missing), which it returns.
    QString covers() const { return folder + QStringLiteral("/#assets/covers/"); }
    QString thumbs() const { return folder + QStringLiteral("/#assets/thumb/"); }
    // The content is no real image and needn't be: the tests look only at whether the file exists.
    static QString picture(const QString& file)
    {
        platform::writeFileAtomic(file, "picture");
        return file;
    }

    // Comes before the store, so it is constructed earlier and destroyed later, and hears whatever
    // the store sends in its lifetime.
    BusRecorder bus;
    QString folder;
    std::unique_ptr<DataManager> store;
    QString path;
};

} // namespace

TEST_F(DataManagerTest, EmptyFormsLoadAsAnEmptyCollectionOnce)
{
    const struct {
        std::optional<QByteArray> bytes;
        const char* why;
    } cases[] = {
        {std::nullopt, "no file"},
        {QByteArray(), "zero bytes"},
        {QByteArray(" \n\t\r\n "), "white space only"},
        {QByteArray("[]"), "an empty array"},
    };
    for (const auto& c : cases) {
        // A fresh folder and store for each case, so no file or entry from the case before can
        // make this one pass. The recorder is shared, which is why the counts below are relative.
        store = std::make_unique<DataManager>(testing_support::makeTempDir(QStringLiteral("empty")));
        path = store->collectionFilePath();
        if (c.bytes)
            writeCollection(*c.bytes);
        // Taken again here, although load() keeps its own count, because load() returns at the
        // first event; a second one could still arrive during the wait for background work, and
        // this number exposes it.
        const int before = bus.count(DataManagerEvent::COLLECTION_LOADED);
        ASSERT_TRUE(load()) << c.why;
        ASSERT_TRUE(testing_support::waitForBackgroundWork()) << c.why << ": whatever else the load sends is sent";
        EXPECT_EQ(bus.count(DataManagerEvent::COLLECTION_LOADED), before + 1) << c.why;
        EXPECT_EQ(store->getCollection()->length(), 0) << c.why;
        EXPECT_EQ(QFileInfo::exists(path), c.bytes.has_value()) << c.why << ": nothing is written or moved";
        // The pattern covers both kinds of kept file, ".unreadable-*" and ".skipped-*": an empty
        // form is neither damage nor loss, so no copy is due.
        EXPECT_TRUE(filesBeside(path, QStringLiteral(".*-*")).isEmpty()) << c.why;
    }
}

TEST_F(DataManagerTest, LoadsEntriesInFileOrderAndTheirNames)
{
    auto a = entry(QStringLiteral("A"));
    a->setProperty(u"_country", QStringLiteral("Loadland"));
    a->set_acquiredInWay(QStringLiteral("Gifted"));
    a->setProperty(u"_giftedFrom", QStringLiteral("Loaded Giver"));
    auto b = entry(QStringLiteral("B"));
    b->setProperty(u"_country", QStringLiteral("Loadland 2"));
    // Splices two written files around a null. "[{A}]" loses its first and last character and
    // becomes "{A}"; "[{B}]" loses its first and becomes "{B}]"; joined they give
    // "[{A},null,{B}]". The null must neither become an entry nor stop the load.
    writeCollection("[" + fileOf({a}).mid(1).chopped(1) + ",null," + fileOf({b}).mid(1));

    ASSERT_TRUE(load());
    EXPECT_EQ(heldIds(), (QStringList{"A", "B"}));
    const auto& countries = store->countries().array();
    // Searched for instead of expected at a fixed index, so the check holds whatever other names
    // the list contains.
    const auto at = std::find(countries.begin(), countries.end(), QStringLiteral("Loadland"));
    ASSERT_NE(at, countries.end());
    // Needed before the next line dereferences at + 1, which would be the end iterator if
    // "Loadland" came last.
    ASSERT_NE(at + 1, countries.end());
    EXPECT_EQ(*(at + 1), "Loadland 2") << "names are taken in file order";
    EXPECT_TRUE(store->fromPerson().contains(QStringLiteral("Loaded Giver")));
}

TEST_F(DataManagerTest, ATextReadOnceForSeveralNamesReachesEachOfTheirLists)
{
    // The reader keeps one copy of a text that repeats, whatever member it is in.
    auto a = entry(QStringLiteral("A"));
    // "Samename" appears three times in the file, in three different members: once as a country
    // and twice as a person. If a text already met were taken as a name already listed, one of the
    // lists would miss it.
    a->setProperty(u"_country", QStringLiteral("Samename"));
    a->set_acquiredInWay(QStringLiteral("Gifted"));
    a->setProperty(u"_giftedFrom", QStringLiteral("Samename"));
    auto b = entry(QStringLiteral("B"));
    b->setProperty(u"_country", QStringLiteral(" \t"));
    b->set_acquiredInWay(QStringLiteral("Inherited"));
    // A second route into the same list of persons: A's giver and B's testator are the same text,
    // which must be listed once.
    b->setProperty(u"_inheritatedFrom", QStringLiteral("Samename"));
    writeCollection(fileOf({a, b}));

    ASSERT_TRUE(load());
    const auto count = [](const auto& list, const QString& text) { return std::count(list.begin(), list.end(), text); };
    EXPECT_EQ(count(store->countries().array(), QStringLiteral("Samename")), 1);
    EXPECT_EQ(count(store->fromPerson().array(), QStringLiteral("Samename")), 1);
    EXPECT_EQ(count(store->countries().array(), QStringLiteral(" \t")), 0) << "a blank name is no name";
}

TEST_F(DataManagerTest, NamesReachTheListsOnlyWhenTheLoadIsHandedOver)
{
    auto a = entry(QStringLiteral("A"));
    a->setProperty(u"_country", QStringLiteral("Handoverland"));
    writeCollection(fileOf({a}));
    // The load has two halves: a worker reads the file, then the main thread takes the result
    // over. The wait that follows must not let the main thread process events, or the handover
    // would happen early and the two negative checks would fail.
    store->loadCollection();
    // The worker is done, but the main thread has not taken over.
    ASSERT_TRUE(testing_support::spinUntil([] { return platform::runningBackgroundJobs() == 0; }));
    // The lists belong to the main thread's side of the load. A finished worker alone must leave
    // both them and the collection as they were.
    EXPECT_FALSE(store->countries().contains(QStringLiteral("Handoverland")));
    EXPECT_EQ(store->getCollection()->length(), 0);
    // This wait lets the main thread take the result over, so names and entries become visible
    // together with the event.
    ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::COLLECTION_LOADED) == 1; }));
    EXPECT_TRUE(store->countries().contains(QStringLiteral("Handoverland")));
}

// With nothing to hold, the save writes zero bytes and not "[]". The load accepts both forms, so
// the result can be read back.
TEST_F(DataManagerTest, AnEmptyCollectionSavesAsAnEmptyFile)
{
    ASSERT_TRUE(load());
    store->saveCollection();
    EXPECT_EQ(platform::readFile(path), QByteArray());
    ASSERT_EQ(bus.count(DataManagerEvent::ITEM_SAVED), 1);
    // A plain save concerns no particular entry, so its event carries a null value and -1.
    // Listeners have to cope with both.
    EXPECT_EQ(bus.heard.back().value, nullptr);
    EXPECT_EQ(bus.heard.back().index, -1);
}

// One continuous story in which each step builds on the state left by the one before, so the order
// of the blocks matters. It covers the return values, the place of each entry, what reaches the
// file and what is announced.
TEST_F(DataManagerTest, AddingEditingAndRemovingByIdentifier)
{
    ASSERT_TRUE(load());
    auto first = entry(QStringLiteral("ID-1"));
    EXPECT_TRUE(store->addItem(first));
    EXPECT_EQ(idsIn(path), QStringList{"ID-1"});
    ASSERT_EQ(bus.count(DataManagerEvent::ITEM_SAVED), 1);
    EXPECT_EQ(bus.heard.back().value, first);
    EXPECT_EQ(bus.heard.back().index, 0);
    EXPECT_TRUE(store->artists().contains(QStringLiteral("Artist of ID-1")));
    EXPECT_TRUE(store->publishers().contains(QStringLiteral("Label of ID-1")));

    // Bytes are compared and not identifiers, so even a rewrite that changed only a title would
    // show.
    const QByteArray afterFirst = platform::readFile(path);
    // Refused because of its identifier alone, although the title differs: false is returned,
    // nothing is written and no event is sent. Changing a held entry is the job of editItem.
    EXPECT_FALSE(store->addItem(entry(QStringLiteral("ID-1"), QStringLiteral("Another"))));
    EXPECT_EQ(platform::readFile(path), afterFirst) << "a known identifier changes nothing";
    EXPECT_EQ(heldIds(), QStringList{"ID-1"});
    EXPECT_EQ(bus.count(DataManagerEvent::ITEM_SAVED), 1);

    auto second = entry(QStringLiteral("ID-2"));
    // The second argument turns saving off. Memory and file now differ on purpose: ID-2 is held
    // but not yet on disk.
    EXPECT_TRUE(store->addItem(second, false));
    EXPECT_EQ(platform::readFile(path), afterFirst) << "adding without saving writes nothing";
    EXPECT_EQ(bus.count(DataManagerEvent::ITEM_SAVED), 1);
    // New entries go to the front, so the latest comes first and ID-1 moves from index 0 to 1.
    EXPECT_EQ(heldIds(), (QStringList{"ID-2", "ID-1"}));

    // The held object itself is changed, so the collection sees the new title at once; what
    // editItem adds is the write and the event. That write covers the whole collection, so it also
    // brings ID-2 to disk.
    first->set_title(QStringLiteral("Edited"));
    EXPECT_TRUE(store->editItem(first));
    EXPECT_EQ(bus.heard.back().index, 1) << "an edited entry keeps its place";
    EXPECT_EQ(store->getCollection()->get(1), first);
    EXPECT_EQ(CollectionReader::readFile(path).entries.at(1)->title(), "Edited");

    const QByteArray beforeStranger = platform::readFile(path);
    // An identifier the store doesn't hold can't be edited: false comes back, and the entry isn't
    // added instead.
    EXPECT_FALSE(store->editItem(entry(QStringLiteral("ID-9"))));
    EXPECT_EQ(platform::readFile(path), beforeStranger);

    store->removeItem(entry(QStringLiteral("ID-1"))); // same identifier, another object
    EXPECT_EQ(heldIds(), (QStringList{"ID-2", "ID-1"})) << "removal is by identity";
    // Removing one entry leaves the write to the caller, unlike removeItems, which saves by
    // itself. Until a later save the file still has ID-1.
    store->removeItem(first);
    EXPECT_EQ(heldIds(), QStringList{"ID-2"});
    EXPECT_EQ(platform::readFile(path), beforeStranger) << "removing does not save";
    EXPECT_TRUE(store->artists().contains(QStringLiteral("Artist of ID-1"))) << "lists keep their names";

    // Holds only if removal also forgets the identifier. If it stayed known, this add would be
    // refused as a duplicate, as the second ID-1 was above.
    EXPECT_TRUE(store->addItem(entry(QStringLiteral("ID-1")))) << "a removed identifier can come back";
}

TEST_F(DataManagerTest, FindsAnEntryIgnoringLetterCase)
{
    ASSERT_TRUE(load());
    auto e = entry(QStringLiteral("ab12-CD"));
    store->addItem(e, false);
    // The stored "ab12-CD" and the query "AB12-cd" differ in the case of every letter, so neither
    // a plain comparison nor one that folds a single side by luck would match.
    EXPECT_EQ(store->getKestoItemsAgainstID(QStringLiteral("AB12-cd")), e);
    // An identifier that isn't held gives null, so callers must check before they use the result.
    EXPECT_EQ(store->getKestoItemsAgainstID(QStringLiteral("nothing")), nullptr);
}

TEST_F(DataManagerTest, IdentifiersFollowEveryLoad)
{
    writeCollection(fileOf({entry(QStringLiteral("A")), entry(QStringLiteral("B"))}));
    ASSERT_TRUE(load());
    // A load replaces what is held and doesn't append to it; otherwise the list would read A, B,
    // A, B.
    ASSERT_TRUE(load());
    EXPECT_EQ(heldIds(), (QStringList{"A", "B"})) << "a second load does not double them";

    writeCollection(fileOf({entry(QStringLiteral("B"))})); // as a restore would leave it
    ASSERT_TRUE(load());
    EXPECT_EQ(heldIds(), QStringList{"B"});
    // The record of known identifiers has to be rebuilt on each load. Left over from the first
    // file, it would still contain A and this add would be refused.
    EXPECT_TRUE(store->addItem(entry(QStringLiteral("A")), false)) << "gone after the restore, so it may come back";
}

TEST_F(DataManagerTest, BadJsonIsKeptAsideNeverOverwritten)
{
    // Cut off in the middle of a value, as a truncated file would be. No element is complete, so
    // nothing can be salvaged.
    const QByteArray broken("[{\"_id\":\"precious\",\"_title\":");
    writeCollection(broken);
    ASSERT_TRUE(load()) << "the screens still hear that loading ended";
    EXPECT_EQ(store->getCollection()->length(), 0);
    // The damaged file is moved away, not copied. With its name free, the next save makes a new
    // file instead of replacing the user's only data.
    EXPECT_FALSE(QFileInfo::exists(path));
    const QStringList aside = filesBeside(path, QStringLiteral(".unreadable-*"));
    ASSERT_EQ(aside.size(), 1);
    const QString asidePath = QFileInfo(path).absolutePath() + QLatin1Char('/') + aside.first();
    EXPECT_EQ(platform::readFile(asidePath), broken);

    // This is the dangerous moment: the store is empty in memory and now saves. The checks after
    // it show that the new file and the kept one exist side by side.
    EXPECT_TRUE(store->addItem(entry(QStringLiteral("new"))));
    EXPECT_EQ(idsIn(path), QStringList{"new"});
    EXPECT_EQ(platform::readFile(asidePath), broken) << "the kept file is never touched again";
}

TEST_F(DataManagerTest, AFileThatCannotBeReadIsKeptAside)
{
    // What is set aside here is therefore a folder. Unless it were moved away, the add further
    // down could not put a file in its place.
    QDir().mkpath(path); // a folder where the file should be: reading fails
    ASSERT_TRUE(load());
    EXPECT_EQ(filesBeside(path, QStringLiteral(".unreadable-*")).size(), 1);
    EXPECT_TRUE(store->addItem(entry(QStringLiteral("new"))));
    EXPECT_EQ(idsIn(path), QStringList{"new"});
}

TEST_F(DataManagerTest, UnreadableElementsAreSkippedAndTheFileCopied)
{
    const QByteArray good = fileOf({entry(QStringLiteral("good"))});
    // Drops the closing "]" of a good one-entry file and adds a second element whose date is the
    // word "soon", which the reader can't take. The JSON as a whole is well formed, so only that
    // element is lost.
    const QByteArray bytes = good.chopped(1) + ",{\"_id\":\"bad\",\"_isCleanupAvailable\":true,\"_lastCleanedOn\":\"soon\"}]";
    writeCollection(bytes);
    ASSERT_TRUE(load());
    EXPECT_EQ(heldIds(), QStringList{"good"});
    // Here the file is copied and stays where it is, unlike a wholly unreadable one, which is
    // moved. The copy matters because the next save writes only the entries that were read, and
    // the bad element would then exist nowhere else.
    const QStringList copies = filesBeside(path, QStringLiteral(".skipped-*"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(platform::readFile(QFileInfo(path).absolutePath() + QLatin1Char('/') + copies.first()), bytes);
    EXPECT_EQ(platform::readFile(path), bytes) << "loading alone writes nothing";
}

TEST_F(DataManagerTest, AnAddBeforeTheLoadCompletesLosesNothing)
{
    writeCollection(fileOf({entry(QStringLiteral("old-1")), entry(QStringLiteral("old-2"))}));
    // Returns before the entries are in. The test doesn't let the main thread process events until
    // the wait below, so both adds surely come before the handover.
    store->loadCollection();
    auto added = entry(QStringLiteral("new"));
    // Has the identifier of an entry in the file, which the store can't know yet, so addItem
    // accepts it; the clash is settled when the load comes in. Its title differs from the stored
    // "Title" to show which one was kept.
    auto duplicate = entry(QStringLiteral("old-2"), QStringLiteral("imported again"));
    EXPECT_TRUE(store->addItem(added)); // the load has not been handed over yet
    EXPECT_TRUE(store->addItem(duplicate));
    EXPECT_EQ(bus.count(DataManagerEvent::ITEM_SAVED), 0) << "nothing is written before the load is in";
    // Each add that waited gets its own event, in the order of the adds, so callers hear about
    // both even though one of them ends up not being held.
    ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::ITEM_SAVED) == 2; }));
    // The waiting entry goes to the front, just as it would after a load, and old-2 appears once.
    EXPECT_EQ(idsIn(path), (QStringList{"new", "old-1", "old-2"}));
    EXPECT_EQ(store->getKestoItemsAgainstID(QStringLiteral("old-2"))->title(), "Title") << "the stored entry wins";
    EXPECT_EQ(bus.heard.back().value, duplicate);
    // The value names the entry that was handed in, while -1 says that this object has no place in
    // the collection, since the stored one was preferred.
    EXPECT_EQ(bus.heard.back().index, -1);
}

TEST_F(DataManagerTest, ASaveBeforeAnyLoadLoadsFirst)
{
    writeCollection(fileOf({entry(QStringLiteral("old"))}));
    // No load was asked for. Writing at once would replace the file by one that holds only "new",
    // so the store first loads by itself and then saves the merged result.
    EXPECT_TRUE(store->addItem(entry(QStringLiteral("new"))));
    ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::ITEM_SAVED) == 1; }));
    // The load that the save caused is announced like any other, and happens once.
    EXPECT_EQ(bus.count(DataManagerEvent::COLLECTION_LOADED), 1);
    EXPECT_EQ(idsIn(path), (QStringList{"new", "old"}));
    EXPECT_EQ(bus.heard.back().index, 0);
}

TEST_F(DataManagerTest, AFailedWriteReachesTheCallerWithoutAnEvent)
{
    // Makes the folder of the collection file impossible to create. The load still succeeds, as
    // for a missing file, so only the save is put to the test.
    platform::writeFileAtomic(folder + QStringLiteral("/#data"), "a file where the folder should be");
    ASSERT_TRUE(load());
    // Added without saving, so that saveCollection below is the first attempt to write.
    store->addItem(entry(QStringLiteral("x")), false);
    const int saved = bus.count(DataManagerEvent::ITEM_SAVED);
    // With the load already in, the save runs during the call, so the failure can be thrown at the
    // caller. A save that waits for a load has no caller left and is announced by an event
    // instead.
    EXPECT_THROW(store->saveCollection(), platform::IoError);
    EXPECT_EQ(bus.count(DataManagerEvent::ITEM_SAVED), saved);
}

// The file's place is taken by a folder that is not empty: no write can land there,
// whoever runs the test (root included).
static void blockCollectionWrites(const QString& path)
{
    // The file's content is lost here. A test that needs it afterwards must read the bytes first
    // and write them back once the place is free again.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/blocked")));
}

static void unblockCollectionWrites(const QString& path)
{
    // Leaves nothing at the path: neither the folder nor the file that stood there before.
    ASSERT_TRUE(QDir(path).removeRecursively());
}

TEST_F(DataManagerTest, AnAddThatCannotBeWrittenLeavesTheCollectionAsTheFileHoldsIt)
{
    writeCollection(fileOf({entry(QStringLiteral("old"))}));
    ASSERT_TRUE(load());
    // Kept because blocking deletes the file; written back below, so that the second attempt
    // starts from the same disk state as the first.
    const QByteArray before = platform::readFile(path);
    blockCollectionWrites(path);
    auto added = entry(QStringLiteral("new"));
    EXPECT_THROW(store->addItem(added), DataManager::SaveError);
    // If the entry stayed in memory, the user would see something that the file lacks, and some
    // later save would write it although the add was reported as failed.
    EXPECT_EQ(heldIds(), QStringList{"old"}) << "the entry is taken out again";
    EXPECT_EQ(bus.count(DataManagerEvent::ITEM_SAVED), 0);
    unblockCollectionWrites(path);
    platform::writeFileAtomic(path, before);

    // Nothing of the refused entry lingers: it can be added, and the file gets it.
    EXPECT_TRUE(store->addItem(added));
    EXPECT_EQ(idsIn(path), (QStringList{"new", "old"}));
}

TEST_F(DataManagerTest, ADeleteThatCannotBeWrittenPutsTheEntriesBackWithTheirPictures)
{
    ASSERT_TRUE(load());
    std::vector<std::shared_ptr<TesmoraItem>> entries;
    // Each add goes to the front, so adding D, C, B, A gives the collection A, B, C, D. The vector
    // keeps the order of adding: entries[0] is D at index 3, and entries[2] is B at index 1.
    for (const char* id : {"D", "C", "B", "A"}) {
        auto e = entry(QString::fromLatin1(id));
        e->set_coverImage(picture(covers() + e->id() + QStringLiteral(".jpg")));
        ASSERT_TRUE(store->addItem(e, false));
        entries.push_back(e);
    }
    // A single write after the four silent adds, so the file names all four covers before anything
    // is removed.
    store->saveCollection();
    const QByteArray before = platform::readFile(path);
    blockCollectionWrites(path);
    // Ticked out of order, as the grid may hand them over.
    EXPECT_THROW(store->removeItems({entries[0], entries[2]}), DataManager::SaveError);
    // D and B were handed over in the reverse of their order in the collection. Putting them back
    // must go by their former indexes, 3 and 1, and not by the order of the request, or the
    // sequence would change.
    EXPECT_EQ(heldIds(), (QStringList{"A", "B", "C", "D"})) << "back where they were";
    for (const auto& e : entries)
        EXPECT_TRUE(QFileInfo::exists(e->coverImage())) << "the file still names " << e->id().toStdString();
    unblockCollectionWrites(path);
    platform::writeFileAtomic(path, before);

    // The same request, now with a file that can be written: removeItems saves by itself, and only
    // after that write may the covers of D and B go.
    store->removeItems({entries[0], entries[2]});
    EXPECT_EQ(heldIds(), (QStringList{"A", "C"}));
    EXPECT_EQ(idsIn(path), (QStringList{"A", "C"}));
    EXPECT_FALSE(QFileInfo::exists(entries[0]->coverImage())) << "gone once the file no longer names it";
    // entries[1] is C, which was not removed; its cover must survive the clearing up after its
    // neighbours.
    EXPECT_TRUE(QFileInfo::exists(entries[1]->coverImage()));
}

// A restore holds saves while it replaces the file: entries removed meanwhile are still
// named by the file until the held save is written, so their pictures wait for it. An
// entry that the restored file brings back keeps its cover.
TEST_F(DataManagerTest, PicturesOfEntriesRemovedWhileSavesAreHeldWaitForTheHeldSave)
{
    // Writes the cover file as well as naming it, so its later presence or absence says what the
    // store did.
    auto withCover = [&](const QString& id) {
        auto e = entry(id);
        e->set_coverImage(picture(covers() + id + QStringLiteral(".jpg")));
        return e;
    };
    const auto comesBack = withCover(QStringLiteral("comes-back"));
    const auto goes = withCover(QStringLiteral("goes"));
    writeCollection(fileOf({comesBack, goes}));
    ASSERT_TRUE(load());

    store->holdSaves(); // a restore begins
    // The objects are looked up because loading made new ones. Removal goes by identity, so
    // handing over comesBack and goes themselves would remove nothing.
    store->removeItems({store->getKestoItemsAgainstID(QStringLiteral("comes-back")),
                        store->getKestoItemsAgainstID(QStringLiteral("goes"))});
    EXPECT_EQ(bus.count(DataManagerEvent::ITEM_SAVED), 0) << "the save waits for the restore";
    EXPECT_TRUE(QFileInfo::exists(comesBack->coverImage())) << "the file still names it";
    EXPECT_TRUE(QFileInfo::exists(goes->coverImage())) << "the file still names it";

    writeCollection(fileOf({comesBack})); // what the restore put in place
    // The rewrite of the paths is the last step of a restore, and the held save goes through after
    // it. The save first takes in the file now on disk, so the removals made on the old collection
    // don't apply to the restored one.
    store->normalizeAssetPaths();
    ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::ITEM_SAVED) == 1; }));
    EXPECT_EQ(idsIn(path), QStringList{"comes-back"});
    EXPECT_TRUE(QFileInfo::exists(comesBack->coverImage())) << "the restored entry keeps its cover";
    // Both covers were waiting to be deleted. What decides is whether the file just written names
    // them: it names comes-back and no longer names goes.
    EXPECT_FALSE(QFileInfo::exists(goes->coverImage())) << "gone once a written file no longer names it";
}

// The form hands over the pictures an edit replaced. They go with the first save that
// is written and names them no more; a failed save, or another entry naming one, keeps it.
TEST_F(DataManagerTest, ReplacedPicturesGoOnceNoWrittenFileNamesThem)
{
    ASSERT_TRUE(load());
    const QString oldCover = picture(covers() + QStringLiteral("old.jpg"));
    const QString oldThumb = picture(thumbs() + QStringLiteral("old.jpg"));
    // Named by the entry "other" as its thumbnail, and later handed over as if the edit had
    // replaced it too. It stands for a picture that two entries have in common.
    const QString shared = picture(thumbs() + QStringLiteral("shared.jpg"));
    auto edited = entry(QStringLiteral("edited"));
    edited->set_coverImage(oldCover);
    edited->set_thumbImage(oldThumb);
    auto other = entry(QStringLiteral("other"));
    other->set_thumbImage(shared);
    ASSERT_TRUE(store->addItem(other));
    ASSERT_TRUE(store->addItem(edited));

    // Changes the held entry in memory only. The file still names the old pictures, so at this
    // point they can't go yet.
    edited->set_coverImage(picture(covers() + QStringLiteral("new.jpg")));
    edited->set_thumbImage(picture(thumbs() + QStringLiteral("new.jpg")));
    // Only hands the paths over; nothing is deleted during the call. The first argument is the
    // cover and the second the thumbnail.
    store->releasePictures(oldCover, oldThumb);
    // An empty path means that there is no picture of that kind to hand over.
    store->releasePictures(QString(), shared);
    blockCollectionWrites(path);
    EXPECT_THROW(store->editItem(edited), DataManager::SaveError);
    EXPECT_TRUE(QFileInfo::exists(oldCover)) << "the file on disk still names it";
    EXPECT_TRUE(QFileInfo::exists(oldThumb));
    unblockCollectionWrites(path);

    // The pictures handed over outlived the failed save and are dealt with by this one, with no
    // second call to releasePictures.
    EXPECT_TRUE(store->editItem(edited));
    EXPECT_FALSE(QFileInfo::exists(oldCover)) << "the written file no longer names it";
    EXPECT_FALSE(QFileInfo::exists(oldThumb));
    EXPECT_TRUE(QFileInfo::exists(shared)) << "another entry still names it";
    EXPECT_TRUE(QFileInfo::exists(edited->coverImage()));
    EXPECT_TRUE(QFileInfo::exists(edited->thumbImage()));

    // "other" was the last entry to name the shared picture. Its removal puts the picture up for
    // deletion again, so having been spared once doesn't keep it for good.
    store->removeItems({other});
    EXPECT_FALSE(QFileInfo::exists(shared)) << "its own entry's removal still takes it";
}

TEST_F(DataManagerTest, ASaveThatWaitedForALoadAndFailedIsAnnounced)
{
    // A file where the data folder should be: the load finds no collection, and no write
    // can make the folder.
    platform::writeFileAtomic(folder + QStringLiteral("/#data"), "a file where the folder should be");
    // Declared before the listener whose handler fills it, so the listener is destroyed first and
    // can't write to a vector that is gone.
    std::vector<QString> failures;
    kit::ScopedListeners listener;
    listener.add(GlobalEventDispatcher::getInstance(), DataManager::SAVE_FAILED, [&](kit::Event& e) {
        const auto* text = e.as<kit::TextEvent>();
        failures.push_back(text ? text->text() : QStringLiteral("<no text>"));
    });
    store->loadCollection();
    // True means accepted, not written. The failure comes after this call has returned, so an
    // exception can't reach the caller and SAVE_FAILED is the only way to tell.
    EXPECT_TRUE(store->addItem(entry(QStringLiteral("new")))) << "the save waits for the load";
    // Ends on either outcome, so a save that wrongly succeeded fails at the next check and not by
    // running out of time.
    ASSERT_TRUE(waitUntil([&] { return !failures.empty() || bus.count(DataManagerEvent::ITEM_SAVED) > 0; }));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(bus.count(DataManagerEvent::ITEM_SAVED), 0);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("The collection could not be saved: "))) << failures[0].toStdString();
    EXPECT_FALSE(failures[0].contains(path)) << "a sentence, not the raw error";
}

TEST_F(DataManagerTest, AnUnreadableFileIsAnnouncedWithWhereItWasKept)
{
    writeCollection("[{\"_id\":\"precious\",\"_title\":");
    std::vector<QString> said;
    kit::ScopedListeners listener;
    listener.add(GlobalEventDispatcher::getInstance(), DataManager::COLLECTION_UNREADABLE, [&](kit::Event& e) {
        const auto* text = e.as<kit::TextEvent>();
        said.push_back(text ? text->text() : QStringLiteral("<no text>"));
        // Checked inside the handler because the order is the point: afterwards both events are in
        // and their sequence could no longer be seen.
        EXPECT_EQ(bus.count(DataManagerEvent::COLLECTION_LOADED), 0) << "said before the grid fills";
    });
    ASSERT_TRUE(load());
    ASSERT_EQ(said.size(), 1u);
    const QStringList aside = filesBeside(path, QStringLiteral(".unreadable-*"));
    ASSERT_EQ(aside.size(), 1);
    // The text is built from the name found on disk, so the message has to name the file that
    // really exists, and the folder it lies in.
    EXPECT_EQ(said[0], QStringLiteral("Your collection file could not be read. It was kept as %1 in %2. "
                                      "The collection starts empty.")
                           .arg(aside[0], QFileInfo(path).absolutePath()));

    // The same store and listener go on. The first load moved the bad file away, so these writes
    // start with the name free; the earlier kept file stays where it is and causes no new message.
    said.clear();
    writeCollection(fileOf({entry(QStringLiteral("fine"))}));
    ASSERT_TRUE(load());
    writeCollection(QByteArray());
    ASSERT_TRUE(load());
    EXPECT_TRUE(said.empty()) << "a good or an empty file says nothing";
}

TEST_F(DataManagerTest, EntriesLeftOutAreAnnouncedWithHowManyAndWhereTheFileWasKept)
{
    // Each case holds exactly one readable entry, "fine". The first loses one element and needs
    // the singular; the second loses three of different kinds, a wrong type, a bare number and a
    // bad date; the third loses three for lack of a usable identifier. The fourth shows that the
    // count goes on beyond small numbers.
    const struct {
        QByteArray file;
        const char* sentence;
    } cases[] = {
        {R"([{"_id":"fine"},{"_id":"bad","_addedOnDate":"soon"}])",
         "1 entry of your collection could not be read and was left out. The file as it was, with it, is kept as "
         "%1 in %2."},
        {R"([{"_id":"bad","_rating":true},{"_id":"fine"},7,{"_id":"worse","_addedOnDate":"soon"}])",
         "3 entries of your collection could not be read and were left out. The file as it was, with them, is kept "
         "as %1 in %2."},
        {R"([{},{"_id":"fine"},{"_id":""},{"_title":"no id"}])",
         "3 entries of your collection could not be read and were left out. The file as it was, with them, is kept "
         "as %1 in %2."},
        {"[{\"_id\":\"fine\"}" + QByteArray(",{}").repeated(150) + "]",
         "150 entries of your collection could not be read and were left out. The file as it was, with them, is "
         "kept as %1 in %2."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // The cases share one folder, so the copy kept for the case before is removed; otherwise
        // the check for exactly one copy would fail from the second case on.
        for (const QString& copy : filesBeside(path, QStringLiteral(".skipped-*")))
            QFile::remove(QFileInfo(path).absolutePath() + QLatin1Char('/') + copy);
        std::vector<QString> said;
        // Lives for one round of the loop, so each case hears its own message only.
        kit::ScopedListeners listener;
        listener.add(GlobalEventDispatcher::getInstance(), DataManager::ENTRIES_SKIPPED, [&](kit::Event& e) {
            const auto* text = e.as<kit::TextEvent>();
            said.push_back(text ? text->text() : QStringLiteral("<no text>"));
            // At the time of the message the collection is already filled, so a listener may look
            // at what was kept.
            EXPECT_EQ(store->getCollection()->length(), 1) << "the entries read are in";
        });
        writeCollection(c.file);
        ASSERT_TRUE(load());
        const QStringList copy = filesBeside(path, QStringLiteral(".skipped-*"));
        ASSERT_EQ(copy.size(), 1);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], QString::fromLatin1(c.sentence).arg(copy[0], QFileInfo(path).absolutePath()));
    }
}

// Each start with the same file must not add another full copy of it (of a large
// collection, each copy is as large); a file that changed is kept again.
TEST_F(DataManagerTest, TheFileAsItWasIsKeptOncePerDistinctFile)
{
    // Both files lose the same entry for the same kind of reason and differ only in the unreadable
    // text. The number of entries left out can't tell them apart; their content has to.
    const QByteArray first = R"([{"_id":"fine"},{"_id":"bad","_addedOnDate":"soon"}])";
    const QByteArray second = R"([{"_id":"fine"},{"_id":"bad","_addedOnDate":"later"}])";
    std::vector<QString> said;
    kit::ScopedListeners listener;
    listener.add(GlobalEventDispatcher::getInstance(), DataManager::ENTRIES_SKIPPED, [&](kit::Event& e) {
        const auto* text = e.as<kit::TextEvent>();
        said.push_back(text ? text->text() : QStringLiteral("<no text>"));
    });
    writeCollection(first);
    // Loading alone writes nothing back, so all three loads find the same bytes, as three starts
    // of the program would.
    for (int start = 0; start < 3; ++start)
        ASSERT_TRUE(load());
    QStringList copies = filesBeside(path, QStringLiteral(".skipped-*"));
    ASSERT_EQ(copies.size(), 1);
    const QString folderOfFile = QFileInfo(path).absolutePath() + QLatin1Char('/');
    EXPECT_EQ(platform::readFile(folderOfFile + copies[0]), first);
    // The user is told at each load even though no new copy is made: keeping the file and
    // announcing the loss are separate.
    ASSERT_EQ(said.size(), 3u);
    EXPECT_TRUE(said[2].contains(copies[0])) << "each time the one copy is named";

    writeCollection(second); // same size, other bytes
    ASSERT_TRUE(load());
    copies = filesBeside(path, QStringLiteral(".skipped-*"));
    ASSERT_EQ(copies.size(), 2);
    QList<QByteArray> kept;
    // Compared as a set of contents, because which copy is listed first depends on the names
    // chosen for them.
    for (const QString& copy : copies)
        kept.append(platform::readFile(folderOfFile + copy));
    EXPECT_TRUE(kept.contains(first) && kept.contains(second));
}

// A file of more entries than any collection (as a crafted backup may be) is refused
// whole, kept aside, and the user told why, before it takes all the memory there is.
TEST_F(DataManagerTest, AFileOfMoreEntriesThanAnyCollectionIsRefusedWithASentence)
{
    // MAX_ENTRIES times "0," and a last "0" make MAX_ENTRIES + 1 elements, the smallest number
    // over the limit; with a limit of 3 it would be "[0,0,0,0]". A bare digit keeps the text to
    // two bytes per element.
    QByteArray text = QByteArray("0,").repeated(static_cast<qsizetype>(CollectionReader::MAX_ENTRIES));
    writeCollection("[" + text + "0]");
    std::vector<QString> said;
    kit::ScopedListeners listener;
    listener.add(GlobalEventDispatcher::getInstance(), DataManager::COLLECTION_UNREADABLE, [&](kit::Event& e) {
        const auto* event = e.as<kit::TextEvent>();
        said.push_back(event ? event->text() : QStringLiteral("<no text>"));
    });
    ASSERT_TRUE(load());
    // None of the elements is taken in, not even those below the limit: the file is treated like
    // an unreadable one, moved aside, with the reason in the message.
    EXPECT_EQ(store->getCollection()->length(), 0);
    const QStringList aside = filesBeside(path, QStringLiteral(".unreadable-*"));
    ASSERT_EQ(aside.size(), 1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], QStringLiteral("Your collection file was not opened: it holds more than 1,000,000 entries, "
                                      "more than Tesmora can open. It was kept as %1 in %2. The collection starts "
                                      "empty.")
                           .arg(aside[0], QFileInfo(path).absolutePath()));
}

TEST(DataManager, TheCauseOfAFailedSaveInWords)
{
    // Builds the detail as the file layer words it: what failed, then the system's own text for
    // the error code. The text is taken from strerror, so the cases hold whatever wording or
    // language the system uses for it.
    const auto detail = [](int code) {
        return QStringLiteral("Cannot create a temporary file beside /x/#data/saves.json: ") +
               QString::fromLocal8Bit(std::strerror(code));
    };
    // Several codes share a sentence where the user would do the same about them, such as a full
    // disk and an exhausted quota. A folder that can't be made is known by the wording alone,
    // without a code. The last case matches nothing and gets the general sentence.
    const struct {
        QString detail;
        const char* reason;
    } cases[] = {
        {detail(ENOSPC), "the disk is full"},
        {detail(EDQUOT), "the disk is full"},
        {detail(EROFS), "the disk holding the storage folder is read-only"},
        {detail(EACCES), "the storage folder may not be written to"},
        {detail(EPERM), "the storage folder may not be written to"},
        {QStringLiteral("Cannot create folder /x/#data"), "the folder of the collection file is missing and cannot be made"},
        {detail(EIO), "the disk reported an error"},
        {QStringLiteral("Cannot replace /x/#data/saves.json: Is a directory"), "the collection file could not be written"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataManager::whyNotSaved(platform::IoError(c.detail)), QString::fromUtf8(c.reason))
            << c.detail.toStdString();
    }
    // A SaveError already carries its cause, which is returned as it is and not derived from the
    // detail.
    EXPECT_EQ(DataManager::whyNotSaved(DataManager::SaveError(QStringLiteral("detail"), QStringLiteral("a cause"))),
              "a cause");
}

TEST_F(DataManagerTest, RemovingDeletesOnlyPicturesInsideThePictureFolders)
{
    ASSERT_TRUE(load());
    // Lies directly in the store's folder, where "../../secret.txt" leads from the cover folder:
    // one step up is #assets, the second the store's folder. Comparing the start of the path as
    // text alone would take it for a cover.
    const QString secret = picture(folder + QStringLiteral("/secret.txt"));
    const QString outside = picture(testing_support::makeTempDir(QStringLiteral("elsewhere")) + QStringLiteral("/x.jpg"));
    const QString cover = picture(covers() + QStringLiteral("C.jpg"));
    const QString thumb = picture(thumbs() + QStringLiteral("T.jpg"));
    // A real picture in the thumbnail folder, which its case names as a cover. Each kind is
    // checked against its own folder, so it has to stay.
    const QString coverInThumbs = picture(thumbs() + QStringLiteral("C2.jpg"));

    const struct {
        QString cover;
        QString thumb;
        QStringList kept;
        QStringList deleted;
        const char* why;
    } cases[] = {
        {covers() + QStringLiteral("../../secret.txt"), thumbs() + QStringLiteral("../../secret.txt"), {secret}, {},
         "a crafted \"..\" path deletes nothing outside"},
        {outside, outside, {outside}, {}, "a file elsewhere stays"},
        {QStringLiteral("https://img.example/c.jpg"), QStringLiteral("http://img.example/t.jpg"), {}, {},
         "web addresses are no files"},
        {coverInThumbs, QString(), {coverInThumbs}, {}, "a cover must lie in the cover folder"},
        {cover, thumbs() + QStringLiteral("missing.jpg"), {}, {cover}, "a missing thumbnail keeps no cover behind"},
        {covers(), thumb, {covers()}, {thumb}, "a folder is never deleted"},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto e = entry(QStringLiteral("pic-%1").arg(++n));
        e->set_coverImage(c.cover);
        e->set_thumbImage(c.thumb);
        // Neither the add nor the removal saves, so the deletions can only come from the explicit
        // save further down, with a check on each side of it.
        ASSERT_TRUE(store->addItem(e, false));
        store->removeItem(e);
        EXPECT_FALSE(store->itemIDs().contains(e->id())) << c.why;
        // Removal merely notes the pictures. Were they deleted now and the save then failed, the
        // file would bring the entry back without them.
        for (const QString& f : c.deleted)
            EXPECT_TRUE(QFileInfo::exists(f)) << c.why << ": nothing goes before the file drops the entry";
        // Writes a file that no longer names the entry and then clears the noted pictures,
        // skipping those outside the folder of their kind and those that don't exist.
        store->saveCollection();
        for (const QString& f : c.kept)
            EXPECT_TRUE(QFileInfo::exists(f)) << c.why << ": " << f.toStdString();
        for (const QString& f : c.deleted)
            EXPECT_FALSE(QFileInfo::exists(f)) << c.why << ": " << f.toStdString();
    }
}

TEST(DataManager, FixAssetPath)
{
    // Needn't exist: fixAssetPath is given just two texts, and the expected results follow from
    // them alone.
    const QString base = QStringLiteral("/home/me/.local/share/Tesmora/Tesmora");
    const struct {
        const char* stored;
        QString fixed;
        const char* why;
    } cases[] = {
        {"https://img.example/#assets/a.jpg", QStringLiteral("https://img.example/#assets/a.jpg"), "web address"},
        {"http://img.example/a.jpg", QStringLiteral("http://img.example/a.jpg"), "web address"},
        {"/somewhere/else/a.jpg", QStringLiteral("/somewhere/else/a.jpg"), "no #assets"},
        {"C:\\old\\#assets/covers/A.jpg", base + QStringLiteral("/#assets/covers/A.jpg"), "a Windows path moves over"},
        {"C:\\old\\#assets\\thumb\\B.jpg", base + QStringLiteral("/#assets/thumb/B.jpg"), "every separator turns"},
        {"/old/home/#assets/covers/A.jpg", base + QStringLiteral("/#assets/covers/A.jpg"), "another machine's folder"},
        {"/x/#assets/covers/../../../etc/passwd", QStringLiteral("/x/#assets/covers/../../../etc/passwd"),
         "a \"..\" segment is left alone"},
        {"C:\\x\\#assets\\..\\secret", QStringLiteral("C:\\x\\#assets\\..\\secret"), "also with backslashes"},
        {"/x/#assets/covers/a..b.jpg", base + QStringLiteral("/#assets/covers/a..b.jpg"), "dots inside a name are fine"},
    };
    // The part from "#assets" on is kept, its backslashes become slashes, and it is put behind the
    // base: "C:\old\#assets\thumb\B.jpg" gives base + "/#assets/thumb/B.jpg". Web addresses, paths
    // without "#assets" and paths with a ".." segment come back unchanged, backslashes included.
    for (const auto& c : cases)
        EXPECT_EQ(DataManager::fixAssetPath(QString::fromUtf8(c.stored), base), c.fixed) << c.why;
    // A slash is put between base and "#assets" without a look at how the base ends, so "/base/"
    // yields two. Callers that compare paths should pass a base without a trailing slash.
    EXPECT_EQ(DataManager::fixAssetPath(QStringLiteral("D:/#assets/a.jpg"), QStringLiteral("/base/")),
              QStringLiteral("/base//#assets/a.jpg"))
        << "the base folder is used as given";
}

TEST_F(DataManagerTest, RewritesPicturePathsInTheFile)
{
    // The null, the unknown member _extra and the empty thumbnail have to survive, so the rewrite
    // must work on the JSON itself. Going through the entries would drop what they don't model.
    platform::JsonValue stored = platform::JsonValue::parse(R"([
        {"_thumbImage":"C:\\old\\#assets\\thumb\\T.jpg","_id":"A","_extra":[1,2],"_coverImage":"https://c/x.jpg"},
        null,
        {"_id":"B","_coverImage":"/old/#assets/covers/C.jpg","_thumbImage":"","_purchasePrice":12.5}
    ])");
    // Written in the form of writeJson, so the whole file can later be compared byte for byte with
    // the edited tree.
    writeCollection(platform::writeJson(stored));
    store->normalizeAssetPaths();
    ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::PATHS_NORMALIZED) == 1; }));

    const QString base = QDir::cleanPath(folder);
    // The expected result is made by changing two values in the same tree: index 0 and index 2,
    // since the null at index 1 still counts. The web address in the first entry remains.
    stored[0]["_thumbImage"] = (base + QStringLiteral("/#assets/thumb/T.jpg")).toStdString();
    stored[2]["_coverImage"] = (base + QStringLiteral("/#assets/covers/C.jpg")).toStdString();
    EXPECT_EQ(platform::readFile(path), platform::writeJson(stored)) << "only the two paths change";

    // Dated well back, so that a rewrite shows even within the file system's time steps.
    std::filesystem::last_write_time(QFile::encodeName(path).toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // Read back from the file and not taken from the time set above, because the file system may
    // round it.
    const QDateTime written = QFileInfo(path).lastModified();
    // The paths already lie under the base, so fixing them gives the same text. A second run must
    // notice this and leave the file alone, yet still report that it ended.
    store->normalizeAssetPaths();
    ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::PATHS_NORMALIZED) == 2; }));
    EXPECT_EQ(QFileInfo(path).lastModified(), written) << "nothing to change, nothing written";
}

TEST_F(DataManagerTest, APathRewriteThatFailsLeavesTheFileAndStillEnds)
{
    const struct {
        std::optional<QByteArray> bytes;
        const char* why;
    } cases[] = {{std::nullopt, "no file"}, {QByteArray("  "), "white space"}, {QByteArray("[{\"_id\":"), "bad JSON"}};
    // Counts the rewrites finished so far, since the recorder keeps the events of earlier cases.
    int n = 0;
    for (const auto& c : cases) {
        // Clears what the case before left behind; the case "no file" depends on it.
        QFile::remove(path);
        if (c.bytes)
            writeCollection(*c.bytes);
        store->normalizeAssetPaths();
        // The event says that the rewrite is over, not that it worked. Without it a save that
        // waits for the rewrite would never be let through.
        ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::PATHS_NORMALIZED) == n + 1; })) << c.why;
        ++n;
        if (c.bytes)
            EXPECT_EQ(platform::readFile(path), *c.bytes) << c.why;
        else
            EXPECT_FALSE(QFileInfo::exists(path)) << c.why;
    }
}

TEST_F(DataManagerTest, ASaveDuringARestoreKeepsTheRestoredEntriesAndTheirPaths)
{
    // What a restore does: the file is replaced beneath the store, whose memory still
    // holds the collection from before, and the picture paths are rewritten.
    writeCollection(fileOf({entry(QStringLiteral("before-1")), entry(QStringLiteral("before-2"))}));
    // Fills the memory with the old collection, which must not find its way into the file that
    // replaces it.
    ASSERT_TRUE(load());
    // A cover path as another computer would have stored it, so the result shows whether the
    // rewrite took place.
    auto restored = [](const QString& id) {
        auto e = entry(id);
        e->set_coverImage(QStringLiteral("C:\\other\\#assets/covers/") + id + QStringLiteral(".jpg"));
        return e;
    };
    writeCollection(fileOf({restored(QStringLiteral("R-1")), restored(QStringLiteral("R-2"))}));
    const QString covers = QDir::cleanPath(folder) + QStringLiteral("/#assets/covers/");

    store->normalizeAssetPaths();
    auto during = entry(QStringLiteral("added-during"));
    // Accepted at once, but the write waits. Done immediately, it would put the old memory over
    // the restored file, and the rewrite in progress could clash with it.
    EXPECT_TRUE(store->addItem(during)); // while the rewrite runs
    ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::ITEM_SAVED) == 1; }));
    EXPECT_EQ(bus.count(DataManagerEvent::PATHS_NORMALIZED), 1);
    // The order shows what happened: the restored file was loaded anew, and the entry that waited
    // was then put in front.
    EXPECT_EQ(idsIn(path), (QStringList{"added-during", "R-1", "R-2"})) << "the memory from before is gone";
    EXPECT_EQ(bus.heard.back().value, during);
    EXPECT_EQ(bus.heard.back().index, 0);
    // Looks at memory, not at the file: the load came after the rewrite, so the store holds the
    // new path. Holding the old one, it would undo the rewrite with its next save.
    EXPECT_EQ(store->getKestoItemsAgainstID(QStringLiteral("R-1"))->coverImage(), covers + QStringLiteral("R-1.jpg"));

    // A save after the rewrite has ended but before anyone loaded again.
    writeCollection(fileOf({restored(QStringLiteral("R-3"))}));
    store->normalizeAssetPaths();
    ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::PATHS_NORMALIZED) == 2; }));
    // The rewrite is over, but what the store holds is still from before it. The add must
    // therefore cause a load first, just as it did while the rewrite ran.
    EXPECT_TRUE(store->addItem(entry(QStringLiteral("added-after"))));
    ASSERT_TRUE(waitUntil([&] { return bus.count(DataManagerEvent::ITEM_SAVED) == 2; }));
    const auto entries = CollectionReader::readFile(path).entries;
    // Only R-3 and the new entry. "added-during" had been saved into the file that the second
    // restore replaced, so it must not return from memory.
    ASSERT_EQ(entries.size(), 2u) << "the entry added before the second restore went with the first";
    EXPECT_EQ(entries[0]->id(), "added-after");
    EXPECT_EQ(entries[1]->id(), "R-3");
    EXPECT_EQ(entries[1]->coverImage(), covers + QStringLiteral("R-3.jpg")) << "the rewritten path is kept";
}

// The child side of KilledWriterLeavesALoadableFile: saves two collections of
// different sizes in turn until it is killed.
TEST(DataManagerChild, SaveForever)
{
    // Set by the parent test alone. In a normal run it is empty and the test skips itself, which
    // it must, since the loop at the end never finishes.
    const QString folder = qEnvironmentVariable("TESMORA_CHILD_STORE");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the killed-writer test";
    DataManager store(folder);
    // Loaded first, so that the saves below write during the call and don't wait for a load.
    store.loadCollection();
    waitUntil([&] { return !store.isLoading(); });
    // Full entries in large number make each write long enough for the kill to have a fair chance
    // of landing in the middle. The identifiers must differ, or addItem would refuse all but the
    // first.
    for (int i = 0; i < 3000; ++i) {
        auto e = sample::fullEntry();
        e->set_id(QStringLiteral("E-%1").arg(i));
        store.addItem(e, false);
    }
    store.saveCollection();
    // Tells the parent that a complete collection is on disk. It comes after the save, so once
    // this file is seen, the collection file exists too.
    platform::writeFileAtomic(folder + QStringLiteral("/ready"), "1");
    // A copy, because the loop cuts the collection's own array down to 1000 and needs the full
    // 3000 again in the next round.
    std::vector<std::shared_ptr<TesmoraItem>> all = store.getCollection()->array();
    for (bool big = true;; big = !big) {
        // Alternates between 3000 and 1000 entries. Two known sizes let the parent recognise a
        // whole file; a mixture of both, or a part of one, would give some other number or not
        // parse.
        store.getCollection()->set_array(big ? all : std::vector(all.begin(), all.begin() + 1000));
        store.saveCollection();
    }
}

// The file's inode number: an atomic save puts a new file in place; 0 when none is there.
static ino_t inodeOf(const QString& path)
{
    // Zeroed first, and read only if stat succeeds.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST(DataManager, KilledWriterLeavesALoadableFile)
{
    const QString folder = testing_support::makeTempDir(QStringLiteral("killed"));
    QProcess child;
    // Starts from the parent's environment and adds one variable, so the child finds its libraries
    // and settings as the parent did.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESMORA_CHILD_STORE"), folder);
    child.setProcessEnvironment(env);
    // Runs this same test program again with a filter that picks the one child test. A separate
    // process is needed, because a kill would end the parent's own run as well.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DataManagerChild.SaveForever")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folder + QStringLiteral("/ready")); }, 20000));
    // The loop's own saves are under way once one of them replaced the file.
    const QString saves = folder + QStringLiteral("/#data/saves.json");
    // Taken after the ready mark, so it belongs to the child's first complete save or one soon
    // after it. Any later save changes the number.
    const ino_t firstSave = inodeOf(saves);
    // Without this wait the kill might come before the loop began, and the test would pass without
    // having interrupted any repeated saving. SIGKILL can't be caught, so the child gets no chance
    // to finish or tidy up.
    ASSERT_TRUE(waitUntil([&] { return inodeOf(saves) != firstSave; }, 20000));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // Waits until the child is really gone, so nothing can replace the file while it is read
    // below.
    child.waitForFinished();

    const QString file = folder + QStringLiteral("/#data/saves.json");
    const auto entries = CollectionReader::readFile(file).entries;
    // Either size will do, since the kill may fall before or after a replacement. What must hold
    // is that the file is one complete save and never a partial one.
    EXPECT_TRUE(entries.size() == 3000 || entries.size() == 1000) << entries.size();
}
