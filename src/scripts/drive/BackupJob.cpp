/*
 * Carries one backup from plan to record. The steps share their results through the members: the
 * remote manifest fills _remote, the folder listing fills _local, the difference between the two
 * fills _queue, and the uploads fill _failedPaths, from which the manifest to send is put
 * together. A step that ends the run returns false and its caller simply returns, while trouble
 * with a single file is noted and the loop goes on. The manifest goes up after the files, so a run
 * cut short during the uploads leaves the earlier manifest on Drive and the next run compares
 * against that.
 */
#include "scripts/drive/BackupJob.h"

#include "platform/FileIO.h"
#include "platform/Trace.h"
#include "scripts/drive/BackupPathPolicy.h"
#include "scripts/drive/DriveManager.h"
#include "scripts/drive/RemoteManifest.h"
#include "scripts/utils/FileListUtil.h"
#include "scripts/utils/FileUtil.h"

#include <map>

namespace tesmora {

namespace {

const QString UPLOAD_IN_PROGRESS = QStringLiteral("Upload in progress: ");

} // namespace

const DriveRun::Wording& BackupJob::wording()
{
    static const DriveRun::Wording words{QStringLiteral("Upload failed: "), QStringLiteral("Upload worker error: "),
                                         QStringLiteral("Upload worker stopped and removed")};
    return words;
}

void BackupJob::runSync(const DriveRun& run)
{
    // The job lives only for this call and keeps a reference to run, not a copy, so run must stay
    // valid until it returns.
    BackupJob(run).run();
}

BackupJob::BackupJob(const DriveRun& run) : _run(run), _drive(run.drive->items()) {}

void BackupJob::run()
{
    // The order is fixed: the queue is the difference of the two manifests, so both must be in
    // place before queueChanged().
    if (!readRemote() || !listLocal())
        return;
    queueChanged();
    // An empty queue is not enough to stop here. When a file has been deleted locally, nothing
    // needs uploading but the manifest must still go up, or Drive's copy would go on listing that
    // file.
    if (_queue.empty() && !anythingGone()) {
        const int unnamed = int(_local.unnamed.size());
        _run.post(unnamed > 0 ? notUploaded(unnamed, unnamed)
                              : DriveRun::phaseMessage(SyncProgressType::COMPLETED, QStringLiteral("Nothing to upload")));
        return;
    }
    // The bounds are tested on the whole local manifest before any file is sent, so a folder that
    // is too large costs no uploads.
    if (readableByRestore(_local) && uploadQueue())
        uploadManifest();
}

// ---- The plan ----

std::vector<ManifestEntry> BackupJob::diffForBackup(const BackupManifest& local,
                                                    const std::optional<BackupManifest>& remote)
{
    // Without a remote manifest every local file counts as changed, which makes this a full
    // backup.
    if (!remote)
        return local.files;
    std::map<QString, QString> remoteDigests;
    for (const ManifestEntry& entry : remote->files)
        remoteDigests[entry.path] = entry.sha256; // a later duplicate wins
    std::vector<ManifestEntry> changed;
    for (const ManifestEntry& entry : local.files) {
        const auto it = remoteDigests.find(entry.path);
        // With local a=1, b=2, c=3 and remote a=1, b=9, d=4, the result is b (other digest) and c
        // (not there). The remote-only d does not show up here; anythingGone() looks for such
        // entries.
        if (it == remoteDigests.end() || it->second != entry.sha256)
            changed.push_back(entry);
    }
    return changed;
}

std::optional<BackupManifest> BackupJob::parseRemoteManifest(const QByteArray& text)
{
    RemoteManifest read;
    try {
        read = RemoteManifest::parse(text);
    } catch (const platform::JsonError& e) {
        platform::trace(QStringLiteral("The Drive manifest is not JSON: ") + e.message());
        return std::nullopt;
    } catch (const RemoteManifest::TooManyEntries& e) {
        platform::trace(QStringLiteral("The Drive manifest is not read: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (!read.hasFiles) {
        platform::trace(QStringLiteral("The Drive manifest has no \"files\" array"));
        return std::nullopt;
    }
    BackupManifest manifest;
    for (RemoteManifest::Entry& item : read.files) {
        // An entry without a path can be matched to no local file, so it is dropped and the rest
        // of the manifest stays usable.
        if (!item.path)
            continue;
        manifest.files.push_back({std::move(item.sha256), std::move(*item.path), item.size});
    }
    return manifest;
}

bool BackupJob::readRemote()
{
    _run.postPhase(SyncProgressType::EXECUTING, QStringLiteral("Checking remote"));
    _run.pause(DriveRun::PHASE_PAUSE_MS);
    // Three results are told apart below: a failure, a success without text, and a success with
    // text. Only the last can fill _remote, and an empty _remote leads to a full backup.
    const platform::Outcome<std::optional<QByteArray>> text = _drive.readManifest();
    // One over its bound is no manifest to go by, as one that cannot be read: the full
    // backup that follows replaces it.
    if (!text && _run.drive->transport().answerTooLarge()) {
        platform::trace(QStringLiteral("The Drive manifest is not read: it is larger than a manifest may be"));
        return true;
    }
    if (!text) {
        _run.stop(wording(), text.failure()); // not "absent": a full backup would be wrong
        return false;
    }
    _run.pause(DriveRun::PHASE_PAUSE_MS);
    if (text.value() && !text.value()->isEmpty())
        _remote = parseRemoteManifest(*text.value()); // unreadable counts as absent
    return true;
}

bool BackupJob::listLocal()
{
    _run.postPhase(SyncProgressType::EXECUTING, QStringLiteral("Generating manifest"));
    _run.pause(DriveRun::PHASE_PAUSE_MS);
    try {
        // A listing with gaps must not be used: the files it lacks would look deleted to
        // anythingGone() and would drop out of the manifest sent to Drive. Both handlers therefore
        // end the run before anything is uploaded.
        _local = ManifestGenerator::generateSync(_run.storageFolder);
    } catch (const FileListUtil::ListingError& e) {
        _run.fail(wording(), QStringLiteral("Cannot list every file of the storage folder, so nothing was sent"),
                  QString::fromUtf8(e.what()));
        return false;
    } catch (const std::exception& e) {
        _run.fail(wording(), QStringLiteral("A file of the storage folder could not be read, so nothing was sent"),
                  QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void BackupJob::queueChanged()
{
    for (const ManifestEntry& entry : diffForBackup(_local, _remote)) {
        const std::optional<QString> relative = BackupPathPolicy::relativePath(entry.path, _run.storageFolder);
        if (!relative || BackupPathPolicy::isExcluded(*relative))
            continue;
        // The upload opens the file by nativePath. An entry that came without those bytes has them
        // derived from its path.
        _queue.push_back({entry.path,
                          entry.nativePath.isEmpty() ? FileListUtil::nativePathOf(entry.path) : entry.nativePath,
                          BackupPathPolicy::drivePathOf(*relative)});
    }
}

bool BackupJob::anythingGone() const
{
    if (!_remote)
        return false;
    QSet<QString> localPaths;
    for (const ManifestEntry& entry : _local.files)
        localPaths.insert(entry.path);
    for (const ManifestEntry& entry : _remote->files) {
        if (localPaths.contains(entry.path))
            continue;
        // A remote path outside the present storage folder counts as gone, as happens with the old
        // paths once the folder has been moved. An excluded path does not count, so its absence
        // alone never causes an upload.
        const std::optional<QString> relative = BackupPathPolicy::relativePath(entry.path, _run.storageFolder);
        if (!relative || !BackupPathPolicy::isExcluded(*relative))
            return true;
    }
    return false;
}

// A manifest past the bounds a restore reads would make a backup that cannot be brought
// back, so none is made: checked before the first upload, and on the manifest sent.
bool BackupJob::readableByRestore(const BackupManifest& manifest, const QByteArray& text) const
{
    const ManifestBounds& bounds = _run.manifestBounds;
    // The first call passes no text, so the manifest is serialized here just to be measured. The
    // second passes the text about to be sent, whose length can differ because failed files keep
    // their previous entries. Both limits are inclusive.
    const qint64 bytes = text.isNull() ? manifest.toJson().size() : text.size();
    if (qint64(manifest.files.size()) <= bounds.files && bytes <= bounds.textBytes)
        return true;
    _run.fail(wording(),
              QStringLiteral("The storage folder holds more files than a restore could bring back, so this backup was "
                             "not made: move the files that are not Tesmora's out of it"),
              QStringLiteral("The manifest lists %1 files in %2 bytes; a restore reads at most %3 files in %4 bytes")
                  .arg(manifest.files.size())
                  .arg(bytes)
                  .arg(bounds.files)
                  .arg(bounds.textBytes));
    return false;
}

// Files whose name no manifest can carry are counted as not uploaded at every run, so that
// the user learns of them.
SyncProgressMessage BackupJob::notUploaded(int failed, int total) const
{
    // The unnamed files are already part of failed and total; the bracket only says how many they
    // are. With two such files and nothing else to do, the text reads "2 of 2 files were not
    // uploaded (2 with a name that is not valid UTF-8)".
    QString text = wording().failed + QStringLiteral("%1 of %2 files were not uploaded").arg(failed).arg(total);
    if (const qsizetype unnamed = _local.unnamed.size(); unnamed > 0)
        text += QStringLiteral(" (%1 with a name that is not valid UTF-8)").arg(unnamed);
    return DriveRun::phaseMessage(SyncProgressType::FAILED, text);
}

// ---- The uploads ----

bool BackupJob::accepted(const platform::Outcome<QByteArray>& reply, const QString& name)
{
    if (!reply)
        return false;
    try {
        const platform::JsonValue answer = platform::parseJson(reply.value());
        if (answer.is_object() && answer.contains("id") && !answer["id"].is_null()) {
            platform::trace(QStringLiteral("Uploaded: ") + name + QStringLiteral(" \u2713"));
            return true;
        }
    } catch (const platform::JsonError&) {
    }
    // Reached by an answer without a usable id and, through the empty handler above, by one that
    // is not JSON. Either way the file counts as failed and is queued again by the next run.
    platform::trace(QStringLiteral("Failed: ") + name + QStringLiteral(" \u2717"));
    return false;
}

bool BackupJob::uploadQueue()
{
    for (int i = 0; i < int(_queue.size()); ++i) {
        // Cancelling is looked at between files, so an upload already started runs to its end
        // first.
        if (_run.stopWhenCancelled())
            return false;
        const auto& [path, nativePath, drivePath] = _queue[size_t(i)];
        const QString name = drivePath.mid(drivePath.lastIndexOf(QLatin1Char('/')) + 1);
        // The total includes the manifest: with 3 files queued they are shown as 1 to 3 of 4, and
        // uploadManifest() shows itself as 4 of 4.
        _run.postFile(UPLOAD_IN_PROGRESS, i + 1, total(), name);
        // Read just before its upload: memory follows the largest file.
        QByteArray content;
        try {
            content = FileListUtil::readFile(nativePath);
        } catch (const platform::IoError& e) {
            platform::trace(QStringLiteral("Failed: ") + name + QStringLiteral(" - ") + e.message());
            // Failures are kept by listed path, not by Drive path, because uploadedManifest()
            // looks them up by the path of the manifest entry.
            _failedPaths.insert(path);
            _run.pause(DriveRun::FILE_PAUSE_MS);
            continue;
        }
        const platform::Outcome<QByteArray> reply = _drive.storeAtPath(drivePath, FileUtil::getMimeType(name), content);
        // Failures come in two kinds. One that ends the run stops the loop at once; any other
        // marks just this file as failed and lets the next one try.
        if (!reply && DriveRun::endsTheRun(reply.failure())) {
            _run.stop(wording(), reply.failure());
            return false;
        }
        if (accepted(reply, name))
            ++_succeeded;
        else
            _failedPaths.insert(path);
        _run.pause(DriveRun::FILE_PAUSE_MS);
    }
    return true;
}

// The manifest records what Drive holds: a file whose upload failed keeps its previous
// entry (or none), so that the next run tries it again.
BackupManifest BackupJob::uploadedManifest() const
{
    BackupManifest uploaded = _local;
    if (_failedPaths.isEmpty())
        return uploaded;
    std::map<QString, ManifestEntry> previous;
    if (_remote) {
        for (const ManifestEntry& entry : _remote->files)
            previous[entry.path] = entry;
    }
    // Only the file list is rebuilt; the other fields stay as copied from _local. Say a, b and c
    // are local, b and c failed, and Drive's manifest knew b: the result is the new a and the old
    // b, without c. The next comparison then finds b with another digest and c missing, and queues
    // both again.
    uploaded.files.clear();
    for (const ManifestEntry& entry : _local.files) {
        if (!_failedPaths.contains(entry.path)) {
            uploaded.files.push_back(entry);
        } else if (const auto it = previous.find(entry.path); it != previous.end()) {
            uploaded.files.push_back(it->second);
        }
    }
    return uploaded;
}

void BackupJob::uploadManifest()
{
    // The manifest can be put together only now, when _failedPaths is complete.
    const BackupManifest uploaded = uploadedManifest();
    const QByteArray manifestText = uploaded.toJson();
    if (!readableByRestore(uploaded, manifestText))
        return;
    platform::trace(QString::fromUtf8(manifestText));

    if (_run.stopWhenCancelled())
        return;
    _run.postFile(UPLOAD_IN_PROGRESS, total(), total(), BackupPathPolicy::MANIFEST_PATH_LOCAL);
    const platform::Outcome<QByteArray> reply =
        _drive.storeAtPath(BackupPathPolicy::MANIFEST_PATH_REMOTE, QStringLiteral("application/json"), manifestText);
    if (!reply && DriveRun::endsTheRun(reply.failure()))
        return _run.stop(wording(), reply.failure());
    const int unnamed = int(_local.unnamed.size());
    // Suppose 3 files were queued, 1 failed, 2 have unusable names and the manifest is accepted.
    // Then failed is 1 + 2 = 3 and the total reported below is 4 + 2 = 6, the 4 being the queue
    // and the manifest.
    int failed = int(_failedPaths.size()) + unnamed;
    if (accepted(reply, BackupPathPolicy::MANIFEST_PATH_LOCAL))
        ++_succeeded;
    else
        ++failed;
    _run.pause(DriveRun::FILE_PAUSE_MS);

    // The same bytes that went to Drive are written locally. The file does not get into a later
    // queue, because isExcluded() refuses its name.
    try {
        platform::writeFileAtomic(BackupPathPolicy::withoutTrailingSeparator(_run.storageFolder) + QLatin1Char('/') +
                                      BackupPathPolicy::MANIFEST_PATH_LOCAL,
                                  manifestText);
    } catch (const platform::IoError& e) {
        // Returning here keeps the summary below from posting a second final message.
        return _run.fail(wording(),
                         QStringLiteral("The record of this backup could not be saved in the storage folder: check "
                                        "that the folder is writable and has room"),
                         e.message());
    }
    platform::trace(QStringLiteral("Upload complete! Success: %1, Failed: %2").arg(_succeeded).arg(failed));
    if (failed > 0)
        _run.post(notUploaded(failed, total() + unnamed));
    else
        _run.postPhase(SyncProgressType::COMPLETED, QStringLiteral("Sync completes"));
}

} // namespace tesmora
