// The streamed rewrite of the picture paths in the collection file (the end of every
// restore), on arbitrary file content. Checks, besides the sanitizers' own:
// - a file that is refused, or in which nothing needs to change, is left byte for byte;
// - a rewritten file holds the same elements with only "_coverImage" and "_thumbImage"
//   changed, each to what fixAssetPath makes of it (a path that stays, byte for byte,
//   whatever it begins with), but in an element longer than the collection reader takes,
//   which stays as it was; a path that moved lies below the new folder's "#assets" and
//   holds no ".." segment;
// - a second rewrite changes nothing.
#include "ScratchFolder.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionFile.h"

#include <cstdio>
#include <cstdlib>

using namespace tesmora;
using platform::JsonValue;

namespace {

const QString kBase = QStringLiteral("/home/u/.local/share/Tesmora/Tesmora");

[[noreturn]] void fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_collection_rewrite: %s %s\n", what, qPrintable(detail));
    std::abort();
}

void checkMoved(const QString& before, const QString& after)
{
    if (after == before)
        return;
    if (!after.startsWith(kBase + QStringLiteral("/#assets")))
        fail("a path moved elsewhere than below the folder's #assets:", after);
    for (const auto segment : QStringView(after).tokenize(QLatin1Char('/')))
        if (segment == QLatin1String(".."))
            fail("a moved path with a parent segment:", after);
}

// The length of each element's text, in order.
std::vector<std::size_t> elementLengths(const QByteArray& bytes)
{
    std::vector<std::size_t> lengths;
    platform::JsonReader reader(bytes);
    reader.beginArray();
    while (reader.nextElement()) {
        reader.peek();
        const char* start = reader.position();
        reader.skipValue();
        lengths.push_back(std::size_t(reader.position() - start));
    }
    return lengths;
}

JsonValue fixed(JsonValue element, std::size_t length)
{
    if (!element.is_object() || length > CollectionReader::MAX_ENTRY_BYTES)
        return element;
    for (const char* key : {"_coverImage", "_thumbImage"}) {
        const auto it = element.find(key);
        if (it == element.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            continue;
        const QString before = platform::toQString(*it);
        const QString after = CollectionFile::fixAssetPath(before, kBase);
        checkMoved(before, after);
        // A path that stays is compared as the bytes it was: the rewrite leaves it so,
        // and no conversion may stand between the two sides.
        if (after != before)
            *it = platform::toJsonString(after);
    }
    return element;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz_support::ScratchFolder folder;
    static const QString path = folder.file(QStringLiteral("collection.json"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz_support::putFile(path, bytes);

    CollectionFile file(path);
    const CollectionFile::Rewritten first = file.rewritePaths(kBase + QLatin1Char('/'));
    const QByteArray after = platform::readFile(path);
    if (!first.changed) {
        if (after != bytes)
            fail("the file changed without a rewrite:", first.error);
        return 0;
    }
    if (!first.error.isEmpty())
        fail("a rewrite reported with an error:", first.error);

    JsonValue original;
    JsonValue rewritten;
    try {
        original = platform::parseJson(bytes);
    } catch (const platform::JsonError& e) {
        fail("a file the reader refuses was rewritten:", e.message());
    }
    try {
        rewritten = platform::parseJson(after);
    } catch (const platform::JsonError& e) {
        fail("the rewritten file does not read:", e.message());
    }
    if (!original.is_array() || !rewritten.is_array() || original.size() != rewritten.size())
        fail("the rewritten file holds other elements");
    const std::vector<std::size_t> lengths = elementLengths(bytes);
    for (std::size_t i = 0; i < original.size(); ++i)
        if (fixed(original[i], lengths[i]) != rewritten[i])
            fail("an element changed otherwise than its picture paths");

    const CollectionFile::Rewritten second = file.rewritePaths(kBase);
    if (second.changed || !second.error.isEmpty() || platform::readFile(path) != after)
        fail("a second rewrite changed the file again:", second.error);
    return 0;
}
