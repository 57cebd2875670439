// Reading the collection file: empty forms, the golden file, the selective reader,
// the value conversions, files of earlier versions and elements that cannot be read.
#include "SampleEntries.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/vos/EntryReader.h"
#include "support/TestSupport.h"

#include "platform/DateText.h"
#include "platform/FileIO.h"
#include "platform/Json.h"

#include <gtest/gtest.h>
#include <cmath>
#include <ctime>

using namespace tesmora;

namespace {

// Stored text is read by two routes, CollectionReader over the text of a whole file and
// TesmoraItem::objectFromString over one parsed element, and CollectionWriter turns the entries
// back into text. Many tests take the tree from storedWithEveryGroup, change a member and read it
// again, so a value that comes back unset was left out by the reader and was not missing from the
// input. A bad element differs from a bad file: the single-element reader throws EntryReadError,
// the file reader skips the element and notes why, and only a text that is no list, or holds too
// many entries, throws as a whole. Tests that write, read and write again depend on the members
// the reader resets, such as the selection.
QByteArray writeOne(const std::shared_ptr<TesmoraItem>& item)
{
    const std::vector<std::shared_ptr<TesmoraItem>> entries{item};
    return CollectionWriter::write(entries);
}

// The view borrows the bytes and carries their length, so nothing depends on a terminating zero.
// The text has to live until read() returns, which a temporary argument does.
CollectionReadResult readText(const QByteArray& text)
{
    return CollectionReader::read(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

// The stored object of an entry with every group filled in, to vary member by member.
platform::JsonValue storedWithEveryGroup()
{
    // Starts from the sample, whose own groups are purchase and vinyl, and fills the rest. The
    // writer stores every group whatever the way of acquisition, so a test can switch
    // "_acquiredInWay" or "_type" alone and find values waiting there.
    auto e = sample::fullEntry();
    e->setProperty(u"_giftedFrom", QStringLiteral("Giver"));
    e->set_giftRelationType(QStringLiteral("Friend"));
    e->set_giftOccasionType(QStringLiteral("Wedding"));
    e->set_giftingNotes(QStringLiteral("gift notes"));
    e->setProperty(u"_inheritatedFrom", QStringLiteral("Grandma"));
    e->set_inheritionType(QStringLiteral("Family"));
    e->set_inheritionNotes(QStringLiteral("inherit notes"));
    e->setProperty(u"_promotionFromName", QStringLiteral("Promoter"));
    e->set_promotionAcquiredFrom(QStringLiteral("Store"));
    e->set_promotionNotes(QStringLiteral("promo notes"));
    e->set_splSourceType(QStringLiteral("Won"));
    e->set_splSourceNotes(QStringLiteral("spl notes"));
    e->set_lostNatureType(QStringLiteral("Theft"));
    e->set_lostWithName(QStringLiteral("Thief"));
    e->set_lostNotes(QStringLiteral("lost notes"));
    // The CD values differ from what an entry holds when they are not read ("Audio CD" and false),
    // so a test can tell a read member from an untouched one.
    e->set_cdType(QStringLiteral("DVD"));
    e->set_isCDReissue(true);
    e->set_cleanupAlertDate(sample::local(2025, 2, 3, 4, 5, 6));
    return platform::parseJson(writeOne(e)).at(0);
}

// Reads one element without the file reader around it, so a refusal reaches the caller as
// EntryReadError instead of a skipped element.
std::shared_ptr<TesmoraItem> readStored(const platform::JsonValue& stored)
{
    return TesmoraItem::objectFromString(stored);
}

} // namespace

TEST(CollectionReader, EmptyFormsGiveAnEmptyCollection)
{
    // The null in "[null]" is passed over without being counted as skipped, and the last text has
    // a UTF-8 byte order mark before its list.
    for (const char* text : {"", "   \n\t\r ", "[]", " [ ] ", "[null]", "\xEF\xBB\xBF[]"}) {
        const CollectionReadResult result = readText(QByteArray(text));
        EXPECT_TRUE(result.entries.empty()) << text;
        EXPECT_TRUE(result.skipped.isEmpty()) << text;
    }
}

TEST(CollectionReader, TextThatIsNoCollectionIsRefused)
{
    // "{}", 42 and "text" are valid JSON but no list, and they fail with the same exception as
    // broken text. An empty result here would look like an empty collection, which a later save
    // could write over the file.
    for (const char* text : {"[", "[{\"_id\":\"a\"},", "{}", "42", "\"text\"", "[] trailing", "nul"})
        EXPECT_THROW(readText(QByteArray(text)), platform::JsonError) << text;
}

TEST(CollectionReader, GoldenFileRoundTrips)
{
    const QByteArray golden = platform::readFile(testing_support::testData(QStringLiteral("collections/one-entry.json")));
    const CollectionReadResult result = readText(golden);
    ASSERT_EQ(result.entries.size(), 1u);
    const auto& e = *result.entries.front();
    EXPECT_EQ(e.title(), "Blue \"Train\" \\ Live");
    EXPECT_EQ(e.addedOnDate(), sample::local(2023, 4, 5, 6, 7, 8));
    EXPECT_EQ(e.purchaseCurrency(), FormItems::currencyRows().at(1));
    // The space before "end" is needed: a hex escape takes every hex digit that follows, so
    // \x7fend would swallow the e.
    EXPECT_EQ(e.purchaseNotes(), QString::fromUtf8("line1\nline2\ttab\r\b\f\x01\x1f\x7f end"));
    EXPECT_FALSE(e.isSelected()) << "the selection is never read back";
    EXPECT_FALSE(e.isDiscogsImport()) << "the import mark is never read back";

    // The golden bytes serve as the expected output after three replacements, one for each member
    // that is not carried over from the file. Everything else, member order and escapes included,
    // has to come back byte for byte.
    QByteArray expected = golden;
    expected.replace("\"_isSelected\":true", "\"_isSelected\":false");
    expected.replace("\"_isDiscogsImport\":true", "\"_isDiscogsImport\":false");
    expected.replace("\"_lostNotes\":\"\"", "\"_lostNotes\":null"); // not the entry's acquisition group
    EXPECT_EQ(CollectionWriter::write(result.entries).toStdString(), expected.toStdString());
}

TEST(CollectionReader, ReadsOnlyTheChosenAcquisitionGroup)
{
    // Price and currency are not in this list because they do not become null texts when unread.
    // They have their own checks at the end of the loop.
    const QStringList groupFields{"purchaseStoreType", "purchaseFrom", "purchaseNotes", "giftRelationType",
                                  "giftedFrom", "giftingNotes", "inheritionType", "inheritatedFrom", "inheritionNotes",
                                  "promotionFromName", "promotionAcquiredFrom", "promotionNotes", "splSourceType",
                                  "splSourceNotes", "lostNatureType", "lostWithName", "lostNotes"};
    // The way is a JSON value rather than a string so that null can stand among the cases.
    // "purchased" differs from the first row only in its first letter and must select no group.
    const struct {
        platform::JsonValue way;
        QStringList read;
    } cases[] = {
        {"Purchased", {"purchaseStoreType", "purchaseFrom", "purchaseNotes"}},
        {"Gifted", {"giftRelationType", "giftedFrom", "giftingNotes"}},
        {"Inherited", {"inheritionType", "inheritatedFrom", "inheritionNotes"}},
        {"Promotional Copy", {"promotionFromName", "promotionAcquiredFrom", "promotionNotes"}},
        {"Special Occasion", {"splSourceType", "splSourceNotes"}},
        {"Lost", {"lostNatureType", "lostWithName", "lostNotes"}},
        {"purchased", {}}, // the comparison is exact
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        platform::JsonValue stored = storedWithEveryGroup();
        stored["_acquiredInWay"] = c.way;
        const auto e = readStored(stored);
        for (const QString& field : groupFields) {
            const QString value = e->getProperty(field).toString();
            // An unread text stays null, so isNull() tells read from unread. All 17 fields are
            // checked for each way, which catches a group that leaks in as well as one that is
            // missing.
            EXPECT_EQ(!value.isNull(), c.read.contains(field)) << c.way.dump() << " " << field.toStdString();
        }
        const bool purchased = c.way == "Purchased";
        EXPECT_EQ(e->purchaseCurrency().has_value(), purchased) << c.way.dump();
        // 12.5 is the sample's stored price. With any other way it is not read and stays 0.0,
        // unlike a purchased entry that lacks the member, whose price is not a number.
        EXPECT_EQ(e->purchasePrice(), purchased ? 12.5 : 0.0) << c.way.dump();
    }
}

TEST(CollectionReader, ReadsOnlyTheFormatGroupOfTheType)
{
    platform::JsonValue stored = storedWithEveryGroup();
    // "EP" is chosen because an entry that does not read the vinyl members has "LP": a CD that
    // reports "LP" has ignored the stored value.
    stored["_vinylSize"] = "EP";
    stored["_type"] = "CD";
    auto cd = readStored(stored);
    EXPECT_EQ(cd->cdType(), "DVD");
    EXPECT_TRUE(cd->isCDReissue());
    EXPECT_EQ(cd->vinylSize(), "LP") << "vinyl members are not read for a CD";
    EXPECT_FALSE(cd->isGatefold());

    // A cassette belongs to neither group, so both sets of members keep their initial values
    // although the tree still stores "EP", "DVD" and the flags.
    stored["_type"] = "Cassette";
    auto cassette = readStored(stored);
    EXPECT_EQ(cassette->vinylSize(), "LP");
    EXPECT_EQ(cassette->vinylSpeed(), "33.5 RPM");
    EXPECT_EQ(cassette->cdType(), "Audio CD");
    EXPECT_FALSE(cassette->isGatefold());
    EXPECT_FALSE(cassette->isReissue());
    EXPECT_FALSE(cassette->isCDReissue());

    stored["_type"] = "Vinyl";
    // A number in a text member. For vinyl it is not looked at and the type stays "Audio CD"; once
    // the type is CD, the same stored 3 is read and becomes "3".
    stored["_cdType"] = 3;
    auto vinyl = readStored(stored);
    EXPECT_EQ(vinyl->vinylSize(), "EP");
    EXPECT_TRUE(vinyl->isGatefold());
    EXPECT_EQ(vinyl->cdType(), "Audio CD");
    stored["_type"] = "CD";
    EXPECT_EQ(readStored(stored)->cdType(), "3") << "a stored number becomes its text";
}

TEST(CollectionReader, ReadsDatesOnlyWhereTheyMeanSomething)
{
    platform::JsonValue stored = storedWithEveryGroup();
    // The tree still holds valid dates. The two members set here are what closes them off:
    // "Undated" hides the date of adding, and the cleaning flag hides the last cleaning, the alert
    // and the alert's date together.
    stored["_addedOnType"] = "Undated";
    stored["_isCleanupAvailable"] = false;
    auto e = readStored(stored);
    EXPECT_FALSE(e->addedOnDate().isValid()) << "an undated entry has no date whatever is stored";
    EXPECT_FALSE(e->lastCleanedOn().isValid());
    EXPECT_FALSE(e->isNeedCleanupAlert());
    EXPECT_FALSE(e->cleanupAlertDate().isValid());

    stored["_addedOnType"] = nullptr; // null counts as dated
    stored["_isCleanupAvailable"] = true;
    e = readStored(stored);
    EXPECT_EQ(e->addedOnDate(), sample::local(2023, 4, 5, 6, 7, 8));
    EXPECT_EQ(e->cleanupAlertDate(), sample::local(2025, 2, 3, 4, 5, 6));
    EXPECT_TRUE(e->isNeedCleanupAlert());

    // Ten characters are taken as local midnight of that day. This is no general leniency: a text
    // of 16 characters, with hours and minutes but no seconds, is refused in ConvertsStoredValues.
    stored["_addedOnDate"] = "2023-04-05";
    EXPECT_EQ(readStored(stored)->addedOnDate(), sample::local(2023, 4, 5, 0, 0, 0)) << "a date alone";
}

TEST(CollectionReader, ConvertsStoredValues)
{
    // An invalid QVariant as the expected value means that the whole element is refused, not just
    // the member. Whole numbers and the price follow different rules: "1993 AD" is refused as a
    // year, while "12.50 EUR" gives 12.5 as a price. Flags given as numbers are cut to whole
    // numbers before the test for zero, so 0.5 becomes 0 and then false.
    const struct {
        const char* member;
        platform::JsonValue stored;
        const char* property;
        QVariant expected;
        const char* why;
    } cases[] = {
        {"_yearOfRelease", 1979.7, "yearOfRelease", 1979, "a fraction is cut toward zero"},
        {"_yearOfRelease", -3.9, "yearOfRelease", -3, "toward zero for negatives too"},
        {"_yearOfRelease", nullptr, "yearOfRelease", 0, "null gives 0"},
        {"_yearOfRelease", "1993", "yearOfRelease", 1993, "a number written as text is that number"},
        {"_yearOfRelease", " 1993\n", "yearOfRelease", 1993, "white space around it aside"},
        {"_yearOfRelease", "1979.7", "yearOfRelease", 1979, "a fraction in text is cut as a number's is"},
        {"_yearOfRelease", "-3", "yearOfRelease", -3, "a negative number in text"},
        {"_yearOfRelease", "", "yearOfRelease", 0, "blank text is no number, as null"},
        {"_yearOfRelease", "19x3", "yearOfRelease", QVariant(), "text that is not wholly a number: refused"},
        {"_yearOfRelease", "1993 AD", "yearOfRelease", QVariant(), "a number followed by more: refused"},
        {"_yearOfRelease", "nan", "yearOfRelease", QVariant(), "not a number: refused"},
        {"_yearOfRelease", "1e999", "yearOfRelease", QVariant(), "beyond every number: refused"},
        {"_rating", "4", "rating", 4, "a grade written as text"},
        {"_rating", true, "rating", QVariant(), "a flag is no number: the element is refused"},
        {"_purchasePrice", "", "purchasePrice", 0.0, "an empty text is 0"},
        {"_purchasePrice", "12.50 EUR", "purchasePrice", 12.5, "a text is read from its start"},
        {"_purchasePrice", 12, "purchasePrice", 12.0, "a number is itself"},
        {"_title", 42, "title", QStringLiteral("42"), "a number's text"},
        {"_title", 2.5, "title", QStringLiteral("2.5"), "a number's text"},
        {"_title", false, "title", QStringLiteral("false"), "a flag's text"},
        {"_title", platform::JsonValue::object(), "title", QVariant(), "an object has no text: refused"},
        {"_isGatefold", 2, "isGatefold", true, "a number other than 0 is true"},
        {"_isGatefold", 0.5, "isGatefold", false, "cut toward zero first"},
        {"_isGatefold", "true", "isGatefold", true, "a flag written as text"},
        {"_isGatefold", "false", "isGatefold", false, "a flag written as text"},
        {"_isGatefold", " True\n", "isGatefold", true, "any letter case, white space around it aside"},
        {"_isGatefold", "1", "isGatefold", true, "a number written as text, as a number is read"},
        {"_isGatefold", "0", "isGatefold", false, "a number written as text, as a number is read"},
        {"_isGatefold", "", "isGatefold", false, "blank text is no flag, as null"},
        {"_isGatefold", "yes", "isGatefold", QVariant(), "no plain flag: refused"},
        {"_isGatefold", "truest", "isGatefold", QVariant(), "a flag followed by more: refused"},
        {"_isCleanupAvailable", "false", "isCleanupAvailable", false, "the flag that decides the cleaning data"},
        {"_isCleanupAvailable", "true", "isCleanupAvailable", true, "the flag that decides the cleaning data"},
        {"_coverCondition", "3", "coverCondition", 3, "a grade written as text"},
        {"_mediaCondition", " 4 ", "mediaCondition", 4, "a grade written as text"},
        {"_id", 42, "id", QStringLiteral("42"), "a number is an identifier's text"},
        {"_id", nullptr, "id", QVariant(), "no identifier: refused"},
        {"_id", "", "id", QVariant(), "a blank identifier: refused"},
        {"_id", " \t", "id", QVariant(), "a blank identifier: refused"},
        {"_addedOnDate", "2023-04-05 06:07", "addedOnDate", QVariant(), "a date of 16 characters: refused"},
        {"_addedOnDate", 20230405, "addedOnDate", QVariant(), "a number is no date: refused"},
        {"_addedOnDate", "20%3-04-05 06:07:08", "addedOnDate", QVariant(), "a non-digit in the year: refused"},
        {"_addedOnDate", "2023-02-30 06:07:08", "addedOnDate", QVariant(), "no such day: refused"},
        {"_addedOnDate", "2023-04-05 24:00:00", "addedOnDate", QVariant(), "no such time: refused"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that exactly one member departs from a readable entry and a
        // refusal can only come from it.
        platform::JsonValue stored = storedWithEveryGroup();
        stored[c.member] = c.stored;
        if (!c.expected.isValid()) {
            EXPECT_THROW(readStored(stored), EntryReadError) << c.why;
            continue;
        }
        const QVariant read = readStored(stored)->getProperty(QString::fromLatin1(c.property));
        EXPECT_EQ(read, c.expected) << c.member << ": " << c.why;
    }

    platform::JsonValue stored = storedWithEveryGroup();
    stored.erase("_purchasePrice");
    auto noPrice = readStored(stored);
    // Tested with isnan because a NaN equals nothing, not even itself. JSON cannot express it, so
    // the writer puts null in its place.
    EXPECT_TRUE(std::isnan(noPrice->purchasePrice())) << "a missing price is not a number";
    EXPECT_TRUE(writeOne(noPrice).contains("\"_purchasePrice\":null,")) << "and is written as null";
}

TEST(CollectionReader, MatchesTheCurrencyByItsLabel)
{
    // The label alone decides. {"value":"anything","label":"USD"} finds USD, while the euro sign
    // without a label finds nothing. An unknown label, a null or a bare text leaves the entry
    // without a currency but does not refuse it.
    const struct {
        platform::JsonValue stored;
        std::optional<QString> label;
    } cases[] = {
        {{{"value", "anything"}, {"label", "USD"}}, QStringLiteral("USD")},
        {{{"label", "JPY"}, {"value", "\u00a5"}}, QStringLiteral("JPY")},
        {{{"label", "XYZ"}, {"value", "?"}}, std::nullopt},
        {{{"value", "\u20ac"}}, std::nullopt},
        {nullptr, std::nullopt},
        {"USD", std::nullopt},
    };
    for (const auto& c : cases) {
        platform::JsonValue stored = storedWithEveryGroup();
        stored["_purchaseCurrency"] = c.stored;
        const auto currency = readStored(stored)->purchaseCurrency();
        // Fatal, because the lines below use the expected label whenever a currency was found.
        ASSERT_EQ(currency.has_value(), c.label.has_value()) << c.stored.dump();
        if (currency) {
            EXPECT_EQ(currency->label, *c.label);
            // The row has to be the table's, value included, so the stored "anything" must not
            // have been carried into the entry.
            EXPECT_TRUE(FormItems::currencyRows().contains(*currency)) << "the table's own row";
        }
    }
}

TEST(CollectionReader, ReadsDescriptionsByMemberName)
{
    platform::JsonValue stored = storedWithEveryGroup();
    // Names, not positions, assign the texts: the second element has them in the other order and
    // still gives B and 2. The third has neither, yet keeps its place with a null label, so the
    // list has three elements.
    stored["_notes"] = platform::JsonValue::parse(R"([{"label":"A","value":"1"},{"value":"2","label":"B"},{"x":1}])");
    const auto notes = readStored(stored)->notes();
    ASSERT_TRUE(notes.has_value());
    ASSERT_EQ(notes->size(), 3);
    EXPECT_EQ(notes->at(0), (DescriptionEntry{QStringLiteral("A"), QStringLiteral("1")}));
    EXPECT_EQ(notes->at(1), (DescriptionEntry{QStringLiteral("B"), QStringLiteral("2")}));
    EXPECT_TRUE(notes->at(2).label.isNull());
    // A member that is no list leaves the notes unset, which differs from an empty list, and the
    // element is still accepted.
    stored["_notes"] = "not a list";
    EXPECT_FALSE(readStored(stored)->notes().has_value());
}

TEST(CollectionReader, ReadsTheFileOfAnEarlierVersion)
{
    // Goes through readFile, so the path from disk is covered along with the parsing.
    const CollectionReadResult result =
        CollectionReader::readFile(testing_support::testData(QStringLiteral("collections/old-writer.json")));
    ASSERT_EQ(result.entries.size(), 2u) << "the null element is passed over";
    EXPECT_TRUE(result.skipped.isEmpty());
    const auto& first = *result.entries[0];
    EXPECT_EQ(first.id(), "OLD-1");
    EXPECT_EQ(first.title(), "Kind\vof Blue");
    EXPECT_EQ(first.purchaseNotes(), "raw\x1funit separator");
    EXPECT_EQ(first.purchasePrice(), 7.25);
    EXPECT_EQ(first.purchaseCurrency()->label, "GBP");
    EXPECT_EQ(first.addedOnDate(), sample::local(2019, 12, 31, 0, 0, 0));
    EXPECT_EQ(first.personalNotesTrimmed(), "first linesecond\vline") << "derived anew, not the stored one";
    EXPECT_FALSE(first.isSelected());
    ASSERT_TRUE(first.notes().has_value());
    EXPECT_EQ(first.notes()->at(1).label, "Classic\x7f");
    // The path comes back as stored, with its mix of separators. Reading does not move pictures to
    // another folder; CollectionFile::rewritePaths does that as a separate step.
    EXPECT_EQ(first.coverImage(), "C:\\Users\\me\\AppData\\Roaming\\Tesmora\\#assets/covers/OLD-1.jpg");

    const auto& second = *result.entries[1];
    EXPECT_EQ(second.type(), "Cassette");
    EXPECT_EQ(second.vinylSize(), "LP");
    EXPECT_EQ(second.cdType(), "Audio CD");
    EXPECT_FALSE(second.addedOnDate().isValid());
    // This entry has the gift group, so its purchase members stay null while the giver on the next
    // line is read.
    EXPECT_TRUE(second.purchaseFrom().isNull());
    EXPECT_EQ(second.giftedFrom(), "Gift Giver");
    EXPECT_EQ(second.lastCleanedOn(), sample::local(2021, 6, 7, 8, 9, 10));
    EXPECT_EQ(second.cleanupAlertDate(), sample::local(2021, 12, 1, 0, 0, 0));

    // Written again, the file is valid JSON that any strict reader takes.
    const QByteArray rewritten = CollectionWriter::write(result.entries);
    // The default nlohmann parser rejects raw control characters inside strings. The entries hold
    // some, such as \x1f in the purchase notes, so this passes only if the writer escapes them.
    EXPECT_NO_THROW({
        const auto strict = nlohmann::json::parse(rewritten.toStdString());
        EXPECT_EQ(strict.size(), 2u);
    });
}

TEST(CollectionReader, AnElementThatCannotBeReadIsSkippedAndNamed)
{
    const QByteArray good = platform::writeJson(storedWithEveryGroup());
    platform::JsonValue badDate = storedWithEveryGroup();
    badDate["_id"] = "BAD-DATE";
    badDate["_lastCleanedOn"] = "yesterday";
    platform::JsonValue objectLabel = storedWithEveryGroup();
    // A label that is an object refuses the element, as a description needs texts. The currency
    // built below has a label that is a list, and that merely matches no row.
    objectLabel["_notes"] = platform::JsonValue::parse(R"([{"label":{"nested":[1,{"a":2}]},"value":"1"}])");
    platform::JsonValue oddCurrency = storedWithEveryGroup();
    oddCurrency["_purchaseCurrency"] = platform::JsonValue::parse(R"({"label":["EUR"],"value":{"x":1}})");
    // Positions count from 0 and include nulls: 0 good, 1 the number 42, 2 the bad date, 3 null, 4
    // the object label, 5 the odd currency, 6 good. Elements 0, 5 and 6 are read, so entries[1] is
    // the one with the odd currency, and the third reason names element 4 although only two were
    // skipped before it.
    const QByteArray text = "[" + good + ",42," + platform::writeJson(badDate) + ",null," +
                            platform::writeJson(objectLabel) + "," + platform::writeJson(oddCurrency) + "," + good + "]";
    const CollectionReadResult result = readText(text);
    EXPECT_EQ(result.entries.size(), 3u) << "two entries with one identifier are both read";
    ASSERT_EQ(result.skipped.size(), 3);
    EXPECT_TRUE(result.skipped[0].startsWith("element 1:"));
    EXPECT_TRUE(result.skipped[1].startsWith("element 2:"));
    EXPECT_TRUE(result.skipped[1].contains("_lastCleanedOn"));
    EXPECT_TRUE(result.skipped[2].startsWith("element 4:")) << "a description whose label is no text";
    EXPECT_FALSE(result.entries[1]->purchaseCurrency().has_value()) << "a currency label that is no text matches none";
}

// A number or a flag written as text is read as what it plainly means and written back
// in its type, so the entry survives the next save instead of being left out of it.
TEST(CollectionReader, ValuesWrittenAsTextAreSavedBackInTheirType)
{
    platform::JsonValue stored = storedWithEveryGroup();
    stored["_yearOfRelease"] = "1993";
    stored["_isGatefold"] = "true";
    stored["_isSingle"] = "false";
    stored["_isCleanupAvailable"] = "true";
    stored["_isNeedCleanupAlert"] = "TRUE";
    stored["_coverCondition"] = "3";
    const QByteArray text = "[" + platform::writeJson(stored) + "]";
    const CollectionReadResult result = readText(text);
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_TRUE(result.skipped.isEmpty());
    EXPECT_EQ(result.entries[0]->yearOfRelease(), 1993);
    const QByteArray rewritten = CollectionWriter::write(result.entries);
    // The characters around each value matter. A digit right after the colon shows that no quote
    // was written, and the comma shows that the value ends there, so "1993" in quotes or 19930
    // would not match.
    for (const char* written : {"\"_yearOfRelease\":1993,", "\"_isGatefold\":true,", "\"_isSingle\":false,",
                                "\"_isCleanupAvailable\":true,", "\"_isNeedCleanupAlert\":true,",
                                "\"_coverCondition\":3,"})
        EXPECT_TRUE(rewritten.contains(written)) << written << " in " << rewritten.toStdString();
}

namespace {

QByteArray repeated(const QByteArray& element, std::size_t count)
{
    QByteArray text = "[";
    // One byte is allowed per element for its comma and two for the brackets. Three elements of
    // "{}" reserve 3 * 3 + 2 = 11 bytes for a text of 10, since the first has no comma. A count of
    // 0 gives "[]".
    text.reserve(static_cast<qsizetype>(count * (static_cast<std::size_t>(element.size()) + 1) + 2));
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += element;
    }
    return text + "]";
}

// An entry whose stored text is about `bytes` long, the bulk in its personal notes.
QByteArray entryOfSize(const char* id, std::size_t bytes)
{
    platform::JsonValue stored = storedWithEveryGroup();
    stored["_id"] = id;
    stored["_personalNotes"] = "";
    // The size is measured with empty notes, then the difference is filled with x, which takes one
    // byte and needs no escape. If the base came to 1500 bytes, asking for 2000 would add 500. A
    // request smaller than the base gives the base itself, as the subtraction would otherwise
    // wrap.
    const std::size_t base = static_cast<std::size_t>(platform::writeJson(stored).size());
    stored["_personalNotes"] = std::string(bytes > base ? bytes - base : 0, 'x');
    return platform::writeJson(stored);
}

QByteArray entryWithNotes(const char* id, const QByteArray& notes)
{
    platform::JsonValue stored = storedWithEveryGroup();
    stored["_id"] = id;
    stored["_notes"] = platform::JsonValue::array();
    QByteArray text = platform::writeJson(stored);
    // The notes are put in as text because no tree has to be built for them, however large they
    // are. The search text must match how writeJson spells an empty list; with a different
    // spelling nothing would be replaced and the entry would keep empty notes.
    text.replace("\"_notes\":[]", "\"_notes\":" + notes);
    return text;
}

// A description with its two members and n more, each of its own name.
QByteArray manyMembers(std::size_t n)
{
    // Each extra member takes at least 7 bytes, as in ,"m0":0 and one more for every further
    // digit. Callers derive n from a bound in bytes: a sixth of the entry bound gives more than
    // that bound.
    QByteArray text = R"({"value":"v","label":"l")";
    for (std::size_t i = 0; i < n; ++i)
        text += ",\"m" + QByteArray::number(static_cast<qulonglong>(i)) + "\":0";
    return text + "}";
}

} // namespace

// The file may come from a restored backup: whatever it holds, an element costs what
// a real entry can, elements that are no entry are left out and counted, and a file of
// more entries than any collection is refused, not loaded into all the memory there is.
TEST(CollectionReader, HostileFilesAreBounded)
{
    using R = CollectionReader;
    // An ordinary entry placed after the bad elements. Its being read shows that the reader finds
    // the end of what it refuses and carries on with the next element.
    const QByteArray fine = entryOfSize("fine", 2000);
    const QByteArray note = R"({"value":"n","label":"a note"})";
    // The counts are derived from bytes. Half the entry bound of "{}" takes 3 bytes apiece with
    // the comma, one and a half times the bound; a third of it of "[0]" takes 4 apiece, one and a
    // third times. The pairs around MAX_DESCRIPTIONS and around MAX_ENTRY_BYTES sit on both sides
    // of a limit, so a bound that is off in either direction shows.
    const struct {
        QByteArray text;
        std::size_t entries;
        std::size_t skipped;
        const char* why;
    } cases[] = {
        {repeated("{}", 3), 0, 3, "elements with nothing of an entry"},
        {"[" + fine + R"(,{"_id":null},{"_id":""},{"_id":"  "},{"_title":"no id"}])", 1, 4,
         "elements without an identifier"},
        {repeated("{}", 500), 0, 500, "all are counted, only the first reasons kept"},
        {"[" + entryOfSize("large", R::MAX_ENTRY_BYTES - 100) + "]", 1, 0, "an entry just within the bound"},
        {"[" + entryOfSize("too-large", R::MAX_ENTRY_BYTES + 100) + "," + fine + "]", 1, 1,
         "an entry beyond the bound, even in a plain text"},
        {"[" + entryWithNotes("notes", repeated(note, R::MAX_DESCRIPTIONS)) + "]", 1, 0,
         "as many descriptions as an entry takes"},
        {"[" + entryWithNotes("notes", repeated(note, R::MAX_DESCRIPTIONS + 1)) + "," + fine + "]", 1, 1,
         "one description more"},
        {"[" + entryWithNotes("notes", repeated("{}", R::MAX_ENTRY_BYTES / 2)) + "," + fine + "]", 1, 1,
         "descriptions of nothing, beyond the bound in bytes"},
        {"[" + entryWithNotes("nested", "[" + repeated("[0]", R::MAX_ENTRY_BYTES / 3) + "]") + "," + fine + "]", 1, 1,
         "one description that is a large tree"},
        {"[" + entryWithNotes("members", "[" + manyMembers(R::MAX_ENTRY_BYTES / 6) + "]") + "," + fine + "]", 1, 1,
         "one description of many members"},
        {"[" + entryWithNotes("kept", "[" + manyMembers(R::MAX_KEPT_DESCRIPTION_BYTES / 16) + "]") + "]", 1, 0,
         "a description of other members, within its bound"},
        {"[" + entryWithNotes("wide", "[" + manyMembers(R::MAX_KEPT_DESCRIPTION_BYTES / 8) + "]") + "," + fine + "]", 1,
         1, "a description of other members, beyond its bound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CollectionReadResult result = readText(c.text);
        EXPECT_EQ(result.entries.size(), c.entries);
        EXPECT_EQ(result.skippedCount, c.skipped);
        // skippedCount is the full number, while the list of reasons stops at MAX_REASONS. Code
        // that tells how many were left out has to use the count, not the size of the list.
        EXPECT_EQ(static_cast<std::size_t>(result.skipped.size()),
                  std::min(c.skipped, static_cast<std::size_t>(R::MAX_REASONS)));
        for (const auto& entry : result.entries)
            EXPECT_FALSE(entry->id().trimmed().isEmpty());
    }
    // value(0) gives an empty text when there is no reason at all, so the check fails in an
    // orderly way where [0] would be out of range.
    EXPECT_TRUE(readText(repeated("{}", 2)).skipped.value(0).contains("no identifier"));
    EXPECT_TRUE(readText("[" + entryOfSize("too-large", R::MAX_ENTRY_BYTES + 100) + "]")
                    .skipped.value(0)
                    .contains("larger than an entry can be"));

    // The count: nulls are passed over as ever, anything else counts.
    const QByteArray atTheBound = QByteArray("0,").repeated(static_cast<qsizetype>(R::MAX_ENTRIES));
    // Each 0 is no entry but counts towards the limit, so this list reaches it exactly. The null
    // at the end must not push it over.
    EXPECT_EQ(readText("[" + atTheBound + "null]").skippedCount, R::MAX_ENTRIES);
    // Caught by hand because the message is checked as well as the type. Returning without an
    // exception reaches ADD_FAILURE. Too many elements refuse the whole file, whereas one
    // oversized element is only skipped.
    try {
        readText("[" + atTheBound + "{}]");
        ADD_FAILURE() << "one more is refused";
    } catch (const CollectionTooLarge& e) {
        EXPECT_STREQ(e.what(), "it holds more than 1,000,000 entries, more than Tesmora can open");
    }
}

// The file reader passes over containers without building them; whatever member holds
// one, it must come to the same entry, or the same refusal, as the single-entry reader.
TEST(CollectionReader, ContainersInAnyMemberReadAsTheSingleEntryReaderReadsThem)
{
    const platform::JsonValue base = storedWithEveryGroup();
    const QByteArray good = platform::writeJson(base);
    // Two empty containers, one with nesting, and one shaped like a currency or description whose
    // value is an object. Each is tried in every member, including those the entry's groups do not
    // read.
    const char* containers[] = {"[]", "{}", R"([1,{"a":[2,"x"]},null])", R"({"label":"EUR","value":{"y":[]}})"};
    for (const auto& member : base.items()) {
        for (const char* container : containers) {
            platform::JsonValue stored = base;
            stored[member.key()] = platform::JsonValue::parse(container);
            // The good entry follows the altered one, so a container passed over by too little or
            // too much would spoil it too.
            const QByteArray text = "[" + platform::writeJson(stored) + "," + good + "]";
            const std::string where = member.key() + " = " + container;
            CollectionReadResult streamed;
            // A container in the wrong place may cost its element, but it must not fail the file.
            ASSERT_NO_THROW(streamed = readText(text)) << where;
            std::shared_ptr<TesmoraItem> single;
            // A refusal leaves single null, and that decides what the streaming reader is held to:
            // either one entry and one skipped element, or two entries.
            try {
                single = readStored(stored);
            } catch (const EntryReadError&) {
            }
            if (!single) {
                EXPECT_EQ(streamed.entries.size(), 1u) << where;
                EXPECT_EQ(streamed.skipped.size(), 1) << where;
                continue;
            }
            ASSERT_EQ(streamed.entries.size(), 2u) << where;
            // Comparing the written bytes covers every member the writer stores, with no list of
            // members to keep in step here.
            EXPECT_EQ(writeOne(streamed.entries[0]), writeOne(single)) << where;
        }
    }
}

TEST(CollectionReader, RawControlCharactersReadLikeEscapedOnes)
{
    const QByteArray golden = platform::readFile(testing_support::testData(QStringLiteral("collections/one-entry.json")));
    QByteArray raw = golden;
    // Six characters, the escape, become one raw byte, which strict JSON forbids inside a string.
    // The assertion after it makes sure that the golden file held such an escape; without one the
    // test would compare a text with itself.
    raw.replace("\\u0001", "\x01");
    ASSERT_NE(raw, golden);
    const CollectionReadResult streamed = readText(golden);
    const CollectionReadResult tolerated = readText(raw);
    ASSERT_EQ(streamed.entries.size(), 1u);
    ASSERT_EQ(tolerated.entries.size(), 1u);
    EXPECT_EQ(CollectionWriter::write(streamed.entries), CollectionWriter::write(tolerated.entries));
}

TEST(CollectionReader, LocalDatesAroundDaylightSavingChanges)
{
    // The zone belongs to the whole process, so it is kept for the end. qgetenv gives a null array
    // for an unset variable and an empty one for a variable set to nothing, and the restore below
    // needs that difference.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take up the changed variable; it has to follow each change of TZ.
    tzset();
    // In Berlin the clock went from 02:00 to 03:00 on 31 March 2024, so 02:30 did not exist, and
    // from 03:00 back to 02:00 on 27 October, so 02:30 came twice. 01:59:59 and 03:00:00 lie at
    // the edges of those hours.
    for (const char* text : {"2024-06-01 12:00:00", "2024-01-15 23:59:59", "2024-03-31 02:30:00" /* skipped */,
                             "2024-10-27 02:30:00" /* repeated */, "2024-03-31 01:59:59", "2024-10-27 03:00:00"}) {
        platform::JsonValue stored = storedWithEveryGroup();
        stored["_addedOnDate"] = text;
        const QDateTime read = readStored(stored)->addedOnDate();
        const QDateTime expected = platform::parseDateText(QString::fromLatin1(text));
        // The instant is compared as well as the text, because in the repeated hour two instants
        // one hour apart have the same text. These checks are not fatal, so a mismatch does not
        // keep the zone from being restored.
        EXPECT_EQ(read.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch()) << text;
        EXPECT_EQ(platform::formatDateText(read), platform::formatDateText(expected)) << text;
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(CollectionReader, EscapedTextsStayTheirOwnFromEntryToEntry)
{
    // Texts with escapes are unescaped into a buffer that the next entry reuses, and
    // repeated texts are shared between entries: neither may leak into the other.
    const QStringList artists{"Quote \"One\"", "Tab\tTwo", "Quote \"One\"", "Line\nThree", "Tab\tTwo"};
    // Artists 0 and 2 are equal, and so are 1 and 4, each time with another text between them, so
    // a shared text is asked for again after the buffer has held something else.
    std::vector<std::shared_ptr<TesmoraItem>> written;
    for (const QString& artist : artists) {
        auto e = std::make_shared<TesmoraItem>();
        e->set_id(QStringLiteral("id-") + QString::number(written.size()));
        e->set_artist(artist);
        e->set_title(artist + QStringLiteral(" title"));
        written.push_back(e);
    }
    // Several short escaped texts in one entry.
    auto many = std::make_shared<TesmoraItem>();
    // The five texts are three characters long once unescaped, each with a different escape in the
    // middle. A leftover from the text before would have the right length, so only the content can
    // show it.
    many->set_id(QStringLiteral("a\"1"));
    many->set_title(QStringLiteral("b\t2"));
    many->set_catalogueNumber(QStringLiteral("c\n3"));
    many->setProperty(u"_country", QStringLiteral("d\\4"));
    many->set_personalNotes(QStringLiteral("e\b5"));
    // Placed in front, which shifts the others by one: entry i belongs to artists[i - 1] in the
    // loop at the end.
    written.insert(written.begin(), many);

    const CollectionReadResult result = readText(CollectionWriter::write(written));
    ASSERT_EQ(result.entries.size(), written.size());
    const TesmoraItem& first = *result.entries.front();
    EXPECT_EQ(first.id(), "a\"1");
    EXPECT_EQ(first.title(), "b\t2");
    EXPECT_EQ(first.catalogueNumber(), "c\n3");
    EXPECT_EQ(first.country(), "d\\4");
    EXPECT_EQ(first.personalNotes(), "e\b5");
    for (std::size_t i = 1; i < written.size(); ++i) {
        EXPECT_EQ(result.entries[i]->artist(), artists[static_cast<qsizetype>(i - 1)]);
        EXPECT_EQ(result.entries[i]->title(), artists[static_cast<qsizetype>(i - 1)] + QStringLiteral(" title"));
    }
}

TEST(CollectionReader, RepeatedTextsShareOneCopyAcrossManyDistinctOnes)
{
    // Thousands of distinct names, each in two entries: the texts read must be the ones
    // written, and the two of a name one copy, however full the reader's table grows.
    QStringList names{QString(), QString(64, QLatin1Char('x')), QString(65, QLatin1Char('y')),
                      QStringLiteral("Bj\u00f6rk"), QString::fromUtf8("Björk")};
    // With the five names above this makes 3005, and two rounds make 6010 entries. The Björk
    // written with an escape and the one written out are the same text, so that name occurs four
    // times.
    for (int i = 0; i < 3000; ++i)
        names << QStringLiteral("Artist %1").arg(i);
    std::vector<std::shared_ptr<TesmoraItem>> written;
    // The rounds are outside, so the second copy of a name comes only after all the others have
    // been read once. Entries i and i + n therefore hold the same name with the whole list between
    // them.
    for (int round = 0; round < 2; ++round) {
        for (const QString& name : names) {
            auto e = std::make_shared<TesmoraItem>();
            e->set_id(QStringLiteral("id-%1").arg(written.size())); // an element without one is no entry
            e->set_artist(name);
            written.push_back(e);
        }
    }
    const CollectionReadResult result = readText(CollectionWriter::write(written));
    ASSERT_EQ(result.entries.size(), written.size());
    const auto n = static_cast<std::size_t>(names.size());
    for (std::size_t i = 0; i < n; ++i) {
        const QString& first = result.entries[i]->artist();
        const QString& second = result.entries[i + n]->artist();
        ASSERT_EQ(first, names[static_cast<qsizetype>(i)]) << i;
        ASSERT_EQ(second, names[static_cast<qsizetype>(i)]) << i;
        // Sharing is expected up to 64 bytes of UTF-8, not 64 characters. The name of 64 x is held
        // to it, and the one of 65 y is checked for its content only. An empty text is left out as
        // well.
        if (first.size() > 0 && first.toUtf8().size() <= 64) {
            // isSharedWith asks whether both strings use the same buffer, which equal contents
            // alone do not show.
            EXPECT_TRUE(first.isSharedWith(second)) << first.toStdString();
        }
    }
}

TEST(CollectionReader, ALargeFileReadsAsItsText)
{
    // Several megabytes: the mapped file's pages are handed back while it is read.
    std::vector<std::shared_ptr<TesmoraItem>> written;
    for (int i = 0; i < 3000; ++i) {
        auto e = sample::fullEntry();
        e->set_id(QStringLiteral("E-%1").arg(i));
        e->set_title(QStringLiteral("Title \"%1\"").arg(i)); // escaped texts too
        // These three members are not carried over from the file for such an entry. Setting them
        // beforehand to what reading gives lets the first written bytes serve as the reference for
        // the second.
        e->set_isSelected(false);
        e->set_isDiscogsImport(false);
        e->set_lostNotes(QString());
        written.push_back(e);
    }
    const QByteArray bytes = CollectionWriter::write(written);
    // 9 << 19 is 4,718,592 bytes, more than the 4,194,304 of 4 MB, so at least one such stretch is
    // passed before the end. If the sample entry shrank, this would fail rather than let the test
    // miss its purpose.
    ASSERT_GT(bytes.size(), 9 << 19) << "more than the 4 MB handed back at a time";
    const QString path = testing_support::makeTempDir(QStringLiteral("large")) + QStringLiteral("/saves.json");
    platform::writeFileAtomic(path, bytes);
    const CollectionReadResult result = CollectionReader::readFile(path);
    ASSERT_EQ(result.entries.size(), written.size());
    EXPECT_EQ(result.entries.back()->title(), "Title \"2999\"");
    // A plain comparison in EXPECT_TRUE keeps a failure from printing megabytes of text.
    EXPECT_TRUE(CollectionWriter::write(result.entries) == bytes) << "written again, the same bytes";
}

TEST(CollectionReader, DescriptionsComeBackAsTheyWereStored)
{
    const struct {
        const char* notes;
        const char* why;
    } cases[] = {
        {R"([{"value":"1","label":"A"}])", "the program's own form"},
        {R"([{"label":"B","value":"2"}])", "the two texts in another order"},
        {R"([{"value":"3","x":{"y":[1,"z",null]},"label":"C","n":2.5}])", "members of another version, in place"},
        {R"([7,"text",null,[1],{}])", "elements that are no description"},
        {R"([{"x":true},{"label":"D"}])", "a text the element lacks is not added"},
    };
    for (const auto& c : cases) {
        platform::JsonValue stored = storedWithEveryGroup();
        stored["_notes"] = platform::parseJson(std::string_view(c.notes));
        const QByteArray file = platform::writeJson(platform::JsonValue::array({stored}));
        // Both readers: the one a load streams through and the one of a single element.
        const std::shared_ptr<TesmoraItem> read[] = {readText(file).entries.at(0), readStored(stored)};
        // The result is compared as text with the literal, so member order counts: the first row
        // has value before label, the second the reverse, and both must come back in that order.
        for (const auto& entry : read) {
            const platform::JsonValue again = platform::parseJson(writeOne(entry)).at(0);
            EXPECT_EQ(platform::writeJson(again.at("_notes")).toStdString(), std::string(c.notes)) << c.why;
        }
    }
    platform::JsonValue stored = storedWithEveryGroup();
    stored["_notes"] = platform::parseJson(std::string_view(R"([{"value":"3","x":1,"label":"C"},5])"));
    const auto notes = readStored(stored)->notes();
    // Fatal and in this order: the notes must be present before their size is asked, and there
    // must be two before at(0) and at(1). The bare 5 takes a place in the list like any
    // description.
    ASSERT_TRUE(notes && notes->size() == 2);
    EXPECT_EQ(notes->at(0).label, "C") << "the texts are read as always";
    EXPECT_TRUE(notes->at(1).label.isNull());
}

TEST(CollectionReader, ADescriptionNamingATextTwiceKeepsItsLastValueInItsFirstPlace)
{
    // Only the streaming reader sees a repeated name: a tree keeps one of each.
    const struct {
        const char* notes;
        const char* label;
        const char* value;
        const char* written;
    } cases[] = {
        {R"([{"label":"A","value":"1","label":"B"}])", "B", "1", R"([{"label":"B","value":"1"}])"},
        {R"([{"value":"1","label":"A","value":"2"}])", "A", "2", R"([{"value":"2","label":"A"}])"},
        {R"([{"value":"1","value":"2","label":"A"}])", "A", "2", R"([{"value":"2","label":"A"}])"},
    };
    for (const auto& c : cases) {
        platform::JsonValue stored = storedWithEveryGroup();
        // A placeholder stands in the tree, and the notes replace it in the finished text, quotes
        // included. Parsed into the tree instead, the repeated name would be gone before the
        // reader saw it.
        stored["_notes"] = "@notes@";
        QByteArray file = platform::writeJson(platform::JsonValue::array({stored}));
        file.replace("\"@notes@\"", c.notes);
        const auto entry = readText(file).entries.at(0);
        ASSERT_TRUE(entry->notes() && entry->notes()->size() == 1) << c.notes;
        EXPECT_EQ(entry->notes()->at(0).label, c.label) << c.notes;
        EXPECT_EQ(entry->notes()->at(0).value, c.value) << c.notes;
        // In the first row the names come as label A, value 1, label B. The second label replaces
        // A where A stood, so label is written before value; appending it at the end would give
        // the reverse order.
        const platform::JsonValue again = platform::parseJson(writeOne(entry)).at(0);
        EXPECT_EQ(platform::writeJson(again.at("_notes")).toStdString(), std::string(c.written)) << c.notes;
    }
}

// The list pairs lengths that could be confused: "é" has two bytes like "ab", "éé" four like
// "abcd", and "abcdefgé" nine like "abcdefghi". The last two names agree in fifteen characters and
// differ in the sixteenth, so comparing only a beginning would take one for the other.
TEST(CollectionReader, ShortAndNonAsciiRepeatedTextsAreFoundAgain)
{
    // Texts of every short length, and texts beyond ASCII as long in bytes as others
    // are in characters: each is read back as written, its two copies one.
    const QStringList names{QString(""),
                            QStringLiteral("a"),
                            QStringLiteral("ab"),
                            QString::fromUtf8("é"),
                            QStringLiteral("abc"),
                            QStringLiteral("abcd"),
                            QString::fromUtf8("éé"),
                            QStringLiteral("abcde"),
                            QStringLiteral("abcdefg"),
                            QStringLiteral("abcdefgh"),
                            QStringLiteral("abcdefghi"),
                            QString::fromUtf8("abcdefgé"),
                            QString::fromUtf8("東京"),
                            QString::fromUtf8("🎵 x"),
                            QStringLiteral("abcdefghabcdefgh"),
                            QStringLiteral("abcdefghabcdefgi")};
    std::vector<std::shared_ptr<TesmoraItem>> written;
    for (int round = 0; round < 2; ++round) {
        for (const QString& name : names) {
            auto e = std::make_shared<TesmoraItem>();
            e->set_id(QStringLiteral("id-%1").arg(written.size())); // an element without one is no entry
            e->set_artist(name);
            // The same text in a second member of the same entry, so that sharing can be checked
            // across members and not just across entries.
            e->setProperty(u"_country", name);
            written.push_back(e);
        }
    }
    const CollectionReadResult result = readText(CollectionWriter::write(written));
    ASSERT_EQ(result.entries.size(), written.size());
    const auto n = static_cast<std::size_t>(names.size());
    for (std::size_t i = 0; i < n; ++i) {
        const QString& name = names[static_cast<qsizetype>(i)];
        for (const auto& entry : {result.entries[i], result.entries[i + n]}) {
            EXPECT_EQ(entry->artist(), name);
            EXPECT_EQ(entry->country(), name);
        }
        // Empty names are compared by content above but are not held to sharing a buffer.
        if (!name.isEmpty()) {
            EXPECT_TRUE(result.entries[i]->artist().isSharedWith(result.entries[i + n]->artist())) << i;
            EXPECT_TRUE(result.entries[i]->artist().isSharedWith(result.entries[i + n]->country())) << i;
        }
    }
}

TEST(CollectionReader, TextsBeyondAsciiReadBackAsTheyWereWritten)
{
    // Code points at the edges of each UTF-8 length, between ASCII runs around sixteen
    // bytes long, and U+FEFF inside a text and at its start (where Qt's decoder would drop
    // it as a file's mark: a text saved and read again keeps it).
    const QString ascii15(15, QLatin1Char('a'));
    // The two runs are one short of sixteen and one past it. After fifteen letters the two bytes
    // of é lie at offsets 15 and 16, on both sides of a sixteen-byte edge, where a decoder that
    // takes ASCII in blocks has to change over.
    const QString ascii17(17, QLatin1Char('b'));
    const QStringList texts{QString::fromUcs4(U"\u0080\u07FF\u0800\uFFFF"),
                            QString::fromUcs4(U"\U00010000\U0010FFFF\uE000\uD7FF"),
                            ascii15 + QString::fromUcs4(U"\u00E9") + ascii17 + QString::fromUcs4(U"\U0001F3B5"),
                            ascii17 + QString::fromUcs4(U"\u6771\u4EAC") + ascii15,
                            QStringLiteral("x") + QChar(0xFEFF) + QStringLiteral("y"),
                            QChar(0xFEFF) + QStringLiteral("after a mark"),
                            QString::fromUcs4(U"\U0001F3B8\U0001F3A4") + QString(40, QLatin1Char('c'))};
    std::vector<std::shared_ptr<TesmoraItem>> written;
    for (const QString& text : texts) {
        auto e = std::make_shared<TesmoraItem>();
        e->set_id(QStringLiteral("id-%1").arg(written.size())); // an element without one is no entry
        e->set_title(text);
        // The text is stored as title and as artist, and both are checked, so it has to come
        // through whichever way each member is read.
        e->set_artist(text);
        written.push_back(e);
    }
    const CollectionReadResult result = readText(CollectionWriter::write(written));
    ASSERT_EQ(result.entries.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const QString& expected = texts[static_cast<qsizetype>(i)];
        EXPECT_EQ(result.entries[i]->title(), expected) << i;
        EXPECT_EQ(result.entries[i]->artist(), expected) << i;
    }
    EXPECT_EQ(result.entries[5]->title(), QChar(0xFEFF) + QStringLiteral("after a mark"));
    const std::vector<std::shared_ptr<TesmoraItem>> readBack{result.entries[5]};
    // The mark's three bytes must follow the opening quote directly. The literal is split after
    // \xBF because the a of "after" is a hex digit and would be drawn into the escape.
    EXPECT_TRUE(CollectionWriter::write(readBack).contains("\"_title\":\"\xEF\xBB\xBF" "after a mark\""))
        << "saved again with its mark";
}
