#pragma once

#include "scripts/drive/DriveRun.h"
#include "scripts/drive/RemoteManifest.h"

#include <QString>
#include <optional>

namespace tesmora {

class DriveItems;

// One restore, on the worker: reads the Drive manifest "Tesmora/index.json", downloads
// every file it lists that a backup sends, and writes each one atomically where the path
// policy maps it inside this machine's storage folder. An entry it cannot restore (one the
// policy refuses, one missing on Drive, one larger than a download may be, one that cannot
// be saved, one Drive could not hand out just now) is traced with its path and why, and
// counted by its kind; the run goes on with the next one, unless the connection is plainly
// gone: then the entries left are counted without asking Drive, and the run ends.
class RestoreJob {
public:
    // "Download failed: …", "Download worker error: …".
    static const DriveRun::Wording& wording();

    // Runs one restore: its messages go through run.post, the last one final.
    static void runSync(const DriveRun& run);

private:
    explicit RestoreJob(const DriveRun& run);
    void run();
    // The manifest with at least one entry, or none when the run ended (its final message posted).
    std::optional<RemoteManifest> readManifest();
    // Restores entry i; false when the run ended.
    bool restoreEntry(int i, const RemoteManifest::Entry& entry);
    // Counts an entry left when the connection went as it would have ended, Drive aside.
    void countLeftUnfetched(const RemoteManifest::Entry& entry);
    // The final message: how many entries of each kind were not restored, if any.
    SyncProgressMessage outcome() const;

    const DriveRun& _run;
    DriveItems& _drive;
    QString _backedUpFrom;
    int _total = 0;
    // The entries not restored, by why.
    int _refused = 0;
    int _missing = 0;
    int _unsaved = 0;
    int _tooLarge = 0;      // over the download bound: the setting can be raised
    QString _firstTooLarge; // its path in the storage folder
    int _unfetched = 0; // a retry may bring them: the connection or Drive failed
    // Files in a row whose fetch failed for the connection; at CONNECTION_LOST_AFTER the
    // connection counts as gone, and the run ends rather than wait out a failure per file.
    int _connectionFailures = 0;
    static constexpr int CONNECTION_LOST_AFTER = 2;
};

} // namespace tesmora
