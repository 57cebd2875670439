/*
 * Works out the asset root and the manifest path below it, then queues the default library for the
 * preloader in one of two static lists, which ApplicationMain::create reads once init has run.
 */
#include "ManifestResources.h"

#include "kit/assets/AssetLibrary.h"
#include "kit/assets/Assets.h"

namespace tesmora {

QString ManifestResources::rootPath;
std::vector<std::shared_ptr<kit::AssetLibrary>> ManifestResources::preloadLibraries;
QStringList ManifestResources::preloadLibraryNames;

void ManifestResources::init(const QVariantMap& config)
{
    // The lists are static, so without this a second call would queue the library twice.
    preloadLibraries.clear();
    preloadLibraryNames.clear();
    rootPath.clear();
    const auto configured = config.constFind(QStringLiteral("rootPath"));
    if (configured != config.constEnd() && !configured->isNull()) {
        rootPath = configured->toString();
        // The manifest path is appended directly, so "data" has to become "data/".
        if (!rootPath.endsWith(QLatin1Char('/')))
            rootPath += QLatin1Char('/');
    }
    if (rootPath.isEmpty())
        rootPath = kit::Assets::defaultRootPath();
    kit::Assets::setLibraryPath(kit::Assets::DEFAULT_LIBRARY, rootPath + kit::Assets::MANIFEST_PATH);
    if (auto present = kit::Assets::loadedLibrary(kit::Assets::DEFAULT_LIBRARY))
        preloadLibraries.push_back(std::move(present));
    else
        preloadLibraryNames.append(kit::Assets::DEFAULT_LIBRARY);
}

} // namespace tesmora
