/*
 * Checks a reader that walks JSON text call by call, mostly by comparing it with parseJson(),
 * which builds a whole tree from the same text. The helpers run a text through to its end, by
 * reading or by skipping, and errorOf() turns a JsonError into a string, so that accepted and
 * refused texts can both be compared by value. The walking tests keep the reader's order of calls:
 * nextElement() or nextMember() makes a value due, that value is read or skipped before the next
 * such call, and finish() comes last. Other tests break that order on purpose and expect
 * std::logic_error instead of JsonError.
 */
#include "platform/FileIO.h"
#include "platform/JsonReader.h"
#include "support/TestSupport.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace platform;

namespace {

// Gives depth opening brackets followed by as many closing ones, so nested(2) is "[[]]". The depth
// must not be negative, since the cast to std::size_t would turn it into a huge length.
std::string nested(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// Reads the text as one tree. The finish() call is what refuses text after the value: without it
// "[1] x" would pass here while parseJson() refuses it, and the comparison of errors would fail.
JsonValue readWhole(std::string_view text)
{
    JsonReader r(text);
    JsonValue v = r.readValue();
    r.finish();
    return v;
}

// Goes over the same text as readWhole() but builds no tree, which lets the tests require that
// skipping checks a value as strictly as reading does.
void skipWhole(std::string_view text)
{
    JsonReader r(text);
    r.skipValue();
    r.finish();
}

// Runs the callable and gives the message of the JsonError it throws, or "(accepted)" when it
// throws nothing. Other exceptions pass through and fail the calling test, so a misuse of the
// reader is not mistaken for bad text.
std::string errorOf(auto read)
{
    try {
        read();
    } catch (const JsonError& e) {
        return e.what();
    }
    return "(accepted)";
}

} // namespace

TEST(JsonReader, WalksAnOldCollectionFile)
{
    // Raw control characters inside strings, members in an order of their own, a null entry.
    const QByteArray text = readFile(testing_support::testData(QStringLiteral("json/old-collection.json")));
    JsonReader r(text);
    QStringList titles;
    QList<double> prices;
    QString currency;
    int nulls = 0;
    r.beginArray();
    while (r.nextElement()) {
        // A null entry is consumed by this call, so the loop may go straight on to nextElement().
        // For any other value nothing is read, and beginObject() below still finds the object due.
        if (r.readNullIfPresent()) {
            ++nulls;
            continue;
        }
        r.beginObject();
        while (r.nextMember()) {
            if (r.key() == "_title") {
                titles << r.readQString();
            } else if (r.key() == "_purchasePrice") {
                prices << r.readDouble();
            } else if (r.key() == "_purchaseCurrency") {
                r.beginObject();
                // Each member's value has to be consumed before the next nextMember(), hence the
                // skipValue() for names other than "label". The cast to void is needed because
                // both branches of the conditional must have the same type.
                while (r.nextMember())
                    r.key() == "label" ? void(currency = r.readQString()) : r.skipValue();
            } else {
                r.skipValue();
            }
        }
    }
    // Both loops have run until their call returned false, so the array is closed and finish() has
    // only the end of the text left to check.
    r.finish();
    EXPECT_EQ(titles, QStringList({QStringLiteral("Line one\nLine two"), QStringLiteral("CR\r only")}));
    EXPECT_EQ(prices, QList<double>({12.5, 12.0}));
    EXPECT_EQ(currency, QStringLiteral("USD"));
    EXPECT_EQ(nulls, 1);
}

TEST(JsonReader, ReadsWhatParseJsonReads)
{
    // The texts are std::string because one of them holds a NUL byte. That one is built with its
    // length, 36, since a plain literal would end at the NUL; the length must be counted again if
    // the text changes.
    const std::string cases[] = {
        R"({"b":1,"a":{"z":true,"y":null,"x":[]},"c":"3"})",
        R"([0,-1,1.5,-2.5e-3,9223372036854775807,-9223372036854775808,18446744073709551615])",
        "[123456789012345678901234567890,-9223372036854775809,18446744073709551616]", // beyond 64 bits
        "[-0,-0.0,0e5,1e-400,-1e-400,5e-324,1.7976931348623157e308,1E+2]",
        "[1e-9223372036854775808,1.5e-99999999999999999999,0e9223372036854775807]", // exponents at and past 64 bits
        R"(["\u0000\u001f\"\\\/\b\f\n\r\t","\ud83c\udfb5","\u00e9","\u00E9"])",
        "{\"a\":1,\"b\":2,\"a\":3}",
        "\xEF\xBB\xBF {\"bom\":true} \n",
        std::string("[\"raw\ttab\",\"raw\nline\",\"\x01\x1f\",\"nul\0in\"]", 36),
        "{\"raw\tkey\":1}",
        "\"top-level string\"",
        "  null  ",
        "[[],{},[{}],{\"\":[]}]",
        "[\"Mot\xC3\xB6rhead \xE2\x9C\x93 \xF0\x9F\x8E\xB5\"]",
        nested(kJsonMaxDepth),
    };
    for (const std::string& text : cases) {
        const JsonValue expected = parseJson(text);
        EXPECT_EQ(readWhole(text), expected) << text.substr(0, 80);
        // The trees are also compared as written text, because equality alone can hide a
        // difference: -0.0 == 0.0 is true for doubles.
        EXPECT_EQ(writeJson(readWhole(text)), writeJson(expected)) << "same number types: " << text.substr(0, 80);
        EXPECT_NO_THROW(skipWhole(text));
    }
}

TEST(JsonReader, BadTextGivesTheSameErrorsAsParseJson)
{
    // Each text must be refused by parseJson(), which supplies the expected message. The long runs
    // of opening brackets go far past the depth limit without ever closing, so they must be
    // refused for their depth. The text with a NUL carries its length of 7, or it would shrink to
    // the valid "[1]".
    const std::string cases[] = {
        "", "   ", "[1,", "[1,]", "[,1]", "{\"a\" 1}", "{\"a\":1,}", "{,}", "{1:2}", "[1] x", "{}{}",
        R"(["\x"])", R"(["\u12"])", R"(["\uD800"])", R"(["\uDC00"])", R"(["\uD800\u0041"])", "[tru]", "[nul]",
        "[01]", "[1.]", "[.5]", "[1e]", "[-]", "[+1]", "[NaN]", "[1e400]", "[-1e400]", "[1.5e9223372036854775807]",
        "[0.01e9223372036854775807]", "[1e99999999999999999999]", std::string("[1]\0[2]", 7),
        "[\x01]", "[\"a\tb\",\n x]", "[\"\xFF\"]", "[\"\xC0\xAF\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]",
        "\xEF\xBB\xBF[1,]", "[\"unterminated", "{\"a\":", "[1 2]", "[\"\\", nested(kJsonMaxDepth + 1),
        std::string(100'000, '['), std::string(1000, '{'),
    };
    for (const std::string& text : cases) {
        const std::string expected = errorOf([&] { parseJson(text); });
        // Guards the comparisons below: if parseJson() accepted the text, two equal "(accepted)"
        // strings would pass as equal errors. The ASSERT ends the test at the first such text.
        ASSERT_NE(expected, "(accepted)") << text.substr(0, 40);
        EXPECT_EQ(errorOf([&] { readWhole(text); }), expected) << text.substr(0, 40);
        EXPECT_EQ(errorOf([&] { skipWhole(text); }), expected) << "skipping: " << text.substr(0, 40);
    }
}

TEST(JsonReader, WrongTypesAreErrorsWithTheirPlace)
{
    const std::string text = "{\"s\":\"t\",\n \"n\":1.5,\"u\":18446744073709551615,\"b\":true,\"z\":null,\"a\":[]}";
    const struct {
        const char* key;
        std::function<void(JsonReader&)> read;
        const char* message;
    } cases[] = {
        {"s", [](JsonReader& r) { r.readDouble(); }, "Unexpected JSON at line 1, column 6: expected a number, found a string"},
        {"n", [](JsonReader& r) { r.readString(); }, "Unexpected JSON at line 2, column 6: expected a string, found a number"},
        {"n", [](JsonReader& r) { r.readInt64(); }, "Unexpected JSON at line 2, column 6: expected an integer of 64 bits, found a number"},
        {"u", [](JsonReader& r) { r.readInt64(); }, "Unexpected JSON at line 2, column 14: expected an integer of 64 bits, found a number"},
        {"b", [](JsonReader& r) { r.readQString(); }, "Unexpected JSON at line 2, column 39: expected a string or null, found a boolean"},
        {"z", [](JsonReader& r) { r.readBool(); }, "Unexpected JSON at line 2, column 48: expected a boolean, found null"},
        {"a", [](JsonReader& r) { r.beginObject(); }, "Unexpected JSON at line 2, column 57: expected an object, found an array"},
        {"s", [](JsonReader& r) { r.beginArray(); }, "Unexpected JSON at line 1, column 6: expected an array, found a string"},
    };
    for (const auto& c : cases) {
        JsonReader r(text);
        r.beginObject();
        // Stops with the wanted name current and its value still unread, which is the state that
        // c.read needs. Testing nextMember() first also ends the loop if the name is not in the
        // text.
        while (r.nextMember() && r.key() != c.key)
            r.skipValue();
        EXPECT_EQ(errorOf([&] { c.read(r); }), c.message);
    }
}

TEST(JsonReader, ReadsScalarsAsAsked)
{
    JsonReader r(std::string_view(R"([12.50,-7,18446744073709551615,1e2,null,"x",false,"Bj\u00f6rk"])"));
    r.beginArray();
    ASSERT_TRUE(r.nextElement());
    EXPECT_EQ(r.peek(), JsonReader::Type::Number);
    EXPECT_EQ(r.readNumberText(), "12.50") << "the number as written";
    ASSERT_TRUE(r.nextElement());
    EXPECT_EQ(r.readInt64(), -7);
    ASSERT_TRUE(r.nextElement());
    // This number is 2^64 - 1, too large for readInt64(). As a double it rounds to 2^64, and the
    // literal on the right rounds the same way, so the comparison is exact.
    EXPECT_EQ(r.readDouble(), 18446744073709551615.0);
    ASSERT_TRUE(r.nextElement());
    EXPECT_THROW(r.readInt64(), JsonError) << "an exponent makes a double";
    EXPECT_EQ(r.readDouble(), 100.0) << "a failed read leaves the value to read";
    ASSERT_TRUE(r.nextElement());
    EXPECT_TRUE(r.readNullIfPresent());
    ASSERT_TRUE(r.nextElement());
    EXPECT_FALSE(r.readNullIfPresent()) << "not null: nothing read";
    EXPECT_EQ(r.readQString(), QStringLiteral("x"));
    ASSERT_TRUE(r.nextElement());
    EXPECT_FALSE(r.readBool());
    ASSERT_TRUE(r.nextElement());
    EXPECT_EQ(r.readQString(), QStringLiteral("Bj\u00F6rk"));
    // The false answer comes at the closing bracket and ends the array, which finish() needs.
    EXPECT_FALSE(r.nextElement());
    r.finish();
}

TEST(JsonReader, StringsWithoutEscapesAreNotCopied)
{
    const std::string text = R"(["plain","esc\"aped"])";
    JsonReader r(text);
    r.beginArray();
    r.nextElement();
    const std::string_view plain = r.readString();
    EXPECT_EQ(plain, "plain");
    // The view points into text itself, which proves that nothing was copied. It also means that
    // text has to outlive the view. The second string holds an escape, so its meaning differs from
    // the bytes in the text and only its content is compared.
    EXPECT_TRUE(plain.data() >= text.data() && plain.data() < text.data() + text.size());
    r.nextElement();
    EXPECT_EQ(r.readString(), "esc\"aped");
}

// Plain runs are scanned several bytes at a time: whatever ends a run (the closing
// quote, an escape, a letter beyond ASCII, a bad byte) is found at every place in a
// block, and the run goes on after it.
TEST(JsonReader, FindsWhatEndsAPlainRunAtEveryPlace)
{
    // An empty meant marks an error only when inText is not empty. The closing quote case has both
    // empty and is a valid string.
    struct Case {
        const char* why;
        std::string inText;   // as written between the quotes
        std::string meant;    // what readString gives; empty for an error
    };
    const Case cases[] = {
        {"closing quote", "", ""},
        {"escape", "\\n", "\n"},
        {"two-byte letter", "\xC3\xA9", "\xC3\xA9"},
        {"three-byte letter", "\xE6\x9D\xB1", "\xE6\x9D\xB1"},
        {"four-byte letter", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
        {"raw control character", "\x01", "\x01"},
        {"bad byte", "\xFF", ""},
        {"cut two-byte letter", "\xC3", ""},
    };
    for (const Case& c : cases) {
        // With 41 lengths before and 3 after, each case gives 123 texts, so the byte that ends the
        // run falls on each offset of a block of up to 40 bytes.
        for (std::size_t before = 0; before <= 40; ++before) {
            for (const std::size_t after : {std::size_t(0), std::size_t(1), std::size_t(23)}) {
                const std::string head(before, 'a');
                const std::string tail(after, 'z');
                // The second string shows that the reader stopped exactly at the closing quote of
                // the first. For the escape with 2 before and 1 after, the text is ["aa\nz","z"]
                // with the escape written out, and the first string reads as aa, a line break and
                // z.
                const std::string text = "[\"" + head + c.inText + tail + "\",\"" + tail + "\"]";
                SCOPED_TRACE(std::string(c.why) + ", " + std::to_string(before) + " before, " + std::to_string(after) + " after");
                JsonReader r(text);
                r.beginArray();
                r.nextElement();
                if (c.meant.empty() && !c.inText.empty()) {
                    // The cut two-byte letter is refused with the quote or a z behind it, as
                    // neither can continue the letter.
                    EXPECT_NE(errorOf([&] { r.readString(); }).find("invalid UTF-8"), std::string::npos);
                    continue;
                }
                EXPECT_EQ(r.readString(), head + c.meant + tail);
                r.nextElement();
                EXPECT_EQ(r.readString(), tail);
            }
        }
    }
}

TEST(JsonReader, SkipsWholeValues)
{
    JsonReader r(std::string_view(R"({"skip":{"a":[1,{"b":[[],"x\u00e9"]}],"c":null},"keep":2})"));
    r.beginObject();
    ASSERT_TRUE(r.nextMember());
    // Skips the nested object with all it contains, including the escaped string, and leaves the
    // reader right behind it, so that the next member found is "keep" and not the inner "c".
    r.skipValue();
    ASSERT_TRUE(r.nextMember());
    EXPECT_EQ(r.key(), "keep");
    EXPECT_EQ(r.readInt64(), 2);
    EXPECT_FALSE(r.nextMember());
    r.finish();
}

TEST(JsonReader, MisuseIsAProgrammingError)
{
    // Says whether the calls raise std::logic_error. The texts used are all valid JSON, so the
    // order of calls is the only thing that can be wrong.
    const auto throws = [](const char* text, auto use) {
        JsonReader r{std::string_view(text)};
        try {
            use(r);
        } catch (const std::logic_error&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(throws("[1,2]", [](JsonReader& r) { r.beginArray(); r.readDouble(); }));         // no nextElement
    // The first element is due but was neither read nor skipped, so asking for the next one is
    // refused; the reader does not skip it silently.
    EXPECT_TRUE(throws("[1,2]", [](JsonReader& r) { r.beginArray(); r.nextElement(); r.nextElement(); }));
    EXPECT_TRUE(throws("[1,2]", [](JsonReader& r) { r.beginArray(); r.nextMember(); }));         // not an object
    EXPECT_TRUE(throws("{}", [](JsonReader& r) { r.beginObject(); r.nextElement(); }));          // not an array
    EXPECT_TRUE(throws("[1]", [](JsonReader& r) { r.beginArray(); r.finish(); }));               // unfinished
    EXPECT_TRUE(throws("1", [](JsonReader& r) { r.readDouble(); r.readDouble(); }));             // one top-level value
    // The correct order for an empty array, showing that the helper does not report misuse for
    // every text.
    EXPECT_FALSE(throws("[]", [](JsonReader& r) { r.beginArray(); r.nextElement(); r.finish(); }));
}

TEST(JsonReader, CapsNesting)
{
    EXPECT_NO_THROW(readWhole(nested(kJsonMaxDepth)));
    EXPECT_NO_THROW(skipWhole(nested(kJsonMaxDepth)));
    const std::string deep = nested(kJsonMaxDepth + 1);
    EXPECT_NE(errorOf([&] { skipWhole(deep); }).find("nesting deeper than 512"), std::string::npos);
    // Walking by hand stops at the same depth.
    JsonReader r(deep);
    EXPECT_THROW(
        {
            for (;;) {
                // The loop has no exit of its own and relies on the JsonError for the level past
                // the limit. An exception of another type would fail the expectation.
                r.beginArray();
                r.nextElement();
            }
        },
        JsonError);
}

TEST(JsonReader, ANameGivenAheadReadsAsAnyName)
{
    // Every member read with the likely name "_id" gives what nextMember() gives: the
    // same names, values and errors, whether the text writes that name or another.
    const auto walk = [](std::string_view text, const JsonReader::Name* likely) {
        std::string out;
        try {
            JsonReader r(text);
            r.beginObject();
            // With a likely name the overload that takes it is used for each member, whatever name
            // the text has there; without one, the plain overload gives the result to compare
            // with.
            while (likely ? r.nextMember(*likely) : r.nextMember()) {
                out += std::string(r.key()) + "=" + std::to_string(r.readInt64()) + ";";
                if (likely && r.key() == likely->text())
                    out += "fast:" + std::to_string(r.key().data() == likely->text().data()) + ";";
            }
            r.finish();
        } catch (const JsonError& e) {
            // The error is appended to what was read before it, so the members that came before a
            // failure are compared too.
            out += e.what();
        }
        return out;
    };
    const JsonReader::Name id("_id");
    // These are near misses of "_id": a longer name, a shorter one, an escaped spelling, spaces
    // around the colon, a bad escape, and texts cut off inside or just after the name.
    for (const std::string_view text :
         {R"({"_id":1})", R"({"_idx":1,"_id":2})", R"({"_i":1})", R"({"\u005fid":1})", R"({"_id" : 1 , "_id":2})",
          R"({})", R"({"_id")", R"({"_id)", R"({"_i)", R"({"_id":1,})", R"({"_id"1})", R"({"_\id":1})"}) {
        SCOPED_TRACE(std::string(text));
        std::string expected = walk(text, nullptr);
        std::string got = walk(text, &id);
        // The marks appear only in the walk with a likely name, so they are removed before the two
        // results are compared.
        for (const std::string mark : {"fast:0;", "fast:1;"}) {
            for (std::size_t at; (at = got.find(mark)) != std::string::npos;)
                got.erase(at, mark.size());
        }
        EXPECT_EQ(got, expected);
    }
    // Only a name written exactly as given is taken without a scan.
    EXPECT_EQ(walk(R"({"\u005fid":1,"_id":2})", &id), "_id=1;fast:0;_id=2;fast:1;");

    // Names with a quote, a backslash, a control character or a letter beyond ASCII are refused
    // when the Name is made. Members with such names have to be found through the plain
    // nextMember().
    for (const char* bad : {"a\"b", "a\\b", "tab\there", "caf\xC3\xA9"})
        EXPECT_THROW(JsonReader::Name{bad}, std::invalid_argument) << bad;
}

TEST(JsonReader, AScalarInOneCallReadsAsPeekAndRead)
{
    // readScalar gives what peek() and the read of that type give, errors included.
    const auto described = [](std::string_view text, bool oneCall) {
        std::string out;
        try {
            JsonReader r(text);
            r.beginArray();
            while (r.nextElement()) {
                JsonReader::Type type;
                std::string value;
                if (oneCall) {
                    JsonReader::Scalar s;
                    type = r.readScalar(s);
                    // The flag holds the value only for a boolean. Numbers and strings come in
                    // text, which is empty for null and for an array, as the fixed result further
                    // down shows.
                    value = type == JsonReader::Type::Bool ? (s.flag ? "true" : "false") : std::string(s.text);
                } else {
                    type = r.peek();
                    switch (type) {
                    case JsonReader::Type::Null: r.readNull(); break;
                    case JsonReader::Type::Bool: value = r.readBool() ? "true" : "false"; break;
                    case JsonReader::Type::Number: value = r.readNumberText(); break;
                    case JsonReader::Type::String: value = r.readString(); break;
                    default: break;
                    }
                }
                // Neither peek() nor readScalar() consumes a container. Without this skip the next
                // nextElement() would be a misuse and throw std::logic_error, which is not caught
                // here.
                if (type == JsonReader::Type::Array || type == JsonReader::Type::Object)
                    r.skipValue(); // still due after readScalar
                out += std::to_string(static_cast<int>(type)) + ":" + value + ";";
            }
            r.finish();
        } catch (const JsonError& e) {
            out += e.what();
        }
        return out;
    };
    for (const std::string_view text :
         {R"([null,true,false,0,-12.5e3,"a\"b\u00e9",[1,[2]],{"k":null}, "x" ])", R"([nul])", R"([nulL])", R"([tru])",
          R"([falsy])", R"([fals)", R"([1e999])", R"([-])", R"([01])", R"([x])", R"(["open)", R"([true)"}) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(described(text, true), described(text, false));
    }
    // Fixes the numeric values of the types from Null as 0 to Array as 4, so reordering the
    // enumerators breaks this line. It also guards against both ways being wrong alike, which the
    // comparison above could not notice.
    EXPECT_EQ(described(R"([null,true,-1.5,"s",[]])", true), "0:;1:true;2:-1.5;3:s;4:;");

    // An integer's value comes along when it fits in 64 signed bits.
    const struct {
        // Whether a number counts as an integer depends on its spelling as well as its size: "1.0"
        // and "1e2" are whole but are not taken as integers. "-0" is one, with the value 0, so its
        // sign survives only in the text. Where isInt64 is false, the 0 in the table is a filler
        // and is not compared.
        const char* number;
        bool isInt64;
        std::int64_t value;
    } numbers[] = {{"9223372036854775807", true, INT64_MAX},  {"9223372036854775808", false, 0},
                   {"-9223372036854775808", true, INT64_MIN}, {"-9223372036854775809", false, 0},
                   {"-0", true, 0},                           {"1.0", false, 0},
                   {"1e2", false, 0},                         {"42", true, 42}};
    for (const auto& n : numbers) {
        JsonReader r{std::string_view(n.number)};
        JsonReader::Scalar s;
        ASSERT_EQ(r.readScalar(s), JsonReader::Type::Number) << n.number;
        EXPECT_EQ(s.isInt64, n.isInt64) << n.number;
        if (n.isInt64) {
            EXPECT_EQ(s.int64, n.value) << n.number;
        }
    }
}
