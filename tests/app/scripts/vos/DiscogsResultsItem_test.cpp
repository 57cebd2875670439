// A Discogs search result read from one answer element: conversions, missing keys, the
// trimmed label text and the clipboard object.
#include "scripts/vos/DiscogsResultsItem.h"

#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using platform::JsonValue;
using tesmora::DiscogsResultsItem;

namespace {

// Takes the JSON as text so that each case can show its element in full, and goes through the same
// parser as the recorded answer further down.
DiscogsResultsItem fromJson(const char* text)
{
    return DiscogsResultsItem::objectFromString(platform::parseJson(std::string_view(text)));
}

} // namespace

TEST(DiscogsResultsItem, LabelsBecomeAtMostFourLinesAndAnEllipsis)
{
    // Up to four labels are joined with line breaks, and anything beyond them becomes a single
    // "..." line. Five and six labels therefore give the same five lines. labelNull tells a
    // missing list from an empty one, though both give an empty text.
    struct Case {
        const char* element;
        QString trimmed;
        bool labelNull;
        const char* why;
    } cases[] = {
        {R"({"label": []})", "", false, "no label: empty text"},
        {R"({"label": ["A", "B", "C"]})", "A\nB\nC", false, "three lines, no trailing break"},
        {R"({"label": ["A", "B", "C", "D"]})", "A\nB\nC\nD", false, "four fit"},
        {R"({"label": ["A", "B", "C", "D", "E"]})", "A\nB\nC\nD\n...", false, "the fifth becomes ..."},
        {R"({"label": ["A", "B", "C", "D", "E", "F"]})", "A\nB\nC\nD\n...", false, "more than five too"},
        {R"({})", "", true, "missing label: null list, empty text"},
        {R"({"label": null})", "", true, "null label alike"},
        {R"({"label": "Harbour"})", "", true, "a text is no list"},
    };
    for (const Case& c : cases) {
        const DiscogsResultsItem item = fromJson(c.element);
        EXPECT_EQ(item.labelTrimmed(), c.trimmed) << c.why;
        // Qt compares a null and an empty QString as equal, so the check above cannot tell them
        // apart. The trimmed text must be empty but not null, even without a label list.
        EXPECT_FALSE(item.labelTrimmed().isNull()) << c.why;
        EXPECT_EQ(!item.label().has_value(), c.labelNull) << c.why;
    }
}

TEST(DiscogsResultsItem, NumbersBecomePlainDecimalTextAndMissingKeysNull)
{
    // A member given as {} is a null QString, meaning that no text is expected. The number 0 is a
    // real value and must come out as "0", while null, arrays and objects give null.
    struct Case {
        const char* element;
        QString year, masterId, country;
        const char* why;
    } cases[] = {
        {R"({"year": "1973", "master_id": 98001, "country": "UK"})", "1973", "98001", "UK", "texts and an integer"},
        {R"({"year": 1984, "master_id": 0})", "1984", "0", {}, "numeric year; master_id 0 is \"0\""},
        {R"({"year": 1984.0, "master_id": 1234567.0})", "1984", "1234567", {}, "whole floats lose the .0"},
        {R"({"year": 1.234567e6})", "1234567", {}, {}, "never in exponent form"},
        {R"({"year": null, "country": true})", {}, {}, "true", "null stays null; a flag is its word"},
        {R"({"year": [1973], "country": {"name": "UK"}})", {}, {}, {}, "containers are no text"},
    };
    for (const Case& c : cases) {
        const DiscogsResultsItem item = fromJson(c.element);
        EXPECT_EQ(item.year(), c.year) << c.why;
        // Equality alone would let an empty text pass for a missing one, so nullness is compared
        // separately.
        EXPECT_EQ(item.year().isNull(), c.year.isNull()) << c.why;
        EXPECT_EQ(item.master_id(), c.masterId) << c.why;
        EXPECT_EQ(item.master_id().isNull(), c.masterId.isNull()) << c.why;
        EXPECT_EQ(item.country(), c.country) << c.why;
    }
}

TEST(DiscogsResultsItem, RecordedAnswerElementFillsEveryProperty)
{
    // Reads a stored search answer and takes the first entry of its results, so the key names are
    // tested as they stand in a whole answer.
    const JsonValue answer = platform::parseJson(platform::readFile(testing_support::testData("discogs/results-2.json")));
    const DiscogsResultsItem item = DiscogsResultsItem::objectFromString(answer["results"][0]);
    EXPECT_EQ(item.country(), "US");
    EXPECT_EQ(item.year(), "1973");
    // The lists are optional, and comparing one with a plain list succeeds only if it holds a
    // value and that value is equal.
    EXPECT_EQ(item.format(), QStringList({"Vinyl", "LP", "Album", "Reissue"}));
    EXPECT_EQ(item.label(), QStringList({"Harbour Records", "Fenn Music Ltd."}));
    // Two labels are under the limit of four, so both appear and no dots are added.
    EXPECT_EQ(item.labelTrimmed(), "Harbour Records\nFenn Music Ltd.");
    EXPECT_EQ(item.type(), "release");
    EXPECT_EQ(item.genre(), QStringList({"Rock"}));
    EXPECT_EQ(item.style(), QStringList({"Prog Rock"}));
    // The id stays a JSON value and is compared as a number, unlike master_id, which is turned
    // into text.
    EXPECT_EQ(item.id(), JsonValue(1234561));
    EXPECT_EQ(item.barcode(), QStringList({"5 012345 678901"}));
    EXPECT_TRUE(item.user_data().is_object());
    EXPECT_EQ(item.master_id(), "98001");
    EXPECT_EQ(item.master_url(), "https://api.discogs.com/masters/98001");
    EXPECT_EQ(item.uri(), "/release/1234561-Marlow-Fenn-Night-Ferry");
    EXPECT_EQ(item.catno(), "TSM 001");
    EXPECT_EQ(item.title(), "Marlow Fenn - Night Ferry");
    // The {base} part comes through unchanged: reading an element does not fill in addresses.
    EXPECT_EQ(item.thumb(), "{base}/discogs/picture/ok/thumb-1.jpg");
    EXPECT_EQ(item.cover_image(), "{base}/discogs/picture/ok/cover-1.jpg");
    EXPECT_EQ(item.resource_url(), "https://api.discogs.com/releases/1234561");
    EXPECT_EQ(item.community()["have"], JsonValue(41));
    EXPECT_EQ(item.format_quantity(), JsonValue(1));
    // Indexing makes sense only on an array, so another shape ends the test before the next line.
    ASSERT_TRUE(item.formats().is_array());
    EXPECT_EQ(item.formats()[0]["text"], JsonValue("Gatefold"));
    // Selection belongs to the view and not to the answer, and it starts out false.
    EXPECT_FALSE(item.isSelected());
}

TEST(DiscogsResultsItem, ElementsOfAnyShapeGiveNullsNotFailures)
{
    // Elements that are not objects behave like an object without keys. In the last one the keys
    // exist but hold a text where a list is expected and a null, and the result is the same.
    for (const char* element : {"{}", "null", "42", "\"text\"", "[1, 2]", R"({"formats": "Vinyl", "id": null})"}) {
        const DiscogsResultsItem item = fromJson(element);
        EXPECT_TRUE(item.title().isNull()) << element;
        EXPECT_FALSE(item.format().has_value()) << element;
        EXPECT_TRUE(item.formats().is_null()) << element;
        EXPECT_TRUE(item.id().is_null()) << element;
        EXPECT_EQ(item.labelTrimmed(), "") << element;
    }
}

TEST(DiscogsResultsItem, ClipboardObjectHasTheTwentyTwoKeysInOrderWithNulls)
{
    // The order is not alphabetical, so an object that sorted its keys would fail here. Comparing
    // the whole list also catches a key that was added, dropped or renamed.
    const QStringList order = {"ResourceUrl", "FormatQuantity", "MasterUrl", "Thumb", "Title", "Formats",
                               "Catno", "UserData", "Country", "Community", "MasterId", "Id",
                               "Uri", "Label", "Style", "Genre", "Format", "Type",
                               "Year", "LabelTrimmed", "Barcode", "CoverImage"};
    DiscogsResultsItem sparse = fromJson(R"({"id": 7, "title": "A - B", "label": ["L1", "L2"]})");
    // Set to true on purpose: the flag then holds something other than its starting value and
    // still must not show up among the keys.
    sparse.set_isSelected(true);
    const JsonValue copy = DiscogsResultsItem::toAnonymousObject(sparse);
    QStringList keys;
    for (const auto& [key, value] : copy.items())
        keys << QString::fromStdString(key);
    EXPECT_EQ(keys, order) << "isSelected is not part of it";
    EXPECT_EQ(copy["Id"], JsonValue(7));
    EXPECT_EQ(copy["Title"], JsonValue("A - B"));
    EXPECT_EQ(copy["Label"], JsonValue::parse(R"(["L1","L2"])"));
    // This entry has no key of its own in the element; it is worked out from the two labels.
    EXPECT_EQ(copy["LabelTrimmed"], JsonValue("L1\nL2"));
    // The key list was compared above, so a null here is a stored null and not a key that was left
    // out.
    for (const char* absent : {"ResourceUrl", "FormatQuantity", "Formats", "UserData", "Country", "Community",
                               "MasterId", "Style", "Year", "Barcode", "CoverImage"})
        EXPECT_TRUE(copy[absent].is_null()) << absent;
}
