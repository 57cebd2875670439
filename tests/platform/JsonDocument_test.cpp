#include "platform/FileIO.h"
#include "platform/JsonDocument.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

std::string nested(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

std::string errorOf(auto parse)
{
    try {
        parse();
    } catch (const JsonError& e) {
        return e.what();
    }
    return "(accepted)";
}

} // namespace

TEST(JsonDocument, ReadsWhatParseJsonReads)
{
    const std::string cases[] = {
        R"({"b":1,"a":{"z":true,"y":null,"x":[]},"c":"3"})",
        R"([0,-1,1.5,-2.5e-3,9223372036854775807,-9223372036854775808,18446744073709551615])",
        "[123456789012345678901234567890,-123456789012345678901234567890]", // beyond 64 bits: doubles
        "[-0,-0.0,0e5]",
        "[66666666666666666666,1e300]",
        R"(["\u0000\u001f\"\\\/\b\f\n\r\t","\ud83c\udfb5","\u00e9"])",
        "{\"a\":1,\"b\":2,\"a\":3}", // a repeated name keeps its first place and its last value
        "\xEF\xBB\xBF {\"bom\":true} \n",
        "[\"raw\ttab\",\"raw\nline\",\"\x01\x1f\"]",
        "\"top-level string\"",
        "null",
        nested(kJsonMaxDepth),
    };
    for (const std::string& text : cases) {
        const JsonValue expected = parseJson(text);
        const JsonValue got = JsonDocument::parse(text).root().toValue();
        EXPECT_EQ(writeJson(got), writeJson(expected)) << text.substr(0, 80);
    }
    const QByteArray fixture = readFile(testing_support::testData(QStringLiteral("json/old-collection.json")));
    EXPECT_EQ(JsonDocument::parse(fixture).root().toValue(), parseJson(fixture));
}

TEST(JsonDocument, ReadsValuesThroughNodes)
{
    const JsonDocument doc = JsonDocument::parse(std::string_view(
        R"({"id":"A1","year":1979,"price":12.5,"big":18446744073709551615,"flag":true,"none":null,)"
        R"("title":"Mot\u00f6rhead \u2713","notes":[{"value":"n1","label":"x"}],"id":"A2"})"));
    const JsonNode root = doc.root();
    ASSERT_TRUE(root.isObject());
    EXPECT_EQ(root.size(), 9u);

    std::vector<std::string> keys;
    for (const JsonMember& m : root.members())
        keys.emplace_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "year", "price", "big", "flag", "none", "title", "notes", "id"}));

    EXPECT_EQ(root.member("id")->stringView(), "A2") << "the last of a repeated name, as parseJson";
    EXPECT_FALSE(root.member("missing").has_value());
    EXPECT_EQ(root.member("year")->toInt64(), 1979);
    EXPECT_EQ(root.member("year")->type(), JsonNode::Type::Integer);
    EXPECT_EQ(root.member("year")->toDouble(), 1979.0);
    EXPECT_EQ(root.member("price")->toDouble(), 12.5);
    EXPECT_EQ(root.member("price")->type(), JsonNode::Type::Double);
    EXPECT_EQ(root.member("big")->type(), JsonNode::Type::Unsigned);
    EXPECT_TRUE(root.member("big")->isNumber());
    EXPECT_TRUE(root.member("flag")->toBool());
    EXPECT_TRUE(root.member("none")->isNull());
    EXPECT_TRUE(root.member("none")->toQString().isNull());
    EXPECT_EQ(root.member("title")->toQString(), QStringLiteral("Mot\u00F6rhead \u2713"));

    const std::vector<JsonNode> notes = root.member("notes")->elements();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].member("label")->toQString(), QStringLiteral("x"));
    EXPECT_EQ(notes[0].toValue(), JsonValue::parse(R"({"value":"n1","label":"x"})"));
}

TEST(JsonDocument, WrongTypesAreErrors)
{
    const JsonDocument doc = JsonDocument::parse(std::string_view(R"({"s":"t","n":1.5,"u":18446744073709551615})"));
    const JsonNode root = doc.root();
    EXPECT_THROW(root.member("s")->toDouble(), JsonError);
    EXPECT_THROW(root.member("s")->toBool(), JsonError);
    EXPECT_THROW(root.member("n")->toInt64(), JsonError) << "a fraction is no integer";
    EXPECT_THROW(root.member("u")->toInt64(), JsonError) << "beyond 64 signed bits";
    EXPECT_THROW(root.member("n")->stringView(), JsonError);
    EXPECT_THROW(root.member("n")->toQString(), JsonError);
    EXPECT_THROW(root.member("s")->elements(), JsonError);
    EXPECT_THROW(root.member("s")->size(), JsonError);
    EXPECT_THROW(root.elements(), JsonError);
    try {
        root.member("n")->stringView();
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "Expected a JSON string, found number");
    }
}

TEST(JsonDocument, BadTextGivesTheSameErrorsAsParseJson)
{
    const std::string cases[] = {
        "", "   ", "[1,", "[1,]", "{\"a\" 1}", "[1] x", "{}{}", R"(["\x"])", R"(["\uD800"])", "[tru]",
        "[01]", "[NaN]", "[1e400]", "[1.5e9223372036854775807]", std::string("[1]\0[2]", 7), "[\x01]", "[\"a\tb\",\n x]", "[\"\xFF\"]", "\xEF\xBB\xBF[1,]",
        nested(kJsonMaxDepth + 1), std::string(100'000, '['),
    };
    for (const std::string& text : cases) {
        const std::string expected = errorOf([&] { parseJson(text); });
        EXPECT_NE(expected, "(accepted)");
        EXPECT_EQ(errorOf([&] { JsonDocument::parse(text); }), expected) << text.substr(0, 40);
    }
}

TEST(JsonDocument, NodesOutliveAMoveOfTheirDocument)
{
    JsonDocument first = JsonDocument::parse(std::string_view(R"(["kept"])"));
    const JsonNode kept = first.root().elements().front();
    JsonDocument moved = std::move(first);
    EXPECT_EQ(kept.stringView(), "kept");
    moved = JsonDocument::parse(QByteArray("[2]"));
    EXPECT_EQ(moved.root().elements().front().toInt64(), 2);
}
