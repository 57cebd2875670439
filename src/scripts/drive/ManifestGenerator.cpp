/*
 * Describes the files of a storage folder as a manifest with a path, size and SHA-256 for each,
 * and writes it as JSON. generateSync() and the constructor's callback route both clean up the
 * folder path, list its files and pass the entries to fromEntries(), which reads and hashes each
 * file it can name. Both then fill in the storage folder, which fromEntries() does not know.
 */
#include "scripts/drive/ManifestGenerator.h"

#include "platform/CryptoDigest.h"
#include "platform/FileIO.h"
#include "platform/JsonWriter.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

#include <QDateTime>
#include <QFile>

namespace tesmora {

namespace {

QString storageRoot(const QString& storageFolder)
{
    QString folder = storageFolder.isEmpty() ? platform::storageDirectory() : storageFolder;
    // "/data/store//" becomes "/data/store", while "/" alone stays as it is because of the size
    // check.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

QByteArray BackupManifest::toJson() const
{
    platform::JsonWriter writer(platform::JsonIndent::Tab);
    // Room for the fixed fields plus an estimated 160 per file: 10 files reserve 256 + 1600 =
    // 1856.
    writer.reserve(256 + files.size() * 160);
    writer.beginObject();
    writer.key("app");
    writer.value(QStringView(app));
    writer.key("files");
    writer.beginArray();
    for (const ManifestEntry& entry : files) {
        writer.beginObject();
        writer.key("sha256");
        writer.value(QStringView(entry.sha256));
        writer.key("path");
        writer.value(QStringView(entry.path));
        writer.key("size");
        writer.value(entry.size);
        writer.endObject();
    }
    writer.endArray();
    writer.key("schema");
    writer.value(schema);
    writer.key("generatedAt");
    writer.value(generatedAt);
    // Left out when empty, as in a manifest taken straight from fromEntries(). The unnamed paths
    // and the native paths are not written at all.
    if (!storageFolder.isEmpty()) {
        writer.key("storageFolder");
        writer.value(QStringView(storageFolder));
    }
    writer.endObject();
    return writer.take();
}

QString ManifestGenerator::hashFile(const QString& path, qint64* bytesRead)
{
    return hashNativeFile(FileListUtil::nativePathOf(path), bytesRead);
}

QString ManifestGenerator::hashNativeFile(const QByteArray& nativePath, qint64* bytesRead)
{
    QFile file;
    FileListUtil::openForReading(file, nativePath);
    platform::Sha256 hash;
    // Hashed in pieces: memory stays flat whatever the file's size.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    // Counts the bytes actually hashed, so the size and the hash describe the same content even if
    // the file changed after it was listed. The caller's bytesRead is set only once the whole file
    // has been read.
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        // A negative count is a read error and must throw: treated like the 0 at the end of the
        // file, it would give a valid-looking hash of a partial file.
        if (n < 0)
            throw platform::IoError(
                QStringLiteral("Cannot read %1: %2").arg(QFile::decodeName(nativePath), file.errorString()));
        if (n == 0)
            break;
        hash.update(buffer.constData(), n);
        total += n;
    }
    if (bytesRead)
        *bytesRead = total;
    return hash.finalHex();
}

BackupManifest ManifestGenerator::fromEntries(const std::vector<FileListUtil::Entry>& entries)
{
    BackupManifest manifest;
    manifest.files.reserve(entries.size());
    for (const FileListUtil::Entry& entry : entries) {
        // The manifest stores paths as text, so a name that is not valid UTF-8 is noted in unnamed
        // and skipped without being hashed. An exception while hashing any other file abandons the
        // whole manifest.
        if (!entry.hasTextPath()) {
            platform::trace(QStringLiteral("Not backed up, its name is not valid UTF-8: ") + entry.path);
            manifest.unnamed << entry.path;
            continue;
        }
        ManifestEntry item;
        item.path = entry.path;
        item.nativePath = entry.native();
        item.sha256 = hashNativeFile(item.nativePath, &item.size);
        manifest.files.push_back(std::move(item));
    }
    // Seconds with a fraction: 1500 ms is stored as 1.5.
    manifest.generatedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return manifest;
}

BackupManifest ManifestGenerator::generateSync(const QString& storageFolder)
{
    const QString root = storageRoot(storageFolder);
    BackupManifest manifest = fromEntries(FileListUtil::getFilesWithSizesSync(root));
    manifest.storageFolder = root;
    return manifest;
}

ManifestGenerator::ManifestGenerator(Callback callback, const QString& storageFolder)
    : _callback(std::move(callback)), _storageFolder(storageRoot(storageFolder))
{
    // The lambda holds a bare this, so the generator must stay alive until the listing is
    // delivered.
    FileListUtil::getFilesWithSizes(_storageFolder,
                                    [this](const FileListUtil::Entries& entries) { onFilesListLoaded(entries); });
}

void ManifestGenerator::onFilesListLoaded(const std::vector<FileListUtil::Entry>& entries)
{
    BackupManifest manifest = fromEntries(entries);
    manifest.storageFolder = _storageFolder;
    if (_callback)
        _callback(manifest);
    // Drops the callback and whatever it captured after its one call. This touches the member once
    // the callback has returned, so the callback must not destroy the generator.
    _callback = nullptr;
}

} // namespace tesmora
