/*
 * Tries each source file in turn and moves on to the next whenever one is absent, unreadable or
 * holds something other than an identifier, so one bad source does not end the search.
 */
#include "scripts/data/MachineID.h"

#include "platform/FileIO.h"
#include "platform/Trace.h"

#include <QFileInfo>

#include <cctype>

namespace tesmora {
namespace {

bool isMachineId(const QByteArray& text)
{
    if (text.size() != 32)
        return false;
    // The cast matters: std::isxdigit is undefined for negative values, which bytes above 0x7F
    // become where char is signed.
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

QString MachineID::getMachineID()
{
    return getWindowsMachineGuid();
}

QString MachineID::getWindowsMachineGuid(const QStringList& sources)
{
    for (const QString& path : sources) {
        if (!QFileInfo::exists(path))
            continue;
        try {
            // A fresh system may hold "uninitialized" here until its first full boot.
            const QByteArray line = platform::readFile(path).split('\n').value(0).trimmed();
            if (isMachineId(line))
                return QString::fromLatin1(line);
        } catch (const platform::IoError& e) {
            platform::trace(QStringLiteral("Error retrieving Windows MachineGuid: ") + e.message());
        }
    }
    return {};
}

} // namespace tesmora
