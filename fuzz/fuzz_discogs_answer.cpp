// Discogs search answers on arbitrary bytes, through the search's parsing and the import
// of every record. Checks, besides the sanitizers' own:
// - an answer is refused with a reason, or gives one record per non-null element among
//   the first MAX_RECORD of its "results" list, never a crash or an exception;
// - every record imports into an entry whose notes carry identifiers, and the import
//   leaves the record unchanged.
#include "AppStores.h"
#include "platform/Json.h"
#include "scripts/data/DataManager.h"
#include "scripts/data/DiscogsParser.h"
#include "scripts/services/DiscogsSearchManager.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/TesmoraItem.h"

#include <QDir>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tesmora;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_discogs_answer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The import feeds the program's country list: give it stores of their own, never loaded.
    static const QString folder = QDir::tempPath() + QStringLiteral("/tesmora-fuzz-discogs");
    qputenv("TESMORA_STORAGE_DIR", folder.toUtf8());
    static AppStores stores(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString whyNot;
    const auto records = DiscogsSearchManager::parseAnswer(text, &whyNot);
    if (!records) {
        if (whyNot.isEmpty())
            fail("refused without a reason");
        return 0;
    }
    const platform::JsonValue answer = platform::parseJson(text.toUtf8());
    // Only the page asked for is read; the rest of the list is skipped.
    std::size_t nonNull = 0;
    std::size_t read = 0;
    for (const auto& element : answer["results"])
        if (read++ < std::size_t(DiscogsSearchManager::MAX_RECORD))
            nonNull += element.is_null() ? 0 : 1;
    if (records->size() != nonNull)
        fail("records do not match the non-null elements");
    for (const auto& record : *records) {
        const platform::JsonValue before = DiscogsResultsItem::toAnonymousObject(*record);
        const auto entry = DiscogsParser::getNewKestoItem(*record);
        if (!entry->isDiscogsImport() || !entry->notes())
            fail("an import without its mark or notes");
        for (const auto& note : *entry->notes())
            if (note.value.isEmpty())
                fail("a note without an identifier");
        if (DiscogsResultsItem::toAnonymousObject(*record) != before)
            fail("the import changed the record");
    }
    DataManager::getInstance()->countries().set_array({});
    return 0;
}
