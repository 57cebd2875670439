/*
 * Creates, checks and deletes small files below the storage folder. The file's presence is the
 * whole signal: markStart() looks before it writes, so its answer tells of an earlier run, and its
 * content is not read here.
 */
#include "scripts/managers/SessionMarkers.h"

#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

#include <QFileInfo>
#include <exception>

namespace tesmora {

namespace {

QString inStorage(const QString& name)
{
    // Nothing is put between the two parts, so the folder text has to end with a separator.
    return platform::storageDirectory() + name;
}

} // namespace

bool SessionMarkers::markStart(const QString& name)
{
    try {
        const QString path = inStorage(name);
        if (QFileInfo::exists(path))
            return true;
        platform::writeFileAtomic(path, name.toUtf8());
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Could not write the start marker: ") + QString::fromUtf8(e.what()));
    }
    // Also reached after a failed write: the run then goes on without a marker of its own.
    return false;
}

bool SessionMarkers::exists(const QString& name)
{
    return QFileInfo::exists(inStorage(name));
}

void SessionMarkers::remove(const QString& name)
{
    const QString path = inStorage(name);
    QString why;
    if (!platform::removeEntry(path, &why))
        platform::trace(QStringLiteral("Could not delete ") + path + QStringLiteral(": ") + why);
}

} // namespace tesmora
