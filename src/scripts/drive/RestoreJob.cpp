/*
 * Downloads the files a Drive manifest lists and writes them into the storage folder, one after
 * the other on the calling thread. run() gets the list from readManifest(), passes the entries in
 * order to restoreEntry(), and posts outcome(), which turns the counters raised on the way into
 * the final message. When a step reports that the run has ended, run() leaves without outcome(),
 * so no second final message follows. Files already written stay in place when a later one fails
 * or the run is stopped.
 */
#include "scripts/drive/RestoreJob.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/Trace.h"
#include "scripts/drive/BackupPathPolicy.h"
#include "scripts/drive/DriveManager.h"

namespace tesmora {
namespace {

// What a backup never uploads is not asked for: the token file, the consent record, the
// start marker, the search thumbnails, and any "index.json" below the top (the top one is
// the manifest itself).
bool neverBackedUp(const QString& relative)
{
    return BackupPathPolicy::isExcluded(relative) && relative != BackupPathPolicy::MANIFEST_PATH_LOCAL;
}

} // namespace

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

// Both members are references, so the run and its drive must outlive the job; runSync() ensures
// this for the run by using the job only within one statement.
RestoreJob::RestoreJob(const DriveRun& run) : _run(run), _drive(run.drive->items()) {}

void RestoreJob::run()
{
    const std::optional<RemoteManifest> manifest = readManifest();
    if (!manifest)
        return;
    const std::vector<RemoteManifest::Entry>& files = manifest->files;
    _total = int(files.size());
    for (int i = 0; i < _total; ++i) {
        // Cancellation is asked about first, so a cancelled run does not fetch one more file.
        if (_run.stopWhenCancelled() || !restoreEntry(i, files[size_t(i)]))
            return;
        if (_connectionFailures >= CONNECTION_LOST_AFTER) {
            platform::trace(QStringLiteral("The connection to Google Drive is gone: %1 entries left unasked")
                                .arg(_total - i - 1));
            // Entry i was already counted by restoreEntry(), so counting resumes at i + 1: of 10
            // entries, with the connection failing at i = 3 and i = 4, the five from i = 5 on are
            // counted here.
            for (int rest = i + 1; rest < _total; ++rest)
                countLeftUnfetched(files[size_t(rest)]);
            break;
        }
    }
    _run.post(outcome());
}

SyncProgressMessage RestoreJob::outcome() const
{
    // Entries skipped as never backed up are in none of these counters, though they are part of
    // _total: of 5 entries, one skipped and one missing give "1 of 5 files were not restored (1
    // missing on Drive)".
    const int failed = _refused + _missing + _unsaved + _tooLarge + _unfetched;
    if (failed == 0)
        return DriveRun::phaseMessage(SyncProgressType::COMPLETED, QStringLiteral("Sync completes"));
    QStringList kinds;
    if (_refused > 0)
        kinds << QStringLiteral("%1 refused as outside the storage folder").arg(_refused);
    if (_missing > 0)
        kinds << QStringLiteral("%1 missing on Drive").arg(_missing);
    if (_unsaved > 0)
        kinds << QStringLiteral("%1 could not be saved").arg(_unsaved);
    // The two with advice last, each ending with its own.
    if (_tooLarge > 0) {
        // One file is named alone; with three, the text is the first path "and 2 more".
        const QString which =
            _tooLarge == 1 ? _firstTooLarge : QStringLiteral("%1 and %2 more").arg(_firstTooLarge).arg(_tooLarge - 1);
        kinds << QStringLiteral("%1 larger than the http_max_reply_mb setting lets a download be, %2: raise the "
                                "setting and restore again")
                     .arg(_tooLarge)
                     .arg(which);
    }
    if (_unfetched > 0)
        kinds << QStringLiteral("%1 could not be fetched: check the connection and try again").arg(_unfetched);
    return DriveRun::phaseMessage(SyncProgressType::FAILED,
                                  wording().failed +
                                      QStringLiteral("%1 of %2 files were not restored (%3)")
                                          .arg(failed)
                                          .arg(_total)
                                          .arg(kinds.join(QStringLiteral(", "))));
}

std::optional<RemoteManifest> RestoreJob::readManifest()
{
    _run.postPhase(SyncProgressType::EXECUTING, QStringLiteral("Checking remote"));
    _run.pause(DriveRun::PHASE_PAUSE_MS);
    const platform::Outcome<std::optional<QByteArray>> text = _drive.readManifest();
    if (!text) {
        _run.stop(wording(), text.failure());
        return std::nullopt;
    }
    _run.pause(DriveRun::PHASE_PAUSE_MS);
    // A failed request was handled above; here the request succeeded, but there is no manifest on
    // Drive or it has no bytes.
    if (!text.value() || text.value()->isEmpty()) {
        _run.postPhase(SyncProgressType::FAILED, QStringLiteral("Manifest not found"));
        return std::nullopt;
    }
    RemoteManifest manifest;
    try {
        manifest = RemoteManifest::parse(*text.value(), _run.manifestBounds.files);
    } catch (const platform::JsonError& e) {
        _run.fail(wording(), QStringLiteral("The backup on Drive is damaged and cannot be restored"),
                  QStringLiteral("The Drive manifest is not JSON: ") + e.message());
        return std::nullopt;
    } catch (const RemoteManifest::TooManyEntries& e) {
        _run.fail(wording(),
                  QStringLiteral("The list of backed-up files on Google Drive names more files than this program "
                                 "restores, so nothing was restored: a new backup replaces it"),
                  QStringLiteral("The Drive manifest is not read: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    // Covers an empty "files" array and a manifest without one. Going on would leave every counter
    // at 0, and outcome() would report a completed restore that wrote nothing.
    if (manifest.files.empty()) {
        _run.postPhase(SyncProgressType::FAILED, QStringLiteral("Manifest is empty"));
        return std::nullopt;
    }
    // Manifests made by older versions do not name their folder.
    _backedUpFrom = manifest.storageFolder;
    return manifest;
}

bool RestoreJob::restoreEntry(int i, const RemoteManifest::Entry& entry)
{
    const bool hasPath = entry.path.has_value();
    const QString path = entry.path.value_or(QString());
    _run.postFile(QStringLiteral("Download in progress: "), i + 1, _total, path);

    const BackupPathPolicy::Placement placed = BackupPathPolicy::placeOf(entry.path, _run.storageFolder, _backedUpFrom);
    if (!placed.target) {
        platform::trace(QStringLiteral("Refused: ") + (hasPath ? path : QStringLiteral("entry %1").arg(i + 1)) +
                        QStringLiteral(" - ") + placed.refusal);
        ++_refused;
        return true;
    }
    // Points into placed, so it is valid only as long as that local is.
    const BackupPathPolicy::RestoreTarget* target = &*placed.target;
    if (neverBackedUp(target->relative)) {
        platform::trace(QStringLiteral("Not restored (never backed up): ") + target->drivePath);
        return true;
    }
    const platform::Outcome<std::optional<QByteArray>> bytes = _drive.readByPath(target->drivePath);
    // Tested before the per-file cases, because such a failure stops the whole run and must not be
    // counted against this entry alone.
    if (!bytes && DriveRun::endsTheRun(bytes.failure())) {
        _run.stop(wording(), bytes.failure());
        return false;
    }
    const DriveTransport& transport = _run.drive->transport();
    if (!bytes && transport.mayWorkLater(bytes.failure())) {
        platform::trace(QStringLiteral("Could not fetch: ") + target->drivePath + QStringLiteral(" - ") +
                        transport.detail());
        ++_unfetched;
        // Only connection failures add up; a retryable failure of another kind sets the count
        // back. Connection, other, connection gives 1, 0, 1, and the run goes on. Entries refused
        // or skipped above never reach this point and leave the count as it is.
        _connectionFailures = transport.connectionFailed() ? _connectionFailures + 1 : 0;
        if (_connectionFailures >= CONNECTION_LOST_AFTER)
            return true; // no pause: the run ends
    } else if (!bytes && transport.answerTooLarge()) {
        _connectionFailures = 0;
        platform::trace(QStringLiteral("Larger than a download may be: ") + target->drivePath + QStringLiteral(" - ") +
                        transport.detail());
        // The old value is tested, so only the first such file gives its path to the final
        // message.
        if (_tooLarge++ == 0)
            _firstTooLarge = target->relative;
    } else if (!bytes || !bytes.value()) {
        // Two cases meet here: a failure that is neither retryable nor about size, and a
        // successful request that found no file.
        _connectionFailures = 0;
        platform::trace(QStringLiteral("File not found: ") + target->drivePath);
        ++_missing;
    } else {
        _connectionFailures = 0;
        try {
            // A failed write costs only this entry: the exception is caught here, counted, and the
            // run moves on.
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

// Must sort entries as restoreEntry() does before it asks Drive: refused ones count as refused,
// never backed up ones not at all, and the others as unfetched. Otherwise the final message would
// depend on where the connection broke.
void RestoreJob::countLeftUnfetched(const RemoteManifest::Entry& entry)
{
    const BackupPathPolicy::Placement placed = BackupPathPolicy::placeOf(entry.path, _run.storageFolder, _backedUpFrom);
    if (!placed.target)
        ++_refused;
    else if (!neverBackedUp(placed.target->relative))
        ++_unfetched;
}

} // namespace tesmora
