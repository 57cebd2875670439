// The JSON readers on arbitrary bytes. Checks, besides the sanitizers' own:
// - neither reader crashes, and bad text is a JsonError;
// - all readers accept the same texts, read them to equal trees and refuse the rest
//   with the same message (the pull reader both reading and skipping);
// - what is read, written in each layout, reads back equal, with no raw control
//   character left in the written text.
#include "platform/Json.h"
#include "platform/JsonDocument.h"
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

    try {
        const JsonDocument doc = JsonDocument::parse(text);
        if (!tree)
            fail("only the fast reader accepts it; the tree reader says:", treeError);
        if (doc.root().toValue() != *tree)
            fail("the readers disagree on the value");
    } catch (const JsonError& e) {
        if (tree)
            fail("only the tree reader accepts it; the fast reader says:", e.what());
        if (treeError != e.what())
            fail("the readers' messages differ:", treeError + " | " + e.what());
    }

    try {
        JsonReader reader(text);
        const JsonValue pulled = reader.readValue();
        reader.finish();
        if (!tree)
            fail("only the pull reader accepts it; the tree reader says:", treeError);
        if (pulled != *tree || writeJson(pulled) != writeJson(*tree))
            fail("the pull reader reads another value");
    } catch (const JsonError& e) {
        if (tree)
            fail("only the tree reader accepts it; the pull reader says:", e.what());
        if (treeError != e.what())
            fail("the pull reader's message differs:", treeError + " | " + e.what());
    }

    try {
        JsonReader skipper(text);
        skipper.skipValue();
        skipper.finish();
        if (!tree)
            fail("the pull reader skips what the tree reader refuses:", treeError);
    } catch (const JsonError& e) {
        if (tree)
            fail("the pull reader cannot skip what the tree reader accepts:", e.what());
    }

    if (tree)
        checkRoundTrip(*tree);
    return 0;
}
