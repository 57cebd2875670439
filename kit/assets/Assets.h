#pragma once

#include "kit/assets/AssetLibrary.h"

#include <memory>

namespace kit {

// The program's asset libraries by name. "default" is read from
// <assets folder>/manifest/default.json, where the assets folder is the setting
// "assets_dir" (environment TESMORA_ASSETS_DIR) when set, else "assets/" in the
// installation folder. It is loaded on first use; the static getters below read it and
// throw AssetError like AssetLibrary's. Main thread only.
class Assets {
public:
    inline static const QString DEFAULT_LIBRARY = QStringLiteral("default");
    inline static const QString MANIFEST_PATH = QStringLiteral("manifest/default.json");

    // The assets folder the default library comes from, ending with "/".
    static QString defaultRootPath();
    // (Re)loads the default library from rootPath + MANIFEST_PATH; an empty rootPath
    // means defaultRootPath(). Throws AssetError when the manifest cannot be read.
    static void init(const QString& rootPath = {});
    static void registerLibrary(const QString& name, std::shared_ptr<AssetLibrary> library);
    // The manifest a library of that name is loaded from (the Preloader, and the default
    // library when it is loaded on demand). Unset, "default" is read from
    // defaultRootPath() + MANIFEST_PATH and other names have none (empty).
    static void setLibraryPath(const QString& name, const QString& manifestPath);
    static QString libraryPath(const QString& name);
    // The library of that name; the default one is loaded on demand. nullptr for an
    // unknown name.
    static std::shared_ptr<AssetLibrary> getLibrary(const QString& name = DEFAULT_LIBRARY);
    // The library of that name when it is registered already; never loads one.
    static std::shared_ptr<AssetLibrary> loadedLibrary(const QString& name);
    // Forgets every library (tests; a later call loads the default library again).
    static void unloadAll();

    static bool exists(const QString& id, std::optional<AssetType> type = std::nullopt);
    static QString getPath(const QString& id);
    static QByteArray getBytes(const QString& id);
    static QString getText(const QString& id);
    static BitmapData getBitmapData(const QString& id, bool useCache = true);
    static std::shared_ptr<Sound> getSound(const QString& id, bool useCache = true);

private:
    static AssetLibrary& defaultLibrary();
};

} // namespace kit
