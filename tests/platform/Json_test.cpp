/*
 * Checks writing JSON from a tree and as a stream, reading it back with parseJson(), and
 * converting between JSON strings and QString. The layout tests build one document in both ways
 * and compare each with the same fixed bytes, while other tests write a value, parse the result
 * and compare it with the start. A JsonWriter takes its calls in document order, with a key before
 * each value in an object, and take() hands over the finished bytes and leaves the writer ready
 * for another document. The parsing tests cover the order of members, the position given in errors
 * and the limit on nesting.
 */
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace platform;

namespace {

// Copies the bytes with their full length, so a NUL inside is kept, and lets failures print as
// text.
std::string str(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// The sample document of the layout tests, as a tree.
JsonValue sampleTree()
{
    // Members are written in the order they are added here, and the expected bytes depend on it. A
    // change has to be made in sampleStreamed() and in the expected layouts as well.
    JsonValue v = JsonValue::object();
    v["name"] = "Tesmora";
    v["list"] = JsonValue::array({1, -2, 3.5, true, nullptr});
    v["empty"] = JsonValue::object();
    v["none"] = JsonValue::array();
    // Indexing a name that does not exist yet adds it, and the second index turns the new null
    // value into an object, giving {"k":"v"}.
    v["nestedArrays"]["k"] = "v";
    return v;
}

// The same document, streamed.
std::string sampleStreamed(JsonIndent indent)
{
    // The calls mix char literals, QString, int, long long and double on purpose, so that the
    // overloads are compared with the same bytes as the tree.
    JsonWriter w(indent);
    w.beginObject();
    w.key("name");
    w.value("Tesmora");
    w.key(QStringLiteral("list"));
    w.beginArray();
    w.value(1);
    w.value(-2LL);
    w.value(3.5);
    w.value(true);
    w.null();
    w.endArray();
    w.key("empty");
    w.beginObject();
    w.endObject();
    w.key("none");
    w.beginArray();
    w.endArray();
    w.key("nestedArrays");
    w.beginObject();
    w.key("k");
    w.value(QStringLiteral("v"));
    w.endObject();
    w.endObject();
    // The last endObject() must come before this, because take() refuses a document with an open
    // container.
    return str(w.take());
}

std::string nestedArrays(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

} // namespace

TEST(JsonWriter, GoldenBytesForEachLayout)
{
    // Empty containers stay on one line as {} and [] in each layout, and no line break follows the
    // last bracket.
    const struct {
        JsonIndent indent;
        const char* expected;
    } cases[] = {
        {JsonIndent::Compact, R"({"name":"Tesmora","list":[1,-2,3.5,true,null],"empty":{},"none":[],"nestedArrays":{"k":"v"}})"},
        {JsonIndent::TwoSpaces,
         "{\n  \"name\": \"Tesmora\",\n  \"list\": [\n    1,\n    -2,\n    3.5,\n    true,\n    null\n  ],\n"
         "  \"empty\": {},\n  \"none\": [],\n  \"nestedArrays\": {\n    \"k\": \"v\"\n  }\n}"},
        {JsonIndent::Tab,
         "{\n\t\"name\": \"Tesmora\",\n\t\"list\": [\n\t\t1,\n\t\t-2,\n\t\t3.5,\n\t\ttrue,\n\t\tnull\n\t],\n"
         "\t\"empty\": {},\n\t\"none\": [],\n\t\"nestedArrays\": {\n\t\t\"k\": \"v\"\n\t}\n}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(writeJson(sampleTree(), c.indent)), c.expected) << "tree, layout " << int(c.indent);
        EXPECT_EQ(sampleStreamed(c.indent), c.expected) << "streamed, layout " << int(c.indent);
        EXPECT_EQ(writeJsonString(sampleTree(), c.indent), c.expected);
    }
}

TEST(JsonWriter, TopLevelScalarsAndEmptyContainers)
{
    EXPECT_EQ(str(writeJson(JsonValue())), "null");
    EXPECT_EQ(str(writeJson(JsonValue("x"), JsonIndent::TwoSpaces)), "\"x\"");
    EXPECT_EQ(str(writeJson(JsonValue::array(), JsonIndent::Tab)), "[]");
    EXPECT_EQ(str(writeJson(JsonValue::object(), JsonIndent::TwoSpaces)), "{}");
    // An untouched writer may be taken from, unlike one with an open array, which throws. The
    // empty result also differs from a JSON null, which is written as four letters.
    EXPECT_EQ(str(JsonWriter().take()), "") << "nothing written gives no bytes";
}

TEST(JsonWriter, EscapesExactlyTheCharactersJsonRequires)
{
    // The input is a std::string so that it can hold a NUL, which is built with an explicit length
    // of 1. Invalid UTF-8 gives one U+FFFD, the bytes EF BF BD, for each bad byte: the cut
    // sequence E2 9C gives two and the encoded surrogate ED A0 80 gives three.
    const struct {
        std::string in;
        std::string out;
        const char* why;
    } cases[] = {
        {"say \"hi\"", R"("say \"hi\"")", "quote"},
        {"C:\\dir", R"("C:\\dir")", "backslash"},
        {"a\nb\rc\td\be\ff", R"("a\nb\rc\td\be\ff")", "named escapes"},
        {std::string("\x01", 1), R"("\u0001")", "other control characters as \\u00XX"},
        {std::string("\x00", 1), R"("\u0000")", "even NUL"},
        {"\x1f", R"("\u001f")", "lower-case hex"},
        {"\x7f", "\"\x7f\"", "DEL is not a control character for JSON"},
        {"/", "\"/\"", "solidus stays"},
        {"Mot\xC3\xB6rhead \xE2\x9C\x93 \xF0\x9F\x8E\xB5", "\"Mot\xC3\xB6rhead \xE2\x9C\x93 \xF0\x9F\x8E\xB5\"",
         "non-ASCII stays UTF-8"},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\"", "invalid UTF-8 becomes U+FFFD"},
        {"cut \xE2\x9C", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\"", "truncated sequence"},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "overlong form"},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "encoded surrogate"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(writeJson(JsonValue(c.in))), c.out) << c.why;
        JsonWriter w;
        w.value(std::string_view(c.in));
        EXPECT_EQ(str(w.take()), c.out) << c.why << " (streamed)";
        // Invalid bytes are left out because QString::fromUtf8() would already replace them, and
        // the writer would never see them.
        if (QString::fromUtf8(c.in).toUtf8().toStdString() == c.in) { // valid UTF-8: same through QString
            JsonWriter q;
            q.value(QString::fromUtf8(c.in));
            EXPECT_EQ(str(q.take()), c.out) << c.why << " (QString)";
        }
    }
    JsonWriter lone;
    // UTF-16 allows a surrogate without its partner in a QStringView, so the writer has to replace
    // it itself to keep its output valid UTF-8.
    lone.value(QStringView(u"a\xD800z"));
    EXPECT_EQ(str(lone.take()), "\"a\xEF\xBF\xBDz\"") << "a lone surrogate has no UTF-8 form";
}

TEST(JsonWriter, LongStringsCrossSegmentsIntact)
{
    // Longer than the writer's 64 KiB segments, with multi-byte characters on the borders.
    std::string text;
    // The repeated piece is 7 bytes long, which does not divide 65,536, so the borders fall at
    // different places in it. The border at 131,072 bytes is 18,724 pieces and 4 bytes in, which
    // splits the three-byte check mark. The quote and the control character grow when escaped, so
    // the output is longer than the input.
    while (text.size() < 200'000)
        text += "ab\"\xE2\x9C\x93\x01";
    const JsonValue back = parseJson(writeJson(JsonValue(text)));
    EXPECT_EQ(back.get<std::string>(), text);
    const QString q = QString::fromUtf8(text);
    JsonWriter w;
    // The same text again as UTF-16, where the writer has to convert as well as escape.
    w.value(q);
    EXPECT_EQ(toQString(parseJson(w.take())), q);
}

TEST(JsonWriter, NonFiniteNumbersAreNull)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double v : values) {
        EXPECT_EQ(str(writeJson(JsonValue::array({v}))), "[null]");
        JsonWriter w;
        w.beginArray();
        w.value(v);
        // The overload with a number of digits formats differently, so it needs its own check.
        // JSON has no spelling for these values, and parseJson() refuses NaN.
        w.value(v, 15);
        w.endArray();
        EXPECT_EQ(str(w.take()), "[null,null]");
    }
}

TEST(JsonWriter, NumbersFromTheCallersFormat)
{
    // Prices are written as "%.15g" prints them, whatever the C locale says about commas.
    const char* locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // "%.15g" uses an exponent when the decimal exponent is below -4 or at least 15. So 0.0001
    // stays as it is while 0.00001 becomes 1e-05, and 1e20 becomes 1e+20. Trailing zeros are
    // dropped, which makes 12.0 just "12".
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {12.5, "12.5"}, {12.0, "12"}, {0.1, "0.1"}, {1.0 / 3.0, "0.333333333333333"}, {1e20, "1e+20"},
        {-0.0, "-0"},   {123456789012345678.0, "1.23456789012346e+17"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
    };
    for (const auto& c : cases) {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.15g", c.value);
        JsonWriter w;
        w.value(c.value, 15);
        EXPECT_EQ(str(w.take()), c.expected);
        if (!locale) {
            EXPECT_STREQ(printed, c.expected) << "the same as printf";
        }
    }
    // The locale belongs to the whole process, so it is set back before other tests run.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(JsonWriter, ShortestRoundTripNumbers)
{
    const double values[] = {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -2.5, 12.0, 1e21};
    for (double v : values) {
        const QByteArray text = writeJson(JsonValue(v));
        // The comparison is exact, without a tolerance: the shortest text has to give back the
        // same double, even for 5e-324, the smallest one above zero.
        EXPECT_EQ(parseJson(text).get<double>(), v) << text.constData();
    }
    EXPECT_EQ(str(writeJson(JsonValue(12.0))), "12");
    EXPECT_EQ(str(writeJson(JsonValue(1e300))), "1e+300");
    // The value is above 2^64, about 1.8e19, so plain digits would read as an integer that no
    // 64-bit type can hold.
    EXPECT_EQ(str(writeJson(JsonValue(66666666666666666666.0))), "6.666666666666666e+19")
        << "a whole double beyond 64 bits must not look like an integer";
    EXPECT_EQ(str(writeJson(JsonValue(4611686018427387904.0))), "4611686018427387904") << "2^62 still fits";
    EXPECT_EQ(str(writeJson(JsonValue::array({std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::uint64_t>::max()}))),
              "[-9223372036854775808,18446744073709551615]");
    JsonWriter w;
    w.beginArray();
    // An unsigned char is a character type in C++, yet it has to be written as the number 7 and
    // not as a character. The short checks that a narrow signed type keeps its sign.
    w.value(static_cast<unsigned char>(7));
    w.value(std::numeric_limits<std::uint64_t>::max());
    w.value(static_cast<short>(-3));
    w.endArray();
    EXPECT_EQ(str(w.take()), "[7,18446744073709551615,-3]");
}

TEST(JsonWriter, RawNumbersAreWrittenAsTheyStand)
{
    JsonWriter w;
    w.beginArray();
    // The text goes out unchanged: 12.50 keeps its last zero, and the 30-digit number keeps digits
    // that a double would lose.
    for (const char* text : {"0", "-0", "12.50", "1E+2", "-0.5e-3", "123456789012345678901234567890"})
        w.rawNumber(text);
    w.endArray();
    EXPECT_EQ(str(w.take()), "[0,-0,12.50,1E+2,-0.5e-3,123456789012345678901234567890]");

    // Only text that is exactly one JSON number is taken, since it is written without escaping.
    // Inside an array "12,5" would become two elements and "1]" would close the array. Each text
    // gets a new writer, so an earlier failure cannot affect a later one.
    for (const char* bad : {"", "nan", "inf", "12,5", "01", "1.", ".5", "+1", "1e", "- 1", "1 ", "0x10", "1]"}) {
        JsonWriter b;
        EXPECT_THROW(b.rawNumber(bad), std::invalid_argument) << bad;
    }
}

TEST(JsonWriter, MisuseIsAProgrammingError)
{
    const auto throws = [](auto build) {
        JsonWriter w;
        try {
            build(w);
            // Some misuse, such as an array left open, shows only when the document is taken, so
            // this call is inside the try. The result does not tell which call threw.
            w.take();
        } catch (const std::logic_error&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(throws([](JsonWriter& w) { w.beginObject(); w.value(1); }));          // value without a key
    EXPECT_TRUE(throws([](JsonWriter& w) { w.beginArray(); w.key("k"); }));           // key in an array
    EXPECT_TRUE(throws([](JsonWriter& w) { w.beginObject(); w.endArray(); }));        // wrong end
    EXPECT_TRUE(throws([](JsonWriter& w) { w.beginObject(); w.key("k"); w.endObject(); })); // key without value
    EXPECT_TRUE(throws([](JsonWriter& w) { w.value(1); w.value(2); }));               // two documents
    EXPECT_TRUE(throws([](JsonWriter& w) { w.beginArray(); }));                       // unfinished
    EXPECT_TRUE(throws([](JsonWriter& w) { w.endArray(); }));
    // The correct order, showing that the helper can also return false.
    EXPECT_FALSE(throws([](JsonWriter& w) { w.beginArray(); w.endArray(); }));
}

TEST(JsonWriter, IsReusableAfterTake)
{
    JsonWriter w(JsonIndent::TwoSpaces);
    w.beginArray();
    w.value(1);
    w.endArray();
    EXPECT_EQ(str(w.take()), "[\n  1\n]");
    // A second top-level value without the take() above would be refused as a second document.
    w.value("again");
    EXPECT_EQ(str(w.take()), "\"again\"");

    JsonWriter kept;
    kept.beginArray();
    kept.value(std::string(10'000, 'x'));
    kept.endArray();
    // Only the address is kept, for the comparison at the end. The first document is over 10,000
    // bytes, so "{}" fits in the same buffer without a new allocation.
    const char* buffer = kept.view().data();
    kept.clear();
    kept.beginObject();
    kept.endObject();
    EXPECT_EQ(kept.view(), "{}");
    EXPECT_EQ(kept.view().data(), buffer) << "clear() keeps the buffer";
}

TEST(JsonReader, KeepsMemberOrderOnReadAndWrite)
{
    const std::string text = R"({"b":1,"a":{"z":true,"y":null,"x":[]},"c":"3"})";
    const JsonValue v = parseJson(text);
    // A tree that sorted its members would give a, b, c here. The inner object runs z, y, x for
    // the same reason, and the comparison of the whole text covers it.
    std::vector<std::string> keys;
    for (auto it = v.begin(); it != v.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(writeJsonString(v), text);
}

TEST(JsonReader, AcceptsRawControlCharactersInsideStrings)
{
    // Written by an earlier version of the program: raw line breaks, tabs and other
    // control characters inside strings, members in an order of their own.
    const JsonValue v = parseJson(readFile(testing_support::testData(QStringLiteral("json/old-collection.json"))));
    ASSERT_TRUE(v.is_array());
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]["_title"], "Line one\nLine two");
    EXPECT_EQ(v[0]["_artist"], "Mot\xC3\xB6rhead");
    EXPECT_EQ(v[0]["_notes"][0]["label"], "tab\there");
    EXPECT_EQ(v[0]["_personalNotes"], "bell\x07 unit\x1f end");
    EXPECT_EQ(v[0]["_purchasePrice"], 12.5);
    EXPECT_TRUE(v[1].is_null());
    EXPECT_EQ(v[2]["_title"], "CR\r only");
    EXPECT_EQ(v[2]["_purchaseCurrency"].begin().key(), "label") << "member order as in the file";
    EXPECT_EQ(v[2]["_rating"], -1);
    // Written again, every control character is escaped and the text reads back the same.
    const QByteArray again = writeJson(v);
    // The default layout has no line breaks of its own, so a byte below 0x20 could only come from
    // a string that was not escaped. The cast matters where char is signed: the bytes of the
    // letter in "Mot\xC3\xB6rhead" would be negative and fail the check.
    for (char c : again)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    EXPECT_EQ(parseJson(again), v);
    EXPECT_NE(again.indexOf("\"Line one\\nLine two\""), -1);
    EXPECT_NE(again.indexOf("bell\\u0007 unit\\u001f end"), -1);
}

TEST(JsonReader, SkipsAByteOrderMark)
{
    EXPECT_EQ(parseJson(std::string_view("\xEF\xBB\xBF[1]")), JsonValue::array({1}));
}

// A byte-order mark opens a file, not a value: a string that begins with U+FEFF keeps
// it through every road from bytes to text and back, so a value read and written again
// (a picture path, an id compared with another, a manifest's path) is the same bytes.
TEST(JsonText, AStringThatBeginsWithUFeffKeepsIt)
{
    // The first mark opens the file and is dropped; the others belong to the strings. The literal
    // is split before the 2 because a hexadecimal escape takes in all the hex digits that follow,
    // so \xBF2 would be read as one escape.
    const std::string_view file = "\xEF\xBB\xBF[\"\xEF\xBB\xBF/x/y.jpg\",\"\xEF\xBB\xBF\xEF\xBB\xBF" "2\"]";
    const JsonValue v = parseJson(file);
    const QString path = toQString(v[0]);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path.front(), QChar(0xFEFF));
    EXPECT_EQ(path, QChar(0xFEFF) + QStringLiteral("/x/y.jpg"));
    EXPECT_EQ(toQString(v[1]), QString(2, QChar(0xFEFF)) + QLatin1Char('2')) << "each mark is a character";
    EXPECT_EQ(toJsonString(path), v[0].get<std::string>()) << "written back as it was read";
    EXPECT_EQ(*stringMember(JsonValue::object({{"p", v[0]}}), "p"), path);

    // Leaves out the three bytes of the opening mark, so the reader starts at the bracket and
    // meets the mark only inside the string.
    JsonReader reader(file.substr(3));
    reader.beginArray();
    ASSERT_TRUE(reader.nextElement());
    EXPECT_EQ(reader.readQString(), path) << "the streaming reader alike";
}

TEST(JsonReader, BadTextIsAnErrorWithItsPosition)
{
    // Lines and columns start at 1, and columns count bytes: the byte-order mark takes three,
    // which puts the last bracket of the marked "[1,]" at column 7. Text that ends too early is
    // reported one past its last byte, so "[1," gives column 4. A raw line break inside a string
    // starts a new line too.
    const struct {
        std::string text;
        int line;
        int column;
        const char* why;
    } cases[] = {
        {"", 1, 1, "empty text"},
        {"   \n  ", 2, 3, "white space only"},
        {"[1,", 1, 4, "truncated array"},
        {R"({"a":"b)", 1, 8, "truncated string"},
        {"[1,]", 1, 4, "trailing comma"},
        {"{\"a\" 1}", 1, 6, "missing colon"},
        {"[1] x", 1, 5, "trailing garbage"},
        {"{}{}", 1, 3, "two documents"},
        {R"(["\x"])", 1, 4, "unknown escape"},
        {R"(["\u12"])", 1, 7, "short unicode escape"},
        {R"(["\uD800"])", 1, 9, "lone surrogate escape"},
        {"[tru]", 1, 5, "broken literal"},
        {"[01]", 1, 3, "leading zero"},
        {"[NaN]", 1, 2, "NaN is not JSON"},
        {"[1, 1e400]", 1, 9, "beyond the range of double"},
        {"[\x01]", 1, 2, "control character outside a string"},
        {"[\"a\tb\",\n x]", 2, 2, "position counted in the original text after the repair"},
        {"[\"\xFF\"]", 1, 3, "invalid UTF-8"},
        {"\xEF\xBB\xBF[1,]", 1, 7, "the byte-order mark counts"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[]", 1, 4, "one byte-order mark only"},
        {std::string("[1]\0[2]", 7), 1, 4, "a NUL byte does not end the text"},
        {std::string("[\"a\nb\"]\0x", 9), 2, 4, "nor after the repair"},
    };
    for (const auto& c : cases) {
        try {
            parseJson(c.text);
            ADD_FAILURE() << "accepted: " << c.why;
        } catch (const JsonError& e) {
            EXPECT_EQ(e.line(), c.line) << c.why << ": " << e.what();
            EXPECT_EQ(e.column(), c.column) << c.why << ": " << e.what();
            const std::string prefix =
                "Invalid JSON at line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ";
            // Searching backwards from position 0 can only match at the start, so 0 means that the
            // message begins with the prefix.
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
            EXPECT_GT(std::string(e.what()).size(), prefix.size() + 5) << "says what is wrong";
        }
    }
}

TEST(JsonTree, CapsNesting)
{
    EXPECT_NO_THROW(parseJson(nestedArrays(kJsonMaxDepth)));
    // The object counts as one level, so 511 arrays inside it reach the limit of 512 exactly.
    EXPECT_NO_THROW(parseJson(R"({"a":)" + nestedArrays(kJsonMaxDepth - 1) + "}"));
    for (int depth : {kJsonMaxDepth + 1, 100'000, 2'000'000}) {
        try {
            parseJson(nestedArrays(depth));
            ADD_FAILURE() << "accepted depth " << depth;
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find("nesting deeper than 512"), std::string::npos) << e.what();
            // The column is that of the 513th bracket for each depth, even two million, which
            // shows that parsing stops at the first bracket past the limit.
            EXPECT_EQ(e.column(), kJsonMaxDepth + 1);
        }
    }
    // Brackets inside strings do not count.
    EXPECT_NO_THROW(parseJson("[\"" + std::string(100'000, '[') + "\"]"));
    // Unclosed deep text is refused for its depth, not read to the end.
    EXPECT_THROW(parseJson(std::string(100'000, '{')), JsonError);
}

TEST(JsonText, QStringConversions)
{
    // The last character is outside the 16-bit range, so it takes two units in the QString and
    // four bytes in UTF-8.
    const QString text = QStringLiteral("Bj\u00F6rk \u2713 ") + QString::fromUcs4(U"\U0001F3B5");
    EXPECT_EQ(toQString(toJson(text)), text);
    EXPECT_EQ(toJsonString(text), "Bj\xC3\xB6rk \xE2\x9C\x93 \xF0\x9F\x8E\xB5");
    // A JSON null gives a null QString and "" gives an empty one that is not null, so callers can
    // tell a missing text from an empty one.
    EXPECT_TRUE(toQString(JsonValue()).isNull());
    EXPECT_TRUE(toQString(JsonValue("")).isEmpty());
    EXPECT_FALSE(toQString(JsonValue("")).isNull());
    // Other types are refused and not converted, so the number 12 does not become the text "12".
    EXPECT_THROW(toQString(JsonValue(12)), JsonError);
    EXPECT_THROW(toQString(JsonValue::object()), JsonError);
}
