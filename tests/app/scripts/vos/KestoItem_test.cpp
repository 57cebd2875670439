// The base record: its defaults, the country setter's feed of the auto-complete list,
// and reading and writing by name.
#include "AppStores.h"
#include "scripts/data/DataManager.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tesmora;

namespace {

// Walks the whole list and counts exact matches, with no trimming and no folding of case. A count
// tells "listed once" from "listed twice", which a plain contains check could not.
int countOf(FormRecords::List& list, const QString& text)
{
    int n = 0;
    for (const QString& item : list.array())
        n += item == text ? 1 : 0;
    return n;
}

} // namespace

TEST(KestoItem, NewRecordHoldsTheDefaults)
{
    const TesmoraItem item;
    EXPECT_EQ(item.type(), "Vinyl");
    EXPECT_EQ(item.vinylSize(), "LP");
    EXPECT_EQ(item.vinylSpeed(), "33.5 RPM");
    EXPECT_EQ(item.cdType(), "Audio CD");
    EXPECT_EQ(item.yearOfRelease(), 0);
    // Null is asked for, not merely empty: a default of "" would fail here, although Qt's ==
    // treats null and empty text as equal.
    for (const QString& text : {item.id(), item.title(), item.artist(), item.catalogueNumber(), item.country(),
                                item.publisherLabel(), item.coverImage(), item.thumbImage()})
        EXPECT_TRUE(text.isNull());
    for (bool flag : {item.isGatefold(), item.isSingle(), item.isPictureDisc(), item.isReissue(),
                      item.isLimitedEdition(), item.isDeluxeEdition(), item.isSelected(), item.isCDDeluxeEdition(),
                      item.isCDLimitedEdition(), item.isCDReissue(), item.isDiscogsImport()})
        EXPECT_FALSE(flag);
}

TEST(KestoItem, CountrySetterFeedsTheCountryListExactlyOnce)
{
    AppStores program; // whose lists take the names of entries no store holds
    FormRecords::List& countries = DataManager::getInstance()->countries();
    // The rows share one list and run in order. The second row expects 1 only because the first
    // has already added the name, so moving or removing a row changes what later rows find.
    struct Case {
        QString value;
        int expectedInList;
        const char* why;
    } cases[] = {
        {QStringLiteral("Kestonia"), 1, "a new name is appended"},
        {QStringLiteral("Kestonia"), 1, "the same name again adds nothing"},
        {QStringLiteral(" Kestonia"), 1, "a leading space makes another item, appended untrimmed"},
        {QStringLiteral("   "), 0, "spaces only are stored, not listed"},
        {QStringLiteral(""), 0, "the empty text is stored, not listed"},
        {QStringLiteral("\t\n"), 0, "white space of codes 9 to 13 counts as blank"},
    };
    for (const Case& c : cases) {
        // Each row gets a new entry whose country is still null. The repeated "Kestonia" therefore
        // tests the list's own check for duplicates, not a setter that skips an unchanged value.
        TesmoraItem item;
        item.set_country(c.value);
        EXPECT_EQ(item.country(), c.value) << c.why;
        EXPECT_EQ(countOf(countries, c.value), c.expectedInList) << c.why;
    }
    TesmoraItem item;
    item.set_country(QString());
    // An equality check against QString() would also pass for "", so isNull is what proves that
    // null was kept.
    EXPECT_TRUE(item.country().isNull()) << "null is stored and changes no list";
}

// "EP" is used because it differs from the default "LP": had the change of type put the defaults
// back, the old size would be gone.
TEST(KestoItem, ChangingTheTypeKeepsTheFormatFields)
{
    TesmoraItem item;
    item.set_vinylSize(QStringLiteral("EP"));
    item.set_type(QStringLiteral("CD"));
    EXPECT_EQ(item.vinylSize(), "EP");
}

TEST(KestoItem, CdTypeStoresTheTextFormOfAnyValue)
{
    TesmoraItem item;
    item.set_cdType(QVariant(3));
    EXPECT_EQ(item.cdType(), "3");
    // An invalid variant has to end as null text, replacing the "3" stored just before.
    item.set_cdType(QVariant());
    EXPECT_TRUE(item.cdType().isNull());
    EXPECT_TRUE(item.setProperty(u"cdType", QVariant(2.5)));
    EXPECT_EQ(item.cdType(), "2.5");
}

// A name works with or without its leading underscore, and both forms reach the same value. The
// returned bool says whether the name could be written.
TEST(KestoItem, PropertiesAreReadAndWrittenByName)
{
    TesmoraItem item;
    EXPECT_TRUE(item.setProperty(u"isSelected", true));
    EXPECT_TRUE(item.isSelected());
    EXPECT_TRUE(item.setProperty(u"_isSelected", false));
    EXPECT_FALSE(item.isSelected());

    EXPECT_TRUE(item.setProperty(u"title", QStringLiteral("Blue")));
    EXPECT_EQ(item.getProperty(u"title").toString(), "Blue");
    EXPECT_EQ(item.getProperty(u"_title").toString(), "Blue");
    // The value is chosen to tell cutting from rounding: 1979.7 rounded would be 1980.
    EXPECT_TRUE(item.setProperty(u"yearOfRelease", 1979.7));
    EXPECT_EQ(item.yearOfRelease(), 1979) << "fractions are cut toward zero";

    // An unknown name is reported by an invalid variant on reading and by false on writing;
    // neither throws.
    EXPECT_FALSE(item.getProperty(u"nonsense").isValid());
    EXPECT_FALSE(item.setProperty(u"nonsense", 1));
    EXPECT_FALSE(item.setProperty(u"personalNotesTrimmed", QStringLiteral("x"))) << "derived, read-only";
    EXPECT_FALSE(item.setProperty(u"_personalNotesTrimmed", QStringLiteral("x"))) << "derived, read-only";
    // The derived preview can be read by its underscored name as well, and it follows the notes:
    // "a\nb" loses its feed and reads "ab".
    EXPECT_TRUE(item.setProperty(u"personalNotes", QStringLiteral("a\nb")));
    EXPECT_EQ(item.getProperty(u"_personalNotesTrimmed").toString(), "ab");
}

// The underscored name writes the field alone, while the plain name goes through the setter. Two
// different countries are used so that each count speaks for one path only.
TEST(KestoItem, WritingTheBackingFieldSkipsTheSetterSideEffect)
{
    AppStores program; // whose lists take the names of entries no store holds
    FormRecords::List& countries = DataManager::getInstance()->countries();
    TesmoraItem item;
    EXPECT_TRUE(item.setProperty(u"_country", QStringLiteral("Fieldland")));
    EXPECT_EQ(item.country(), "Fieldland");
    EXPECT_EQ(countOf(countries, QStringLiteral("Fieldland")), 0);
    EXPECT_TRUE(item.setProperty(u"country", QStringLiteral("Propertyland")));
    EXPECT_EQ(countOf(countries, QStringLiteral("Propertyland")), 1);
}

TEST(KestoItem, FieldNamesFollowTheDeclaredOrder)
{
    const QStringList base = KestoItem::fieldNames();
    // The sizes are asserted before the lists are indexed, since first, last and at need elements
    // to be there.
    ASSERT_EQ(base.size(), 24);
    EXPECT_EQ(base.first(), "_id");
    EXPECT_EQ(base.last(), "_isDiscogsImport");
    const QStringList all = TesmoraItem::fieldNames();
    ASSERT_EQ(all.size(), 61);
    // The base record's 24 names come first, so index 24 is the first of the 37 that the
    // collection entry adds.
    EXPECT_EQ(all.mid(0, 24), base);
    EXPECT_EQ(all.at(24), "_longDetails");
    EXPECT_EQ(all.last(), "_rating");
}

TEST(KestoItem, NamesGoToTheSinkOfTheStoreThatHoldsTheEntry)
{
    AppStores program; // whose lists take the names of entries no store holds
    // Puts the kind before each text in a single list, so one comparison checks which callback was
    // called, with what text and in what order.
    struct Recorder : EntryNameSink {
        QStringList heard;
        void addCountry(const QString& text) override { heard << QStringLiteral("country ") + text; }
        void addPerson(const QString& text) override { heard << QStringLiteral("person ") + text; }
    };
    // Ownership is shared with the entry, so the test can still read what was heard after handing
    // the sink over.
    const auto own = std::make_shared<Recorder>();
    TesmoraItem item;
    item.setNameSink(own);
    item.set_country(QStringLiteral("Sinkland"));
    item.setProperty(u"giftedFrom", QStringLiteral("Gus"));
    item.setProperty(u"_purchaseFrom", QStringLiteral("Field Fred")); // the field alone: no name fed
    item.set_lostWithName(QStringLiteral("Lost Larry"));               // not a source
    // The whole list is compared, so an extra name from the field write or from the loss setter
    // would fail here as well as a missing one.
    EXPECT_EQ(own->heard, (QStringList{"country Sinkland", "person Gus"}));
    EXPECT_EQ(countOf(DataManager::getInstance()->countries(), QStringLiteral("Sinkland")), 0)
        << "an entry with its own sink feeds only that one";

    DataManager store(testing_support::makeTempDir(QStringLiteral("sink")));
    const auto taken = std::make_shared<TesmoraItem>();
    // The entry joins the store before its country is set, so the setter finds that store's lists.
    // The program's own list is checked afterwards and must stay without the name.
    ASSERT_TRUE(store.addItem(taken, false));
    taken->set_country(QStringLiteral("Storeland"));
    EXPECT_EQ(countOf(store.countries(), QStringLiteral("Storeland")), 1) << "the store that holds it";
    EXPECT_EQ(countOf(DataManager::getInstance()->countries(), QStringLiteral("Storeland")), 0);
}
