// The collection file reader on arbitrary bytes (the file can come from a downloaded
// backup). Checks, besides the sanitizers' own:
// - the reader never crashes; text that is no collection is a JsonError (or, beyond the
//   bound on entries, CollectionTooLarge);
// - what it reads, written again, reads back to the same entries (the writer's text is
//   always a valid collection), and writing those gives the same bytes;
// - the picture-path rewrite never lets a path with a ".." segment move.
#include "platform/Json.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/data/DataManager.h"
#include "scripts/vos/TesmoraItem.h"

#include <cstdio>
#include <cstdlib>

using namespace tesmora;

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_collection: %s %s\n", what, qPrintable(detail));
    std::abort();
}

void checkPath(const QString& path)
{
    if (path.isNull())
        return;
    const QString fixed = DataManager::fixAssetPath(path, QStringLiteral("/base"));
    if (fixed == path)
        return;
    for (const auto segment : QStringView(fixed).tokenize(QLatin1Char('/')))
        if (segment == QLatin1String(".."))
            fail("a path with a parent segment was moved");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CollectionReadResult first;
    try {
        first = CollectionReader::read(text);
    } catch (const platform::JsonError&) {
        return 0;
    } catch (const CollectionTooLarge&) {
        return 0;
    }
    for (const auto& entry : first.entries) {
        checkPath(entry->coverImage());
        checkPath(entry->thumbImage());
    }
    const QByteArray written = CollectionWriter::write(first.entries);
    CollectionReadResult second;
    try {
        second = CollectionReader::read(std::string_view(written.constData(), static_cast<size_t>(written.size())));
    } catch (const platform::JsonError&) {
        fail("the writer's text does not read back");
    }
    if (second.entries.size() != first.entries.size() || second.skippedCount != 0)
        fail("entries lost on the way through the writer:", second.skipped.join(QLatin1Char('\n')));
    const QByteArray again = CollectionWriter::write(second.entries);
    if (again != written)
        fail("a second round trip changed the bytes:", QString::fromUtf8(written) + QStringLiteral("\n---\n") + QString::fromUtf8(again));
    return 0;
}
