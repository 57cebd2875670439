// The auto-complete lists and their "FormRecords" store, across a restart.
#include "scripts/data/DataManager.h"
#include "scripts/data/FormRecords.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"

#include "kit/store/SharedObject.h"
#include "platform/FileIO.h"
#include "platform/Json.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tesmora;
using testing_support::waitUntil;

namespace {

// Copies a list into a type that can be compared as a whole, order included. QStringList equality
// treats null and empty text as the same, so tests that care about the difference check isNull
// separately.
QStringList recordTexts(const FormRecords::List& list)
{
    return QStringList(list.array().begin(), list.array().end());
}

// Each test runs in its own storage folder, as a fresh installation would.
class FormRecordsTest : public ::testing::Test {
protected:
    // The variable applies to the whole process and must be set before a test touches a store.
    // Each test overwrites it with its own new folder, so lists saved by one test are not seen by
    // the next.
    void SetUp() override
    {
        storage = testing_support::makeTempDir(QStringLiteral("storage"));
        qputenv("TESMORA_STORAGE_DIR", storage.toUtf8());
    }

    // Built from the directory and name the program itself uses, so a test can plant a file before
    // load() or read what a save wrote.
    QString storeFile() const { return kit::SharedObject::directory() + FormRecords::STORE_NAME + ".json"; }

    // A store that saves once, as the program does after an edit.
    void saveWith(const std::shared_ptr<TesmoraItem>& item, const std::function<void(DataManager&)>& before = {})
    {
        // The collection folder is new on each call while the storage folder stays the same for
        // the test, so between two calls only the auto-complete lists carry over.
        DataManager store(testing_support::makeTempDir(QStringLiteral("collection")));
        store.getFormRecords();
        store.loadCollection();
        // Loading finishes later than the call that starts it, so the save waits for it. A failed
        // assertion here leaves only this helper, and the test that called it goes on.
        ASSERT_TRUE(waitUntil([&] { return !store.isLoading(); }));
        // The hook runs after loading and before the save, so whatever it adds to the lists is
        // written by that same save.
        if (before)
            before(store);
        store.saveCollection(item);
    }

    QString storage;
};

// The fixed identifier and the default publisher keep attention on the artist, and repeated calls
// offer the same publisher again, which must be listed once.
std::shared_ptr<TesmoraItem> withArtist(const QString& artist, const QString& publisher = QStringLiteral("Label"))
{
    auto e = std::make_shared<TesmoraItem>();
    e->set_id(QStringLiteral("id"));
    e->set_artist(artist);
    e->set_publisherLabel(publisher);
    return e;
}

} // namespace

// Loading without a file is no error and leaves the lists empty. A save without an item still
// writes the four keys as arrays, even with nothing in them.
TEST_F(FormRecordsTest, NoStoreMeansEmptyListsAndTheFirstSaveWritesAllFour)
{
    {
        FormRecords records;
        records.load();
        EXPECT_EQ(records.artists().length(), 0);
        EXPECT_EQ(records.countries().length(), 0);
    }
    saveWith(nullptr);
    const platform::JsonValue stored = platform::parseJson(platform::readFile(storeFile()));
    for (const char* key : {"artists", "publishers", "fromPerson", "countries"}) {
        // Stops at a missing key, because the next line indexes with it.
        ASSERT_TRUE(stored.contains(key)) << key;
        EXPECT_TRUE(stored[key].is_array()) << key;
    }
}

// Keys absent from the file leave their lists empty and do not spoil the one that is present.
TEST_F(FormRecordsTest, AStoreWithOnlyCountriesFillsOnlyThem)
{
    platform::writeFileAtomic(storeFile(), R"({"countries":["UK","Japan"]})");
    FormRecords records;
    records.load();
    EXPECT_EQ(recordTexts(records.countries()), (QStringList{"UK", "Japan"}));
    EXPECT_EQ(records.artists().length(), 0);
    EXPECT_EQ(records.publishers().length(), 0);
    EXPECT_EQ(records.fromPerson().length(), 0);
}

TEST_F(FormRecordsTest, ListsSurviveARestart)
{
    // Artist and publisher reach the lists through the saved item, while countries and the person
    // are added by the hook. Texts are compared exactly, without trimming, so "UK " and "UK" both
    // stay.
    saveWith(withArtist(QStringLiteral("Nina")), [](DataManager& store) {
        store.formRecords().addCountry(QStringLiteral("UK "));
        store.formRecords().addCountry(QStringLiteral("UK"));
        store.formRecords().addPerson(QStringLiteral("Ann"));
    });
    FormRecords next; // the next run
    next.load();
    EXPECT_EQ(recordTexts(next.artists()), QStringList{"Nina"});
    EXPECT_EQ(recordTexts(next.publishers()), QStringList{"Label"});
    EXPECT_EQ(recordTexts(next.countries()), (QStringList{"UK ", "UK"})) << "a trailing space makes another item";
    EXPECT_EQ(recordTexts(next.fromPerson()), QStringList{"Ann"});
}

// Four saves on one store give two artists and one publisher. Unlike the batch calls for countries
// and persons, saving an item accepts an empty text as a value of its own.
TEST_F(FormRecordsTest, SavingAppendsArtistAndPublisherOnce)
{
    DataManager store(testing_support::makeTempDir(QStringLiteral("collection")));
    store.loadCollection();
    ASSERT_TRUE(waitUntil([&] { return !store.isLoading(); }));
    store.saveCollection(withArtist(QStringLiteral("Nina")));
    store.saveCollection(withArtist(QStringLiteral("Nina")));
    store.saveCollection(withArtist(QStringLiteral("")));
    store.saveCollection(withArtist(QStringLiteral("")));
    EXPECT_EQ(recordTexts(store.artists()), (QStringList{"Nina", ""})) << "the empty text too, once";
    EXPECT_EQ(recordTexts(store.publishers()), QStringList{"Label"});
}

// Spaces, a tab and null are skipped, and the second B is a duplicate. What remains is B, A in
// order of arrival, not sorted.
TEST_F(FormRecordsTest, ABatchOfNamesKeepsOrderAndSkipsBlanks)
{
    FormRecords records;
    records.addCountries({QStringLiteral("B"), QStringLiteral(" "), QString(), QStringLiteral("A"), QStringLiteral("B")});
    records.addPersons({QStringLiteral("\t"), QStringLiteral("Zed")});
    EXPECT_EQ(recordTexts(records.countries()), (QStringList{"B", "A"}));
    EXPECT_EQ(recordTexts(records.fromPerson()), QStringList{"Zed"});
}

TEST_F(FormRecordsTest, NullAndEmptyAreTwoValuesOfTheLists)
{
    FormRecords::List list;
    const struct {
        QString text;
        qsizetype length;
        const char* why;
    } steps[] = {
        {QStringLiteral(""), 1, "the empty text is appended"},
        {QString(), 2, "null is another value, appended once more"},
        {QString(), 2, "null again adds nothing"},
        {QStringLiteral(""), 2, "nor does the empty text again"},
    };
    // The steps share one list and build on each other, so each length is the total so far and
    // their order matters.
    for (const auto& s : steps) {
        FormRecords::addIfAbsent(list, s.text);
        EXPECT_EQ(list.length(), s.length) << s.why;
    }
    EXPECT_FALSE(list.array().at(0).isNull());
    EXPECT_TRUE(list.array().at(1).isNull());
}

// A name that begins with U+FEFF (pasted from a file) is a name like any other: read back
// with its mark, it is not added again at the next save, run after run.
TEST_F(FormRecordsTest, ANameBeginningWithTheByteOrderMarkIsKeptOnce)
{
    const QString marked = QChar(0xFEFF) + QStringLiteral("Nina");
    // Each pass is a separate run that reads the file the previous one wrote. If reading dropped
    // the mark, the second run would hold "Nina", find the marked name absent and add it again.
    for (int run = 0; run < 3; ++run)
        saveWith(withArtist(marked, marked));
    FormRecords next;
    next.load();
    EXPECT_EQ(recordTexts(next.artists()), QStringList{marked});
    EXPECT_EQ(recordTexts(next.publishers()), QStringList{marked});
    ASSERT_EQ(next.artists().length(), 1);
    EXPECT_EQ(next.artists().get(0).at(0), QChar(0xFEFF)) << "the mark is part of the name";
}

// A store an older run wrote may hold a text twice; the lists never do.
TEST_F(FormRecordsTest, AStoreHoldingATextTwiceGivesEachTextOnce)
{
    // The bytes EF BB BF are U+FEFF in UTF-8. The nine values reduce to five in order of first
    // appearance: Nina, marked Nina, null, the empty text and Ann.
    platform::writeFileAtomic(storeFile(), "{\"artists\":[\"Nina\",\"\xEF\xBB\xBFNina\",\"Nina\",null,\"\",null,\"\","
                                           "\"\xEF\xBB\xBFNina\",\"Ann\"]}");
    FormRecords records;
    records.load();
    const QString marked = QChar(0xFEFF) + QStringLiteral("Nina");
    EXPECT_EQ(recordTexts(records.artists()), (QStringList{"Nina", marked, QString(), "", "Ann"}));
    EXPECT_TRUE(records.artists().get(2).isNull()) << "null and the empty text stay two values";
    EXPECT_FALSE(records.artists().get(3).isNull());
}

// Long names fill the lists beyond what a store holds: each list keeps in the store the
// first names that fit its share, the next run reads them back, and nothing is set aside.
TEST_F(FormRecordsTest, ListsLargerThanAStoreKeepTheirFirstNamesAcrossARestart)
{
    // Each list takes one of its two names: all eight would be more than a store reads.
    const auto name = [](char letter) {
        // One such name fits a list's share, being half of it plus 1024 bytes, but two exceed it.
        // The letters are ASCII, so characters and UTF-8 bytes are the same number.
        return QString(qsizetype(FormRecords::LIST_BYTES / 2 + 1024), QLatin1Char(letter));
    };
    // Keeps the test meaningful if the limits change: the eight names together must stay larger
    // than a store file may be.
    static_assert(8 * (FormRecords::LIST_BYTES / 2 + 1024) > kit::SharedObject::MAX_FILE_BYTES);
    {
        FormRecords records;
        for (FormRecords::List* list :
             {&records.artists(), &records.publishers(), &records.fromPerson(), &records.countries()}) {
            FormRecords::addIfAbsent(*list, name('a'));
            FormRecords::addIfAbsent(*list, name('b'));
        }
        records.saveAllLists();
        // The limit applies to what is written, not to the list in memory, which still holds both
        // names after the save.
        EXPECT_EQ(records.artists().length(), 2) << "offered for the run";
    }
    FormRecords next;
    next.load();
    for (const FormRecords::List* list : {&next.artists(), &next.publishers(), &next.fromPerson(), &next.countries()})
        EXPECT_TRUE(recordTexts(*list) == QStringList{name('a')});
    // The pattern matches files with something added after ".json", the form a store put aside
    // would have.
    EXPECT_TRUE(QDir(kit::SharedObject::directory())
                    .entryList({FormRecords::STORE_NAME + QStringLiteral(".json.*")}, QDir::Files)
                    .isEmpty())
        << "nothing set aside";
}
