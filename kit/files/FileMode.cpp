/*
 * Maps the four mode names to FileMode and back; matching is exact, so "Read" gives nullopt.
 */
#include "kit/files/FileMode.h"

namespace kit {

std::optional<FileMode> fileModeFromString(const QString& name)
{
    if (name == QLatin1String("read"))
        return FileMode::Read;
    if (name == QLatin1String("write"))
        return FileMode::Write;
    if (name == QLatin1String("append"))
        return FileMode::Append;
    if (name == QLatin1String("update"))
        return FileMode::Update;
    return std::nullopt;
}

QString fileModeName(FileMode mode)
{
    switch (mode) {
    case FileMode::Read:
        return QStringLiteral("read");
    case FileMode::Write:
        return QStringLiteral("write");
    case FileMode::Append:
        return QStringLiteral("append");
    case FileMode::Update:
        return QStringLiteral("update");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // about an enumerator that has no name here.
    return {};
}

} // namespace kit
