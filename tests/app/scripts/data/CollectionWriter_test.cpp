// The bytes of the collection file.
#include "SampleEntries.h"
#include "scripts/data/CollectionWriter.h"
#include "support/TestSupport.h"

#include "platform/FileIO.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using namespace tesmora;

namespace {

// Wraps the item in a one-element vector, so callers find their entry at index 0 of the parsed
// array.
QByteArray writtenAlone(const std::shared_ptr<TesmoraItem>& item)
{
    const std::vector<std::shared_ptr<TesmoraItem>> entries{item};
    return CollectionWriter::write(entries);
}

} // namespace

TEST(CollectionWriter, EmptyCollectionIsAnEmptyFile)
{
    const QByteArray bytes = CollectionWriter::write({});
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(CollectionWriter, OneEntryIsWrittenByteForByte)
{
    const QByteArray golden = platform::readFile(testing_support::testData(QStringLiteral("collections/one-entry.json")));
    EXPECT_EQ(writtenAlone(sample::fullEntry()), golden);
}

TEST(CollectionWriter, MembersFollowTheFieldOrder)
{
    // A default-constructed item must still produce every member, because the keys are compared
    // with the complete fieldNames() list.
    const QByteArray bytes = writtenAlone(std::make_shared<TesmoraItem>());
    // ordered_json keeps members in the order of the text. Plain nlohmann::json sorts its keys,
    // which would hide the order being tested.
    const auto parsed = nlohmann::ordered_json::parse(bytes.toStdString());
    QStringList keys;
    for (auto it = parsed.at(0).begin(); it != parsed.at(0).end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys, TesmoraItem::fieldNames());
}

TEST(CollectionWriter, PricesAsPercentFifteenG)
{
    // Fifteen significant digits turn 1.0 / 3.0 into a zero and fifteen threes. JSON has no number
    // for NaN or infinity, hence null.
    const struct {
        double price;
        const char* written;
    } cases[] = {
        {12.0, "12"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {-4.25, "-4.25"},
        {1e21, "1e+21"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        auto item = std::make_shared<TesmoraItem>();
        item->set_purchasePrice(c.price);
        const QByteArray bytes = writtenAlone(item);
        // The trailing comma closes the match: without it, an expected "12" would also be found in
        // 12.5.
        EXPECT_TRUE(bytes.contains(QByteArray("\"_purchasePrice\":") + c.written + ",")) << c.written;
    }
}

TEST(CollectionWriter, EveryControlCharacterIsEscapedSoStrictReadersAccept)
{
    QString all;
    // Starts at zero because a QString can hold an embedded NUL, which has to survive the round
    // trip too.
    for (char16_t c = 0; c < 0x20; ++c)
        all += QChar(c);
    auto item = std::make_shared<TesmoraItem>();
    item->set_title(all);
    const QByteArray bytes = writtenAlone(item);
    // Searches the whole output, not just the title, so a raw newline or tab between members would
    // fail as well.
    for (char c = 0; c < 0x20; ++c)
        EXPECT_FALSE(bytes.contains(c)) << int(c);
    const auto strict = nlohmann::json::parse(bytes.toStdString()); // throws on raw control characters
    EXPECT_EQ(QString::fromStdString(strict.at(0).at("_title").get<std::string>()), all);
}
