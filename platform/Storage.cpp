#include "platform/Storage.h"

#include "platform/FileIO.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace platform {
namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QString home()
{
    return QDir::homePath();
}

// A settings file holds a few dozen lines; a larger one is no settings file of ours.
constexpr qint64 kMaxSettingsBytes = 1 << 20;

std::mutex problemMutex;
QString settingsProblem; // guarded by problemMutex

std::mutex numberTraceMutex;
std::map<QString, QString> numbersTraced; // key to the text last traced; guarded by numberTraceMutex

// "a", "a and b", "a, b and c".
QString listed(const QStringList& items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

// The whole number text holds; digits beyond any integer saturate, still far out of any
// range. nullopt when it is no whole number.
std::optional<qlonglong> wholeNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok)
        return number;
    return text.startsWith(QLatin1Char('-')) ? std::numeric_limits<qlonglong>::min()
                                             : std::numeric_limits<qlonglong>::max();
}

// Whether QSettings may open path: a regular file within its bound, looked at through the
// bounded opening, which neither waits on a FIFO nor reads a device. What is wrong is kept
// for fileProblem() and traced once.
bool settingsFileUsable(const QString& path)
{
    QString problem;
    QString detail;
    // The file named whole, as this run resolves it: its name alone leaves the folder to guess.
    const QString shown = QDir::toNativeSeparators(path);
    try {
        qint64 size = 0;
        ::close(openBoundedFile(path, kMaxSettingsBytes, size));
    } catch (const FileTooLarge&) {
        problem = QStringLiteral("The settings file %1 is larger than %2 KiB, so it is not read: the defaults are "
                                 "used. Replace it with the settings you need.")
                      .arg(shown)
                      .arg(kMaxSettingsBytes >> 10);
    } catch (const IoError& e) {
        detail = e.message();
        problem = QStringLiteral("The settings file %1 cannot be read (it is no regular file, or not readable): the "
                                 "defaults are used. Replace it with a plain text file.")
                      .arg(shown);
    }
    std::lock_guard lock(problemMutex);
    if (problem != settingsProblem && !problem.isEmpty())
        platform::trace(detail.isEmpty() ? problem : problem + QStringLiteral(" (") + detail + QLatin1Char(')'));
    settingsProblem = problem;
    return problem.isEmpty();
}

} // namespace

QString storageDirectory()
{
    QString dir = qEnvironmentVariable("TESMORA_STORAGE_DIR");
    if (dir.isEmpty())
        dir = envOr("XDG_DATA_HOME", home() + QStringLiteral("/.local/share")) + QStringLiteral("/Tesmora/Tesmora");
    dir = withSlash(QDir::cleanPath(dir));
    QDir().mkpath(dir);
    return dir;
}

QString userCacheDirectory()
{
    return QDir::cleanPath(envOr("XDG_CACHE_HOME", home() + QStringLiteral("/.cache")));
}

QString configDirectory()
{
    return QDir::cleanPath(envOr("XDG_CONFIG_HOME", home() + QStringLiteral("/.config")) + QStringLiteral("/Tesmora"));
}

QString installationDirectory()
{
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2));
}

QString Settings::filePath()
{
    return configDirectory() + QStringLiteral("/settings.ini");
}

QString Settings::environmentName(const QString& key)
{
    QString name = QStringLiteral("TESMORA_");
    for (QChar c : key.toUpper())
        name += (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c.isDigit() ? c : QLatin1Char('_');
    return name;
}

QString Settings::mention(const QStringList& keys)
{
    QStringList fromEnvironment;
    QStringList fromFile;
    for (const QString& key : keys) {
        const QString name = environmentName(key);
        if (qEnvironmentVariableIsSet(name.toLatin1().constData()))
            fromEnvironment << name;
        else
            fromFile << key;
    }
    QStringList places;
    if (!fromEnvironment.isEmpty())
        places << (fromEnvironment.size() == 1 ? QStringLiteral("the environment variable ")
                                               : QStringLiteral("the environment variables ")) +
                      listed(fromEnvironment);
    if (!fromFile.isEmpty())
        places << listed(fromFile) + QStringLiteral(" in ") + QDir::toNativeSeparators(filePath());
    return places.join(QStringLiteral(" and "));
}

QString Settings::value(const QString& key, const QString& fallback)
{
    const QByteArray env = environmentName(key).toLatin1();
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    const QString path = filePath();
    if (!QFileInfo::exists(path)) {
        std::lock_guard lock(problemMutex);
        settingsProblem.clear();
        return fallback;
    }
    if (!settingsFileUsable(path))
        return fallback;
    QSettings file(path, QSettings::IniFormat);
    return file.value(key, fallback).toString();
}

QString Settings::fileProblem()
{
    if (const QString path = filePath(); QFileInfo::exists(path))
        settingsFileUsable(path);
    std::lock_guard lock(problemMutex);
    return settingsProblem;
}

int Settings::intValue(const QString& key, int fallback, int least, int most)
{
    const QString text = value(key).trimmed();
    if (text.isEmpty())
        return fallback;
    const std::optional<qlonglong> number = wholeNumber(text);
    if (number && *number >= least && *number <= most)
        return static_cast<int>(*number);
    const int used = number ? static_cast<int>(std::clamp<qlonglong>(*number, least, most)) : fallback;
    {
        // Read at every request: told once for each value, not at each reading.
        std::lock_guard lock(numberTraceMutex);
        QString& traced = numbersTraced[key];
        if (traced == text)
            return used;
        traced = text;
    }
    // The value is a number of the user's, no secret; cut short so a long one stays one line.
    trace(number ? QStringLiteral("Setting %1 = \"%2\" lies outside %3 to %4: %5 is used")
                       .arg(key, text.left(40), QString::number(least), QString::number(most), QString::number(used))
                 : QStringLiteral("Setting %1 = \"%2\" is no whole number: the default %3 is used")
                       .arg(key, text.left(40), QString::number(used)));
    return used;
}

QString Settings::secret(const QString& key, const QString& fallback)
{
    const QString v = value(key, fallback);
    registerSecret(v);
    return v;
}

void Settings::setValue(const QString& key, const QString& value)
{
    // QSettings writes in place; read it, change it, and replace the file atomically.
    const QString path = filePath();
    QDir().mkpath(configDirectory());
    const QString scratch = path + QStringLiteral(".edit");
    QFile::remove(scratch);
    // What is there goes through the bounded read: a FIFO or a device in its place is
    // refused here rather than copied without end.
    if (QFileInfo::exists(path))
        writeFileAtomic(scratch, readBoundedFile(path, kMaxSettingsBytes));
    {
        QSettings file(scratch, QSettings::IniFormat);
        file.setValue(key, value);
        file.sync();
        if (file.status() != QSettings::NoError)
            throw IoError(QStringLiteral("Cannot write settings"));
    }
    const QByteArray bytes = readBoundedFile(scratch, kMaxSettingsBytes + (1 << 20));
    QFile::remove(scratch);
    writeFileAtomic(path, bytes);
}

} // namespace platform
