/*
 * Keeps two tables by name, loaded libraries and manifest paths, and forwards the static getters
 * to the default library. getLibrary() loads that one from libraryPath() when it is not
 * registered; other names must be registered beforehand.
 */
#include "kit/assets/Assets.h"

#include "kit/assets/AssetError.h"
#include "platform/Storage.h"

#include <QHash>

namespace kit {
namespace {

QHash<QString, std::shared_ptr<AssetLibrary>>& libraries()
{
    // Being local, the map is built on first use, whatever the order in which other statics are
    // initialised.
    static QHash<QString, std::shared_ptr<AssetLibrary>> map;
    return map;
}

QHash<QString, QString>& libraryPaths()
{
    static QHash<QString, QString> map;
    return map;
}

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

QString Assets::defaultRootPath()
{
    const QString configured = platform::Settings::value(QStringLiteral("assets_dir"));
    if (!configured.isEmpty())
        return withSlash(configured);
    return platform::installationDirectory() + QStringLiteral("assets/");
}

void Assets::init(const QString& rootPath)
{
    const QString root = rootPath.isEmpty() ? defaultRootPath() : withSlash(rootPath);
    // The manifest is read before anything is registered, so when it throws, the default library
    // registered earlier stays in place.
    registerLibrary(DEFAULT_LIBRARY, AssetLibrary::fromManifest(root + MANIFEST_PATH));
}

void Assets::registerLibrary(const QString& name, std::shared_ptr<AssetLibrary> library)
{
    // A null library removes the name, so the table never holds a null pointer.
    if (library)
        libraries().insert(name, std::move(library));
    else
        libraries().remove(name);
}

void Assets::setLibraryPath(const QString& name, const QString& manifestPath)
{
    if (manifestPath.isEmpty())
        libraryPaths().remove(name);
    else
        libraryPaths().insert(name, manifestPath);
}

QString Assets::libraryPath(const QString& name)
{
    const auto it = libraryPaths().constFind(name);
    if (it != libraryPaths().constEnd())
        return *it;
    return name == DEFAULT_LIBRARY ? defaultRootPath() + MANIFEST_PATH : QString();
}

std::shared_ptr<AssetLibrary> Assets::getLibrary(const QString& name)
{
    // A failed load registers nothing, so the next call tries again.
    if (name == DEFAULT_LIBRARY && !libraries().contains(name))
        registerLibrary(DEFAULT_LIBRARY, AssetLibrary::fromManifest(libraryPath(DEFAULT_LIBRARY)));
    return libraries().value(name);
}

std::shared_ptr<AssetLibrary> Assets::loadedLibrary(const QString& name)
{
    return libraries().value(name);
}

void Assets::unloadAll()
{
    libraries().clear();
    libraryPaths().clear();
}

AssetLibrary& Assets::defaultLibrary()
{
    // Never null: getLibrary() registers the default library or throws. The table's own shared_ptr
    // keeps the reference good, so don't hold it across init(), registerLibrary() or unloadAll().
    return *getLibrary(DEFAULT_LIBRARY);
}

bool Assets::exists(const QString& id, std::optional<AssetType> type)
{
    return defaultLibrary().exists(id, type);
}

QString Assets::getPath(const QString& id)
{
    return defaultLibrary().getPath(id);
}

QByteArray Assets::getBytes(const QString& id)
{
    return defaultLibrary().getBytes(id);
}

QString Assets::getText(const QString& id)
{
    return defaultLibrary().getText(id);
}

BitmapData Assets::getBitmapData(const QString& id, bool useCache)
{
    return defaultLibrary().getBitmapData(id, useCache);
}

std::shared_ptr<Sound> Assets::getSound(const QString& id, bool useCache)
{
    return defaultLibrary().getSound(id, useCache);
}

} // namespace kit
