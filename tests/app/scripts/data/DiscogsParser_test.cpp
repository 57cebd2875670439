// A Discogs result turned into a new collection entry: type and size, year, disc count,
// notes, the artist/title split, missing values, and the store refusing a second import.
#include "scripts/data/DiscogsParser.h"

#include "platform/FileIO.h"
#include "scripts/data/DataManager.h"
#include "scripts/data/UIDUtil.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

using tesmora::DiscogsParser;
using tesmora::DiscogsResultsItem;
using tesmora::TesmoraItem;

namespace {

// Takes the JSON text of one search result through both conversion steps, text to result object
// and result object to entry. The tests pass only the fields they are about, so the other fields
// of the entry come from missing input.
std::shared_ptr<TesmoraItem> import(const std::string& element)
{
    return DiscogsParser::getNewKestoItem(DiscogsResultsItem::objectFromString(platform::parseJson(element)));
}

} // namespace

// Words are matched without regard to case, and an unknown type word does not stop the size from
// being read: Cassette with SP gives Vinyl and SP. Where no word names a size, the result is LP.
TEST(DiscogsParser, FormatWordsGiveTypeAndVinylSize)
{
    struct Case {
        const char* format;
        const char* type;
        const char* size;
        const char* why;
    } cases[] = {
        {R"(["vinyl", "ep"])", "Vinyl", "EP", "lower case matches"},
        {R"(["ViNyL", "Sp"])", "Vinyl", "SP", "mixed case too"},
        {R"(["CD", "LP"])", "CD", "LP", "a CD keeps the default size"},
        {R"(["Cassette", "SP"])", "Vinyl", "SP", "unknown type keeps Vinyl, whose size still reads"},
        {R"([])", "Vinyl", "LP", "empty list: defaults"},
        {R"(["Vinyl", "45 RPM"])", "Vinyl", "LP", "a speed is no size"},
        {R"(null)", "Vinyl", "LP", "missing: defaults"},
    };
    for (const Case& c : cases) {
        // Each row is pasted in as raw JSON, so the last one becomes {"format": null}, a key that
        // is present with a null value.
        const auto item = import(std::string(R"({"format": )") + c.format + "}");
        EXPECT_EQ(item->type(), c.type) << c.why;
        EXPECT_EQ(item->vinylSize(), c.size) << c.why;
    }
}

// A size word such as LP, EP or SP beats a size inferred from 7" or Single, wherever it stands: 7"
// followed by EP gives EP. For the speed the first one named counts, and 33 ⅓ RPM is stored as the
// text 33.5 RPM, which is also the default. For a CD neither is read, so Single and 45 RPM leave
// LP and 33.5 RPM.
TEST(DiscogsParser, FormatWordsGiveAVinylsSizeAndSpeed)
{
    struct Case {
        const char* format;
        const char* size;
        const char* speed;
        const char* why;
    } cases[] = {
        {R"(["Vinyl", "7\"", "45 RPM", "Single"])", "SP", "45 RPM", "a 7\" single at 45"},
        {R"(["Vinyl", "7\"", "33 ⅓ RPM", "EP"])", "EP", "33.5 RPM", "a later word naming the size decides"},
        {R"(["Vinyl", "7\""])", "SP", "33.5 RPM", "a 7\" record is a single; no speed named keeps 33"},
        {R"(["Vinyl", "12\"", "45 RPM", "Single"])", "SP", "45 RPM", "a 12\" single"},
        {R"(["Vinyl", "LP", "Album", "Single"])", "LP", "33.5 RPM", "the named size wins over Single"},
        {R"(["Shellac", "10\"", "78 RPM"])", "LP", "78 RPM", "a 10\" record names no size; its speed reads"},
        {R"(["Vinyl", "LP", "33 ⅓ RPM", "45 RPM"])", "LP", "33.5 RPM", "the first speed named"},
        {R"(["CD", "Single", "45 RPM"])", "LP", "33.5 RPM", "a CD keeps the vinyl defaults"},
    };
    for (const Case& c : cases) {
        const auto item = import(std::string(R"({"format": )") + c.format + "}");
        EXPECT_EQ(item->vinylSize(), c.size) << c.why;
        EXPECT_EQ(item->vinylSpeed(), c.speed) << c.why;
    }

    // The recorded 7" single reads as one in its summary too.
    const auto answer = platform::parseJson(platform::readFile(testing_support::testData("discogs/results-25.json")));
    // Index 1 is the second result of the recorded answer.
    const auto single = DiscogsParser::getNewKestoItem(DiscogsResultsItem::objectFromString(answer["results"][1]));
    EXPECT_EQ(single->vinylSize(), "SP");
    EXPECT_EQ(single->vinylSpeed(), "45 RPM");
    // Only the end of the summary is compared, so changes to its beginning do not break this test.
    // The expected text has 45 RPM twice, once before Single and once after SP.
    EXPECT_TRUE(single->longDetails().endsWith(QStringLiteral("7\", 45 RPM, Single, SP, 45 RPM, Stereo")))
        << single->longDetails().toStdString();
}

// The two numbers follow different rules. A year may be text or a number, and text counts up to
// its first non-digit, so "1973-05" gives 1973. A quantity must be a JSON number, so the text "2"
// gives 0. A value above 2147483647 does not fit an int and also gives 0 instead of a wrapped
// number.
TEST(DiscogsParser, YearAndDiscCountAreIntegers)
{
    struct Case {
        const char* fields;
        int year;
        int discs;
        const char* why;
    } cases[] = {
        {R"("year": "1973-05", "format_quantity": 2)", 1973, 2, "leading integer of the year"},
        {R"("year": "1998", "format_quantity": 2.0)", 1998, 2, "a whole float counts"},
        {R"("year": "", "format_quantity": null)", 0, 0, "empty year, null quantity"},
        {R"("format_quantity": "2")", 0, 0, "missing year; a quantity that is no number"},
        {R"("year": 1984)", 1984, 0, "numeric year"},
        {R"("year": "circa 1970")", 0, 0, "no leading number"},
        {R"("year": "99999999999")", 0, 0, "too large for an int"},
    };
    for (const Case& c : cases) {
        // Rows hold whole key and value pairs, so a row can leave a key out altogether: the 1984
        // row has no quantity and expects 0 discs.
        const auto item = import(std::string("{") + c.fields + "}");
        EXPECT_EQ(item->yearOfRelease(), c.year) << c.why;
        EXPECT_EQ(item->numberOfDisc(), c.discs) << c.why;
    }
}

// In effect the first hyphen is the border, with or without spaces around it, and the spaces
// beside it are dropped. "A-B - C" therefore gives artist A and title "B - C", while later hyphens
// stay in the title with their spaces.
TEST(DiscogsParser, TitleSplitsAtEveryHyphen)
{
    struct Case {
        const char* title;
        const char* artist;
        const char* name;
        const char* why;
    } cases[] = {
        {R"("A - B")", "A", "B", "artist and title"},
        {R"("A - B - C")", "A", "B - C", "a second hyphen stays in the title"},
        {R"("A-B - C")", "A", "B - C", "a hyphen in the artist's name splits there"},
        {R"("A")", "A", "", "no hyphen: all artist"},
        {R"(null)", "", "", "no title: both empty"},
    };
    for (const Case& c : cases) {
        const auto item = import(std::string(R"({"title": )") + c.title + "}");
        EXPECT_EQ(item->artist(), c.artist) << c.why;
        EXPECT_EQ(item->title(), c.name) << c.why;
        // A null QString compares equal to an empty one, so the comparisons above cannot tell them
        // apart. These checks pin that a missing artist or title is empty text and not null.
        EXPECT_FALSE(item->artist().isNull()) << c.why;
        EXPECT_FALSE(item->title().isNull()) << c.why;
    }
}

// Labels keep the order of the descriptions, with the text of the same format object behind them.
// Objects after the first add nothing, so the "X" of the second one must not appear.
TEST(DiscogsParser, NotesComeFromTheFirstFormatsDescriptionsAndText)
{
    struct Case {
        const char* formats;
        QStringList labels;
        const char* why;
    } cases[] = {
        {R"([{"descriptions": ["LP", "Album", "Reissue"], "text": "Gatefold"}, {"descriptions": ["X"]}])",
         {"LP", "Album", "Reissue", "Gatefold"}, "three descriptions and the text last; the second object unread"},
        {R"([{"descriptions": ["7\"", "Single"]}])", {"7\"", "Single"}, "no text"},
        {R"([{"name": "Vinyl", "text": "Red"}])", {"Red"}, "no descriptions: the text alone"},
        {R"([{"descriptions": ["LP"], "text": null}])", {"LP"}, "null text adds nothing"},
        {R"([])", {}, "empty formats"},
        {R"(null)", {}, "missing formats"},
    };
    for (const Case& c : cases) {
        const auto item = import(std::string(R"({"formats": )") + c.formats + "}");
        // Even with empty or null formats the entry holds a list, just one without notes. The
        // assertion also guards the dereference below, which needs a value.
        ASSERT_TRUE(item->notes().has_value()) << c.why;
        QStringList labels;
        QSet<QString> ids;
        for (const auto& note : *item->notes()) {
            labels << note.label;
            EXPECT_TRUE(tesmora::UIDUtil::isUID(note.value)) << c.why;
            // Equal identifiers collapse in the set, so four notes must leave four members for the
            // size check after the loop to hold.
            ids.insert(note.value);
        }
        EXPECT_EQ(labels, c.labels) << c.why;
        EXPECT_EQ(ids.size(), c.labels.size()) << "every note has its own identifier: " << c.why;
    }
}

TEST(DiscogsParser, RecordedResultMapsToAnEntryAndTheResultStaysUnchanged)
{
    const auto answer = platform::parseJson(platform::readFile(testing_support::testData("discogs/results-2.json")));
    const DiscogsResultsItem result = DiscogsResultsItem::objectFromString(answer["results"][0]);
    // The snapshot has to be taken before the conversion, as it is what the result is compared
    // with afterwards.
    const auto before = DiscogsResultsItem::toAnonymousObject(result);
    const auto item = DiscogsParser::getNewKestoItem(result);
    EXPECT_EQ(DiscogsResultsItem::toAnonymousObject(result), before);

    EXPECT_EQ(item->id(), "1234561");
    EXPECT_EQ(item->type(), "Vinyl");
    EXPECT_EQ(item->vinylSize(), "LP");
    EXPECT_EQ(item->publisherLabel(), "Harbour Records");
    EXPECT_EQ(item->country(), "US");
    EXPECT_EQ(item->yearOfRelease(), 1973);
    EXPECT_EQ(item->catalogueNumber(), "TSM 001");
    // The {base} text is expected literally: nothing on the way from the file to the entry
    // replaces it.
    EXPECT_EQ(item->thumbImage(), "{base}/discogs/picture/ok/thumb-1.jpg");
    EXPECT_EQ(item->coverImage(), "{base}/discogs/picture/ok/cover-1.jpg");
    EXPECT_EQ(item->numberOfDisc(), 1);
    EXPECT_EQ(item->artist(), "Marlow Fenn");
    EXPECT_EQ(item->title(), "Night Ferry");
    EXPECT_TRUE(item->isDiscogsImport());
    EXPECT_FALSE(item->longDetails().isEmpty());

    // A whole number written as a float must become an identifier without a decimal part,
    // 1234567.0 giving "1234567". An empty label list gives a null publisher, unlike artist and
    // title, which are empty but not null when missing.
    const auto sparse = import(R"({"label": [], "id": 1234567.0})");
    EXPECT_TRUE(sparse->publisherLabel().isNull()) << "an empty label list leaves no publisher";
    EXPECT_EQ(sparse->id(), "1234567");
}

// Both calls convert the same result into separate objects, so the refusal cannot rest on the
// pointer being the same. The refused entry must not be appended either, which the length of 1
// shows.
TEST(DiscogsParser, TheStoreRefusesASecondImportOfTheSameRelease)
{
    // A new temporary folder keeps entries of other tests out of this store.
    tesmora::DataManager store(testing_support::makeTempDir(QStringLiteral("parser-store")));
    const auto answer = platform::parseJson(platform::readFile(testing_support::testData("discogs/results-2.json")));
    const DiscogsResultsItem result = DiscogsResultsItem::objectFromString(answer["results"][1]);
    EXPECT_TRUE(store.addItem(DiscogsParser::getNewKestoItem(result), false));
    EXPECT_FALSE(store.addItem(DiscogsParser::getNewKestoItem(result), false));
    EXPECT_EQ(store.getCollection()->length(), 1);
}
