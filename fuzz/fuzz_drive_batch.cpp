// The Drive batch answer reader over arbitrary bytes (as they come from the wire) and its
// two text forms, with as many names as the first byte says: never a crash or a hang,
// every entry carries one of the names, and no name is answered twice.
#include "platform/Trace.h"
#include "scripts/drive/DriveMultipart.h"
#include "scripts/drive/DriveManager.h"

#include <QSet>
#include <cstddef>
#include <cstdint>

using tesmora::DriveManager;

namespace {

void check(const std::vector<DriveManager::BatchEntry>& entries, const QStringList& names)
{
    QSet<QString> seen;
    for (const auto& entry : entries) {
        if (!names.contains(entry.name) || seen.contains(entry.name) || entry.id.isNull())
            __builtin_trap();
        seen.insert(entry.name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::setTraceSink([](const QString&) {});
    if (size == 0)
        return 0;
    QStringList names;
    for (int i = 0; i < data[0] % 32; ++i)
        names << QStringLiteral("name%1").arg(i);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    check(tesmora::DriveMultipart::parseBatchAnswer(bytes, names, true), names);
    check(tesmora::DriveMultipart::parseBatchAnswer(bytes, names, false), names);
    const QString answer = QString::fromUtf8(bytes);
    check(DriveManager::parseBatchCreateResponse(answer, names), names);
    check(DriveManager::parseBatchSearchResponse(answer, names), names);
    return 0;
}
