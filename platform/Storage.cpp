#include "platform/Storage.h"

#include "platform/FileIO.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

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
    if (!QFileInfo::exists(path))
        return fallback;
    QSettings file(path, QSettings::IniFormat);
    return file.value(key, fallback).toString();
}

int Settings::intValue(const QString& key, int fallback)
{
    bool ok = false;
    const int v = value(key).toInt(&ok);
    return ok ? v : fallback;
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
    if (QFileInfo::exists(path))
        QFile::copy(path, scratch);
    {
        QSettings file(scratch, QSettings::IniFormat);
        file.setValue(key, value);
        file.sync();
        if (file.status() != QSettings::NoError)
            throw IoError(QStringLiteral("Cannot write settings"));
    }
    const QByteArray bytes = readFile(scratch);
    QFile::remove(scratch);
    writeFileAtomic(path, bytes);
}

} // namespace platform
