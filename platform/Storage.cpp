#include "platform/Storage.h"

#include "platform/FileIO.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

#include <mutex>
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

// Whether QSettings may open path: a regular file within its bound, looked at through the
// bounded opening, which neither waits on a FIFO nor reads a device. What is wrong is kept
// for fileProblem() and traced once.
bool settingsFileUsable(const QString& path)
{
    QString problem;
    QString detail;
    try {
        qint64 size = 0;
        ::close(openBoundedFile(path, kMaxSettingsBytes, size));
    } catch (const FileTooLarge&) {
        detail = path;
        problem = QStringLiteral("The settings file settings.ini is larger than %1 KiB, so it is not read: the "
                                 "defaults are used. Replace it with the settings you need.")
                      .arg(kMaxSettingsBytes >> 10);
    } catch (const IoError& e) {
        detail = e.message();
        problem = QStringLiteral("The settings file settings.ini cannot be read (it is no regular file, or not "
                                 "readable): the defaults are used. Replace it with a plain text file.");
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
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok && number >= least && number <= most)
        return static_cast<int>(number);
    // The value is a number of the user's, no secret; cut short so a long one stays one line.
    trace(QStringLiteral("Setting %1 = \"%2\" is no whole number from %3 to %4: %5 is used")
              .arg(key, text.left(40), QString::number(least), QString::number(most), QString::number(fallback)));
    return fallback;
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
