// The restore's mapping of a Drive manifest entry's path over arbitrary text: every path
// is refused or lands inside the storage folder (its folders that exist, links resolved,
// included), under the same relative path on Drive.
#include "platform/Trace.h"
#include "scripts/drive/SyncEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using tesmora::SyncEngine;

namespace {

struct Folder {
    QTemporaryDir root;
    QString storage;
    QString canonical;
    Folder()
    {
        storage = root.path() + QStringLiteral("/Tesmora");
        QDir().mkpath(storage + QStringLiteral("/#data"));
        QDir().mkpath(root.path() + QStringLiteral("/outside"));
        // A link out of the folder, as a planted one would be.
        QFile::link(root.path() + QStringLiteral("/outside"), storage + QStringLiteral("/escape"));
        QFile::link(QStringLiteral("/"), storage + QStringLiteral("/#data/up"));
        canonical = QFileInfo(storage).canonicalFilePath();
    }
};

bool inside(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folder folder;
    platform::setTraceSink([](const QString&) {});
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto target = SyncEngine::mapRestorePath(path, folder.storage);
    if (!target)
        return 0;
    const QStringList parts = target->relative.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QChar(u'\0')))
            __builtin_trap();
    if (target->localPath != folder.storage + QLatin1Char('/') + target->relative ||
        target->drivePath != QStringLiteral("Tesmora/") + target->relative)
        __builtin_trap();
    if (!inside(QDir::cleanPath(target->localPath), folder.storage))
        __builtin_trap();
    // The deepest folder of the target that exists, links resolved, is the storage
    // folder or lies inside it.
    QString existing = QFileInfo(target->localPath).absolutePath();
    while (!QFileInfo::exists(existing) && existing.size() > folder.storage.size())
        existing = QFileInfo(existing).absolutePath();
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved != folder.canonical && !inside(resolved, folder.canonical))
        __builtin_trap();
    return 0;
}
