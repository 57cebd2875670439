#pragma once

#include "kit/assets/AssetType.h"
#include "kit/bitmap/BitmapData.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kit {

class Sound;

// A set of named files read from an asset manifest, a JSON file of this form:
//
//   { "name": "default",
//     "assets": [ { "id": "images/icoBin.png", "path": "images/icoBin.png", "type": "image" }, … ] }
//
// "type" is "image", "sound", "text" or "binary". "path" is relative to the assets
// folder, the parent of the folder that holds the manifest ("assets/" for
// "assets/manifest/default.json"); it may not leave that folder. Ids are unique.
// Every getter throws AssetError naming the id when the asset is missing, has another
// type than the getter needs, or cannot be read. Main thread only.
class AssetLibrary {
public:
    // Reads a manifest. Throws AssetError naming the manifest path when it cannot be read
    // or breaks the rules above.
    static std::shared_ptr<AssetLibrary> fromManifest(const QString& manifestPath);
    ~AssetLibrary();

    const QString& name() const { return _name; }
    // The assets folder, ending with "/".
    const QString& rootPath() const { return _rootPath; }

    bool exists(const QString& id, std::optional<AssetType> type = std::nullopt) const;
    // The asset's absolute file path.
    QString getPath(const QString& id) const;
    QByteArray getBytes(const QString& id) const;
    // The file as UTF-8 text.
    QString getText(const QString& id) const;
    // Image assets only. Decoded pictures are kept, so a second call costs nothing.
    BitmapData getBitmapData(const QString& id, bool useCache = true);
    // Sound assets only. Kept like pictures; the same Sound comes back each time.
    std::shared_ptr<Sound> getSound(const QString& id, bool useCache = true);
    // Ids in manifest order, of one type or all.
    QStringList list(std::optional<AssetType> type = std::nullopt) const;
    void clearCache();

private:
    struct Entry {
        QString path;
        AssetType type = AssetType::Binary;
    };

    AssetLibrary() = default;
    const Entry& entry(const QString& id, std::optional<AssetType> type = std::nullopt) const;
    void parse(const QByteArray& manifest);

    QString _name;
    QString _rootPath;
    QStringList _order;
    QHash<QString, Entry> _entries;
    QHash<QString, BitmapData> _bitmaps;
    QHash<QString, std::shared_ptr<Sound>> _sounds;
};

} // namespace kit
