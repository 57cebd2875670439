#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace kit {
class AssetLibrary;
}

namespace tesmora {

// Prepares the program's asset library "default": its manifest is
// <rootPath>manifest/default.json, where rootPath comes from the start-up configuration
// ("rootPath", a "/" added when missing) or is the assets folder beside the program. A
// library already loaded is handed to the preloader as it is; otherwise its name is.
class ManifestResources {
public:
    ManifestResources() = delete;

    static void init(const QVariantMap& config);

    static QString rootPath;
    static std::vector<std::shared_ptr<kit::AssetLibrary>> preloadLibraries;
    static QStringList preloadLibraryNames;
};

} // namespace tesmora
