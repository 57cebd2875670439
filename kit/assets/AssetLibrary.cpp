/*
 * Reads a manifest into a table of ids and serves files, pictures and sounds from it.
 * fromManifest() fixes the assets folder, then parse() fills _entries for lookup and _order for
 * listing. The getters go through entry(), which turns an unknown id into an AssetError before the
 * disk is touched. Pictures and sounds are kept by id until clearCache().
 */
#include "kit/assets/AssetLibrary.h"

#include "kit/assets/AssetError.h"
#include "kit/assets/Sound.h"
#include "platform/FileIO.h"
#include "platform/Json.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace kit {
namespace {

using Json = platform::JsonValue;

QString text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw std::invalid_argument(std::string("an asset without a text \"") + key + "\"");
    return QString::fromStdString(it->get<std::string>());
}

// Relative, without "." or ".." steps and without empty segments: inside the assets folder.
bool staysInside(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    // split() keeps empty parts, so "a//b" and "images/" each yield an empty segment and are
    // refused, as "images/../x" is for its "..".
    const QStringList segments = path.split(QLatin1Char('/'));
    return std::none_of(segments.begin(), segments.end(), [](const QString& s) {
        return s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..");
    });
}

} // namespace

AssetLibrary::~AssetLibrary() = default;

std::shared_ptr<AssetLibrary> AssetLibrary::fromManifest(const QString& manifestPath)
{
    // The constructor is private, which rules out make_shared here.
    std::shared_ptr<AssetLibrary> library(new AssetLibrary);
    const QFileInfo manifest(manifestPath);
    // For "/opt/app/assets/manifest/default.json" the absolute path is "/opt/app/assets/manifest";
    // cleaning away the added ".." leaves "/opt/app/assets", and the slash lets getPath() simply
    // append.
    library->_rootPath = QDir::cleanPath(manifest.absolutePath() + QStringLiteral("/..")) + QLatin1Char('/');
    try {
        library->parse(platform::readFile(manifestPath));
    } catch (const platform::IoError&) {
        throw AssetError(QStringLiteral("Cannot read asset manifest"), manifestPath);
    } catch (const std::exception& e) {
        // parse() reports a broken rule as std::invalid_argument; its text is carried on here
        // together with the manifest path.
        throw AssetError(QStringLiteral("Invalid asset manifest (%1)").arg(QString::fromUtf8(e.what())), manifestPath);
    }
    return library;
}

void AssetLibrary::parse(const QByteArray& manifest)
{
    const Json root = platform::parseJson(manifest);
    if (!root.is_object())
        throw std::invalid_argument("not a JSON object");
    // The name may be absent, but one that is present and not a string fails the whole manifest
    // through text().
    _name = root.contains("name") ? text(root, "name") : QString();
    const auto assets = root.find("assets");
    if (assets == root.end() || !assets->is_array())
        throw std::invalid_argument("no \"assets\" list");
    for (const Json& item : *assets) {
        if (!item.is_object())
            throw std::invalid_argument("an asset that is not an object");
        const QString id = text(item, "id");
        const QString path = text(item, "path");
        const auto type = assetTypeFromName(text(item, "type"));
        // Checked before the insert: QHash would silently replace the earlier entry, while _order
        // would list the id twice.
        if (id.isEmpty() || _entries.contains(id))
            throw std::invalid_argument("an empty or repeated id: " + id.toStdString());
        if (!type)
            throw std::invalid_argument("an unknown type for " + id.toStdString());
        if (!staysInside(path))
            throw std::invalid_argument("a path outside the assets folder for " + id.toStdString());
        _entries.insert(id, Entry{path, *type});
        _order.append(id);
    }
}

const AssetLibrary::Entry& AssetLibrary::entry(const QString& id, std::optional<AssetType> type) const
{
    const auto it = _entries.constFind(id);
    if (it == _entries.cend())
        throw AssetError(QStringLiteral("There is no asset"), id);
    if (type && it->type != *type)
        throw AssetError(QStringLiteral("The asset is not of type ") + assetTypeName(*type), id);
    // The reference points into _entries, which only parse() changes, so it stays good once
    // loading is done.
    return *it;
}

bool AssetLibrary::exists(const QString& id, std::optional<AssetType> type) const
{
    const auto it = _entries.constFind(id);
    return it != _entries.cend() && (!type || it->type == *type);
}

QString AssetLibrary::getPath(const QString& id) const
{
    return _rootPath + entry(id).path;
}

QByteArray AssetLibrary::getBytes(const QString& id) const
{
    const QString path = getPath(id);
    try {
        return platform::readFile(path);
    } catch (const platform::IoError&) {
        throw AssetError(QStringLiteral("Cannot read the asset"), id);
    }
}

QString AssetLibrary::getText(const QString& id) const
{
    return QString::fromUtf8(getBytes(id));
}

BitmapData AssetLibrary::getBitmapData(const QString& id, bool useCache)
{
    // Called for its checks alone, so a wrong type is refused before the cache is looked at.
    entry(id, AssetType::Image);
    if (useCache) {
        if (const auto it = _bitmaps.constFind(id); it != _bitmaps.cend())
            return *it;
    }
    BitmapData bitmap;
    try {
        // AssetError is a runtime_error, so a read failure in getBytes() passes the catch below
        // unchanged.
        bitmap = BitmapData::fromBytes(getBytes(id));
    } catch (const std::invalid_argument&) {
        throw AssetError(QStringLiteral("The asset is not a picture"), id);
    }
    // Without useCache the fresh copy is not stored, and a picture cached earlier stays as it was.
    if (useCache)
        _bitmaps.insert(id, bitmap);
    return bitmap;
}

std::shared_ptr<Sound> AssetLibrary::getSound(const QString& id, bool useCache)
{
    entry(id, AssetType::Sound);
    if (useCache) {
        if (const auto it = _sounds.constFind(id); it != _sounds.cend())
            return *it;
    }
    // Sound only stores the path here; a missing file shows when play() returns false.
    auto sound = std::make_shared<Sound>(getPath(id));
    if (useCache)
        _sounds.insert(id, sound);
    return sound;
}

QStringList AssetLibrary::list(std::optional<AssetType> type) const
{
    if (!type)
        return _order;
    QStringList ids;
    for (const QString& id : _order) {
        if (_entries.value(id).type == *type)
            ids.append(id);
    }
    return ids;
}

void AssetLibrary::clearCache()
{
    // A bitmap or Sound that a caller still holds outlives this.
    _bitmaps.clear();
    _sounds.clear();
}

} // namespace kit
