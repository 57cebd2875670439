#include "scripts/drive/RestoreJob.h"

#include "platform/FileIO.h"
#include "platform/Trace.h"
#include "scripts/drive/BackupPathPolicy.h"
#include "scripts/drive/DriveManager.h"

namespace tesmora {

const DriveRun::Wording& RestoreJob::wording()
{
    static const DriveRun::Wording words{QStringLiteral("Download failed: "), QStringLiteral("Download worker error: "),
                                         QStringLiteral("Download worker stopped and removed")};
    return words;
}

void RestoreJob::runSync(const DriveRun& run)
{
    RestoreJob(run).run();
}

RestoreJob::RestoreJob(const DriveRun& run) : _run(run), _drive(run.drive->items()) {}

void RestoreJob::run()
{
    const std::optional<platform::JsonValue> files = readManifest();
    if (!files)
        return;
    _total = int(files->size());
    for (int i = 0; i < _total; ++i) {
        if (_run.stopWhenCancelled() || !restoreEntry(i, (*files)[size_t(i)]))
            return;
    }
    _run.post(outcome());
}

SyncProgressMessage RestoreJob::outcome() const
{
    const int failed = _refused + _missing + _unsaved;
    if (failed == 0)
        return DriveRun::phaseMessage(SyncProgressType::COMPLETED, QStringLiteral("Sync completes"));
    QStringList kinds;
    if (_refused > 0)
        kinds << QStringLiteral("%1 refused as outside the storage folder").arg(_refused);
    if (_missing > 0)
        kinds << QStringLiteral("%1 missing on Drive").arg(_missing);
    if (_unsaved > 0)
        kinds << QStringLiteral("%1 could not be saved").arg(_unsaved);
    return DriveRun::phaseMessage(SyncProgressType::FAILED,
                                  wording().failed +
                                      QStringLiteral("%1 of %2 files were not restored (%3)")
                                          .arg(failed)
                                          .arg(_total)
                                          .arg(kinds.join(QStringLiteral(", "))));
}

std::optional<platform::JsonValue> RestoreJob::readManifest()
{
    _run.postPhase(SyncProgressType::EXECUTING, QStringLiteral("Checking remote"));
    _run.pause(DriveRun::PHASE_PAUSE_MS);
    const platform::Outcome<std::optional<QByteArray>> text = _drive.readByPath(BackupPathPolicy::MANIFEST_PATH_REMOTE);
    if (!text) {
        _run.stop(wording(), text.failure());
        return std::nullopt;
    }
    _run.pause(DriveRun::PHASE_PAUSE_MS);
    if (!text.value() || text.value()->isEmpty()) {
        _run.postPhase(SyncProgressType::FAILED, QStringLiteral("Manifest not found"));
        return std::nullopt;
    }
    platform::JsonValue manifest;
    try {
        manifest = platform::parseJson(*text.value());
    } catch (const platform::JsonError& e) {
        _run.fail(wording(), QStringLiteral("The backup on Drive is damaged and cannot be restored"),
                  QStringLiteral("The Drive manifest is not JSON: ") + e.message());
        return std::nullopt;
    }
    if (!manifest.is_object() || !manifest.contains("files") || !manifest["files"].is_array() ||
        manifest["files"].empty()) {
        _run.postPhase(SyncProgressType::FAILED, QStringLiteral("Manifest is empty"));
        return std::nullopt;
    }
    // Manifests made by older versions do not name their folder.
    if (manifest.contains("storageFolder") && manifest["storageFolder"].is_string())
        _backedUpFrom = platform::toQString(manifest["storageFolder"]);
    return std::move(manifest["files"]);
}

bool RestoreJob::restoreEntry(int i, const platform::JsonValue& entry)
{
    const bool hasPath = entry.is_object() && entry.contains("path") && entry["path"].is_string();
    const QString path = hasPath ? platform::toQString(entry["path"]) : QString();
    _run.postFile(QStringLiteral("Download in progress: "), i + 1, _total, path);

    const BackupPathPolicy::Placement placed = BackupPathPolicy::placeOf(entry, _run.storageFolder, _backedUpFrom);
    if (!placed.target) {
        platform::trace(QStringLiteral("Refused: ") + (hasPath ? path : QStringLiteral("entry %1").arg(i + 1)) +
                        QStringLiteral(" - ") + placed.refusal);
        ++_refused;
        return true;
    }
    const BackupPathPolicy::RestoreTarget* target = &*placed.target;
    // What a backup never uploads is not asked for: the token file, the consent record,
    // the start marker, the search thumbnails, and any "index.json" below the top (the top
    // one is the manifest itself).
    if (BackupPathPolicy::isExcluded(target->relative) && target->relative != BackupPathPolicy::MANIFEST_PATH_LOCAL) {
        platform::trace(QStringLiteral("Not restored (never backed up): ") + target->drivePath);
        return true;
    }
    const platform::Outcome<std::optional<QByteArray>> bytes = _drive.readByPath(target->drivePath);
    if (!bytes && DriveRun::endsTheRun(bytes.failure())) {
        _run.stop(wording(), bytes.failure());
        return false;
    }
    if (!bytes || !bytes.value()) {
        platform::trace(QStringLiteral("File not found: ") + target->drivePath);
        ++_missing;
    } else {
        try {
            platform::writeFileAtomic(target->localPath, *bytes.value());
            platform::trace(QStringLiteral("Downloaded: ") + target->drivePath + QStringLiteral(" \u2713"));
        } catch (const platform::IoError& e) {
            platform::trace(QStringLiteral("Failed to save: ") + target->drivePath + QStringLiteral(" - ") + e.message());
            ++_unsaved;
        }
    }
    _run.pause(DriveRun::FILE_PAUSE_MS);
    return true;
}

} // namespace tesmora
