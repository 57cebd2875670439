// The JSON reader on arbitrary bytes. Checks, besides the sanitizers' own:
// - it never crashes, and bad text is a JsonError;
// - it agrees with nlohmann's strict parser, taken as the reference, wherever the two
//   promise the same: what the reference accepts is accepted as an equal tree (unless
//   nested too deep), and what is accepted without raw control bytes the reference
//   accepts too;
// - reading and skipping accept the same texts;
// - what is read, written in each layout, reads back equal, with no raw control
//   character left in the written text.
#include "platform/Json.h"
#include "platform/JsonReader.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace platform;

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "fuzz_json: %s %s\n", what, detail.c_str());
    std::abort();
}

void checkRoundTrip(const JsonValue& tree)
{
    for (JsonIndent indent : {JsonIndent::Compact, JsonIndent::TwoSpaces, JsonIndent::Tab}) {
        const QByteArray text = writeJson(tree, indent);
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t')
                fail("raw control character written");
        JsonValue back;
        try {
            back = parseJson(text);
        } catch (const JsonError& e) {
            fail("written text does not read back:", e.what());
        }
        if (back != tree)
            fail("round trip changed the value:", text.left(200).toStdString());
    }
}

bool hasControlBytes(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

void compareWithReference(std::string_view text, const std::optional<JsonValue>& tree, const std::string& error)
{
    // The reference takes a NUL byte for the end of the text ("[1]\0[2]" reads as [1]);
    // our reader refuses what follows. They promise nothing alike there.
    if (text.find('\0') != std::string_view::npos)
        return;
    const JsonValue reference = JsonValue::parse(text.begin(), text.end(), nullptr, false);
    const bool referenceAccepts = !reference.is_discarded();
    if (referenceAccepts && !tree) {
        if (error.find("nesting deeper than") == std::string::npos)
            fail("the reference accepts what the reader refuses:", error);
    } else if (referenceAccepts && reference != *tree) {
        fail("the reader and the reference read different values");
    } else if (!referenceAccepts && tree && !hasControlBytes(text)) {
        fail("the reader accepts what the reference refuses");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::optional<JsonValue> tree;
    std::string treeError;
    try {
        tree = parseJson(text);
    } catch (const JsonError& e) {
        treeError = e.what();
    }
    compareWithReference(text, tree, treeError);

    try {
        JsonReader skipper(text);
        skipper.skipValue();
        skipper.finish();
        if (!tree)
            fail("the reader skips what it refuses to read:", treeError);
    } catch (const JsonError& e) {
        if (tree)
            fail("the reader cannot skip what it reads:", e.what());
        if (treeError != e.what())
            fail("skipping and reading refuse with other messages:", treeError + " | " + e.what());
    }

    if (tree)
        checkRoundTrip(*tree);
    return 0;
}
