#pragma once

#include "platform/Json.h"
#include "scripts/drive/DriveRun.h"

#include <QString>
#include <optional>

namespace tesmora {

class DriveItems;

// One restore, on the worker: reads the Drive manifest "Tesmora/index.json", downloads
// every file it lists that a backup sends, and writes each one atomically where the path
// policy maps it inside this machine's storage folder. Entries it cannot restore are
// counted; the run goes on with the next one.
class RestoreJob {
public:
    // "Download failed: …", "Download worker error: …".
    static const DriveRun::Wording& wording();

    // Runs one restore: its messages go through run.post, the last one final.
    static void runSync(const DriveRun& run);

private:
    explicit RestoreJob(const DriveRun& run);
    void run();
    // The manifest's "files", or none when the run ended (its final message posted).
    std::optional<platform::JsonValue> readManifest();
    // Restores entry i; false when the run ended.
    bool restoreEntry(int i, const platform::JsonValue& entry);

    const DriveRun& _run;
    DriveItems& _drive;
    QString _backedUpFrom;
    int _total = 0;
    int _failed = 0;
};

} // namespace tesmora
