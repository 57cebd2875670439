/*
 * Checks the YAML writer in two ways: against exact expected text, and by handing its output to
 * PyYAML in a child process and comparing what that reads with the original value. One table of
 * awkward strings feeds both, first for the quoting each string needs, then as values, keys and
 * list items to be read back. The read-back tests need python3 with PyYAML; without it the helper
 * throws and the test fails.
 */
#include "platform/Yaml.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using platform::Yaml;

using Json = nlohmann::ordered_json;

namespace {

// Reads YAML with PyYAML, a parser independent of ours, and gives back what it read as
// JSON. Fixed arguments, the YAML on standard input, no shell.
Json readWithPython(const QString& yaml)
{
    // Decoding the raw bytes as UTF-8 keeps the result independent of the locale, and json.dumps
    // escapes everything outside ASCII on the way back.
    static const char* script = "import sys, json, yaml\n"
                                "data = yaml.safe_load(sys.stdin.buffer.read().decode('utf-8'))\n"
                                "sys.stdout.write(json.dumps(data))\n";
    // The system's python3 first: python3-yaml installs there, and it starts faster than
    // a version manager's shim found earlier on the PATH.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        throw std::runtime_error("python3 is not installed");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script)});
    p.write(yaml.toUtf8());
    // The script reads to the end of its input, so without this it would keep waiting and the call
    // below would run into its 20 s limit.
    p.closeWriteChannel();
    // The wait is false if the process never started or overran the limit. A Python exception,
    // from bad YAML or a missing yaml module, shows as a non-zero exit code.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("PyYAML could not read it: " + p.readAllStandardError().toStdString());
    return Json::parse(p.readAllStandardOutput().toStdString());
}

// The strings that are easy to get wrong, with the form each must take after "k: ".
struct Awkward {
    const char* text;
    const char* rendered;
};

// Quotes appear only where the plain text would be read as something else or broken up. U+0085 is
// escaped with two hex digits, U+2028 with four. Each text must be listed once, since it also
// serves as a map key below.
const Awkward kAwkward[] = {
    {"N/A", "N/A"},
    {"33.5 RPM", "\"33.5 RPM\""},          // starts like a number
    {"LP", "LP"},
    {"yes", "\"yes\""},                     // a YAML 1.1 boolean
    {"On", "\"On\""},
    {"true", "\"true\""},
    {"null", "\"null\""},
    {"~", "\"~\""},
    {"", "\"\""},                           // plain empty would be null
    {":", "\":\""},
    {"- x", "\"- x\""},                     // a list item
    {"#x", "\"#x\""},                       // a comment
    {"a #b", "\"a #b\""},
    {"a: b", "\"a: b\""},                   // a nested map
    {"12", "\"12\""},
    {"-5", "\"-5\""},
    {".5", "\".5\""},
    {"0x1F", "\"0x1F\""},
    {"1:30", "\"1:30\""},                   // a YAML 1.1 sexagesimal number
    {".inf", "\".inf\""},
    {"2024-01-05 10:00:00", "\"2024-01-05 10:00:00\""}, // a timestamp
    {" lead", "\" lead\""},
    {"trail ", "\"trail \""},
    {"two\nlines", "\"two\\nlines\""},
    {"tab\there", "\"tab\\there\""},
    {"it's", "it's"},
    {"say \"hi\"", "say \"hi\""},
    {"Björk", "Björk"},
    {"日本語 🎵", "日本語 🎵"},
    {"Zoë\nnaïve", "\"Zoë\\nnaïve\""},     // line breaks alone keep letters readable
    {"line\u2028sep", "\"line\\u2028sep\""}, // a line break to YAML: escaped
    {"nel\u0085", "\"nel\\x85\""},
    {"del\x7f", "\"del\\x7f\""},
    {"bell\x07", "\"bell\\x07\""},
};

} // namespace

TEST(Yaml, RendersTheEntryCopyInItsOrder)
{
    Json copy = Json::object();
    copy["CdType"] = "CD";
    copy["CoverCondition"] = "Mint";
    copy["Channel"] = "Stereo";
    copy["VinylSpeed"] = "33.5 RPM";
    copy["Title"] = "Homogenic";
    copy["PersonalNotes"] = "Bought in Reykjavík.\nPlays well.";
    copy["YearOfRelease"] = 1997;
    copy["LastCleanedOn"] = "N/A";
    copy["Country"] = "Iceland";
    copy["Artist"] = "Björk";
    copy["Rating"] = 5;
    copy["VinylSize"] = "LP";
    copy["Id"] = "1700000000000";
    copy["MediaCondition"] = nullptr;
    copy["PublisherLabel"] = "One Little Indian";
    copy["NumberOfDisc"] = 1;
    copy["CleanupAlertDate"] = "2024-01-05 10:00:00";
    copy["Genre"] = "Electronic";
    copy["Notes"] = {"Gatefold", "Remastered"};
    copy["Type"] = "CD";
    copy["CatalogueNumber"] = "TPLP 71";

    const QString yaml = Yaml::render(copy);
    EXPECT_EQ(yaml, QStringLiteral("CdType: CD\n"
                                   "CoverCondition: Mint\n"
                                   "Channel: Stereo\n"
                                   "VinylSpeed: \"33.5 RPM\"\n"
                                   "Title: Homogenic\n"
                                   "PersonalNotes: \"Bought in Reykjavík.\\nPlays well.\"\n"
                                   "YearOfRelease: 1997\n"
                                   "LastCleanedOn: N/A\n"
                                   "Country: Iceland\n"
                                   "Artist: Björk\n"
                                   "Rating: 5\n"
                                   "VinylSize: LP\n"
                                   "Id: \"1700000000000\"\n"
                                   "MediaCondition: null\n"
                                   "PublisherLabel: One Little Indian\n"
                                   "NumberOfDisc: 1\n"
                                   "CleanupAlertDate: \"2024-01-05 10:00:00\"\n"
                                   "Genre: Electronic\n"
                                   "Notes:\n"
                                   "  - Gatefold\n"
                                   "  - Remastered\n"
                                   "Type: CD\n"
                                   "CatalogueNumber: TPLP 71\n"));
    // Equality of ordered_json objects goes member by member in sequence, so a moved key fails
    // just as a changed value does.
    EXPECT_EQ(readWithPython(yaml), copy) << "same values, same key order";

    copy["Notes"] = Json::array();
    // The leading line break ties the match to the key Notes, as PersonalNotes ends the same way.
    // The brackets are needed because a bare key would read back as null.
    EXPECT_TRUE(Yaml::render(copy).contains(QStringLiteral("\nNotes: []\n")));
}

TEST(Yaml, QuotesAwkwardStringsOnlyWhereNeeded)
{
    for (const Awkward& a : kAwkward) {
        SCOPED_TRACE(a.text);
        const Json one = {{"k", a.text}};
        EXPECT_EQ(Yaml::render(one), QStringLiteral("k: ") + QString::fromUtf8(a.rendered) + QLatin1Char('\n'));
    }
}

TEST(Yaml, EverythingReadsBackEqual)
{
    Json doc = Json::object();
    Json asValues = Json::object();
    Json asKeys = Json::object();
    Json asList = Json::array();
    int i = 0;
    for (const Awkward& a : kAwkward) {
        asValues["v" + std::to_string(i++)] = a.text;
        // i was already raised above, so the first text is v0 in asValues but maps to 1 here. Keys
        // need quoting too: a plain yes would be read as a boolean and come back as the key
        // "true".
        asKeys[a.text] = i;
        asList.push_back(a.text);
    }
    doc["values"] = asValues;
    doc["keys"] = asKeys;
    doc["list"] = asList;
    // The two large integers are the upper limits of signed and unsigned 64 bits; the second would
    // overflow a signed type.
    doc["numbers"] = {{"int", -42},        {"big", 9223372036854775807LL}, {"unsigned", 18446744073709551615ULL},
                      {"float", 0.1},      {"whole float", 3.0},           {"huge", 1e20},
                      {"tiny", 1.5e-7},    {"negative zero", -0.0},        {"pi", 3.141592653589793}};
    doc["flags"] = {{"yes", true}, {"no", false}, {"nothing", nullptr}};
    // A braced list whose items are all pairs starting with a string becomes a map, any other an
    // array: {1, 2} is a list, {{"est", "here"}} a map.
    doc["nested"] = {{"list of maps", {{{"a", 1}, {"b", {1, 2}}}, {{"c", Json::object()}}}},
                     {"list of lists", {{1, 2}, Json::array(), {{"x", "y"}}}},
                     {"deep", {{"er", {{"est", "here"}}}}}};
    doc["empty map"] = Json::object();
    doc["empty list"] = Json::array();

    const Json back = readWithPython(Yaml::render(doc));
    EXPECT_EQ(back, doc);
    // Needed besides the equality above, because the JSON library compares 3 and 3.0 as equal.
    EXPECT_TRUE(back["numbers"]["whole float"].is_number_float()) << "3.0 stays a float";
    // PyYAML takes 1e+20 for a string, as it wants a dot in the mantissa, so the writer has to
    // supply one.
    EXPECT_TRUE(back["numbers"]["huge"].is_number_float());
    // -0.0 equals 0.0, so a lost minus shows only in the sign bit.
    EXPECT_TRUE(std::signbit(back["numbers"]["negative zero"].get<double>()));
}

TEST(Yaml, SpecialValuesAndTopLevelScalars)
{
    const Json special = {{"nan", NAN}, {"inf", INFINITY}, {"-inf", -INFINITY}};
    // Compared as text, not through readWithPython: json.dumps would write NaN and Infinity, which
    // Json::parse rejects. The leading dot makes the values numbers; the keys lack it and stay
    // plain.
    EXPECT_EQ(Yaml::render(special), QStringLiteral("nan: .nan\ninf: .inf\n-inf: -.inf\n"));
    EXPECT_EQ(Yaml::render(Json("plain")), QStringLiteral("plain\n"));
    EXPECT_EQ(Yaml::render(Json(nullptr)), QStringLiteral("null\n"));
    EXPECT_EQ(Yaml::render(Json::array()), QStringLiteral("[]\n"));
    // Bytes that are not UTF-8 never reach the text.
    EXPECT_EQ(Yaml::render(Json{{"k", std::string("a\xff")}}), QStringLiteral("k: a\uFFFD\n"));
}
