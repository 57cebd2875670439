// The choice tables: exact texts (misspellings are stored data), shared lists, the
// year list and the shipped country list.
#include "scripts/vos/FormItems.h"
#include "support/TestSupport.h"

#include "kit/assets/AssetError.h"
#include "kit/assets/Assets.h"
#include "platform/FileIO.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tesmora;

namespace {

// Copies the table into a QStringList so that it can be compared with the expected texts in one
// step, including order and length.
QStringList textsOf(const kit::ArrayCollection<QString>& table)
{
    return QStringList(table.array().begin(), table.array().end());
}

} // namespace

TEST(FormItems, SortChooserRowsCarryTheirOrder)
{
    const auto& rows = FormItems::SORT_BY_COLLECTION().array();
    const QStringList labels{"Date addition", "Title",           "Artist name", "Year of release", "Publisher",
                             "Cover condition", "Media Condition", "Price",       "Giftted by"};
    // Stops the test on a wrong count, because the loop uses the same index for the rows and for
    // the nine labels.
    ASSERT_EQ(rows.size(), 9u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, labels[static_cast<qsizetype>(i)]);
        // The position of a row must equal the index of its sort type. Moving a row therefore
        // needs the matching change in sortTypeIndex, or the chooser and the index would disagree.
        EXPECT_EQ(sortTypeIndex(rows[i].value), static_cast<int>(i));
    }
    EXPECT_EQ(rows.back().value, SortType::ByGiftedBy);
}

TEST(FormItems, TypeFilterStartsWithAll)
{
    const auto& rows = FormItems::FILTER_BY_TYPES().array();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "All");
    // The row named All carries a null value and not the text "All", whereas the other two rows
    // repeat their label as the value.
    EXPECT_TRUE(rows[0].value.isNull());
    EXPECT_EQ(rows[1], (LabelValue{"Vinyl", "Vinyl"}));
    EXPECT_EQ(rows[2], (LabelValue{"CD", "CD"}));
}

TEST(FormItems, TextTablesAreExact)
{
    // The table is held by reference, so the shared list itself is read and not a copy. Spelling,
    // order and number of entries all count.
    const struct {
        kit::ArrayCollection<QString>& table;
        QStringList texts;
    } cases[] = {
        {FormItems::ADDEDON_TYPES(), {"Undated", "I have a date"}},
        {FormItems::ACQUISITION_TYPES(),
         {"Purchased", "Gifted", "Inherited", "Promotional Copy", "Special Occasion", "Lost"}},
        {FormItems::CHANNEL_TYPES(), {"Mono", "Stereo", "Quadraphonic", "5.1 Surround", "7.1 Surround", "Ambisonics"}},
        {FormItems::GENRE_TYPES(),
         {"Pop", "Rock", "Hip-Hop/Rap", "Indian Film Music", "Electronic/EDM", "Jazz", "Classical", "R & B/Soul",
          "Folk", "Country", "Reggae", "Metal", "Other"}},
        {FormItems::STORE_TYPES(),
         {"Online store", "Thrift store", "Flea market", "Garage sale", "Estage sale", "Fair", "From someone"}},
        {FormItems::INHERITION_TYPES(), {"Family", "Parent", "Relatives"}},
        {FormItems::PROMOTIONAL_INHERITION_TYPES(), {"Store", "Label company"}},
        {FormItems::GIFTING_RELATION_TYPES(), {"Parent", "Friend", "Special person", "Spouse", "Son/daughter", "Relatives"}},
        {FormItems::GIFTING_OCCASION_TYPES(), {"Birthday", "Wedding", "Holiday", "Spl. occasion", "Other"}},
        {FormItems::SPL_SOURCE_TYPES(),
         {"Tour merchandise", "Won", "Found in free bin!", "Label/artist mailing list", "Own pressing", "Other"}},
        {FormItems::LOSS_TYPES(),
         {"Theft", "Given to someone", "Lost in transit", "Someone who never returned", "Looted", "Other"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textsOf(c.table), c.texts);
    // Compares addresses: two calls must hand out the same object, so a change made through one is
    // seen through the other.
    EXPECT_EQ(&FormItems::GENRE_TYPES(), &FormItems::GENRE_TYPES()) << "one shared list";
}

TEST(FormItems, DateChoiceIsStoredAsDatedOrUndated)
{
    EXPECT_EQ(FormItems::addedOnTypeFor(0), "Undated");
    EXPECT_EQ(FormItems::addedOnTypeFor(1), "Dated") << "not the row text";
}

TEST(FormItems, CurrenciesByCode)
{
    const auto& rows = FormItems::CURRENCIES().array();
    // Codes and symbols are parallel lists: position i in both describes row i, so a new currency
    // must go into both at the same place.
    const QStringList codes{"CNY", "EUR", "GBP", "HKD", "INR", "JPY", "RUB", "SGD", "USD"};
    const QStringList symbols{"\u00A5", "\u20AC", "\u00A3", "HK$", "\u20B9", "\u00A5", "\u20BD", "S$", "$"};
    ASSERT_EQ(rows.size(), 9u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, codes[static_cast<qsizetype>(i)]);
        EXPECT_EQ(rows[i].value, symbols[static_cast<qsizetype>(i)]);
    }
    EXPECT_EQ(rows[0].value, rows[5].value) << "CNY and JPY share the yen sign: look currencies up by code";
}

TEST(FormItems, YearsFrom1950ToThisYear)
{
    const int year = QDate::currentDate().year();
    const auto& years = FormItems::YEARS().array();
    // Both ends are included, hence 1949 and not 1950 is subtracted: in 2000 the list would have
    // 2000 - 1949 = 51 entries, from 1950 to 2000.
    ASSERT_EQ(static_cast<int>(years.size()), year - 1949);
    EXPECT_EQ(years.front(), 1950);
    EXPECT_EQ(years.back(), year);
    // The list is built once and shared, so repeated calls give the same object.
    EXPECT_EQ(&FormItems::YEARS(), &FormItems::YEARS());
}

TEST(FormItems, CountriesComeFromTheShippedAsset)
{
    // A library without the asset: the read fails and is tried again next time.
    const QString empty = testing_support::makeTempDir(QStringLiteral("assets"));
    // The manifest is valid but lists no assets, so the library can be set up and only the country
    // list is missing from it.
    platform::writeFileAtomic(empty + QStringLiteral("/manifest/default.json"), R"({"name":"default","assets":[]})");
    kit::Assets::init(empty + QLatin1Char('/'));
    // The failing call has to come before the successful one. Once the list has been read it is
    // shared by later calls, and this line would no longer throw; for the same reason no earlier
    // test in the same process may ask for the countries.
    EXPECT_THROW(FormItems::COUNTRIES(), kit::AssetError);

    // Points the library at the real assets. The call below succeeds only because the failure
    // above left no half-made list behind.
    kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
    const auto& countries = FormItems::COUNTRIES().array();
    // Guards the access to the first entry, which needs a list that is not empty.
    ASSERT_EQ(countries.size(), 249u);
    EXPECT_EQ(countries.front(), (platform::JsonValue{{"name", "Afghanistan"}, {"code", "AF"}}));
    // After a successful read the same list is handed out again.
    EXPECT_EQ(&FormItems::COUNTRIES(), &FormItems::COUNTRIES());
}
