#pragma once

#include "platform/Outcome.h"
#include "scripts/drive/DriveRun.h"
#include "scripts/drive/ManifestGenerator.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace tesmora {

class DriveItems;

// One backup, on the worker: fetches "Tesmora/index.json" (the manifest of the last
// backup) from Drive, builds the manifest of the storage folder, uploads every file whose
// digest differs and the path policy allows, then the manifest, and writes the manifest
// to "index.json". A file whose upload failed keeps its previous manifest entry (or none),
// so that the next backup tries it again. A manifest a restore would not read
// (DriveRun::manifestBounds) is never sent: the run ends before the first upload.
class BackupJob {
public:
    // "Upload failed: …", "Upload worker error: …".
    static const DriveRun::Wording& wording();

    // Runs one backup: its messages go through run.post, the last one final.
    static void runSync(const DriveRun& run);

    // The entries of the local manifest whose path is not on Drive or whose digest
    // differs there (a later duplicate remote path wins), in local order.
    static std::vector<ManifestEntry> diffForBackup(const BackupManifest& local,
                                                    const std::optional<BackupManifest>& remote);
    // A Drive manifest read for a backup: only "files" entries with a string "path" and
    // "sha256" are kept. Null when the text is not JSON or has no "files" array.
    static std::optional<BackupManifest> parseRemoteManifest(const QByteArray& text);

private:
    // A file to upload: its listed path, the bytes by which the listing found it, and
    // where it goes on Drive.
    struct Queued {
        QString path;
        QByteArray nativePath;
        QString drivePath;
    };

    explicit BackupJob(const DriveRun& run);
    void run();
    // Each step is false when it ended the run (its final message posted).
    bool readRemote();
    bool listLocal();
    void queueChanged();
    bool uploadQueue();
    void uploadManifest();

    // Whether a restore reads the manifest (its text, when made already) back; when not,
    // the run ends with why.
    bool readableByRestore(const BackupManifest& manifest, const QByteArray& text = {}) const;
    // Whether the remote manifest lists a file the rules allow that is here no more.
    bool anythingGone() const;
    // Whether Drive's answer to an upload names the stored file.
    static bool accepted(const platform::Outcome<QByteArray>& reply, const QString& name);
    // The manifest of what Drive now holds.
    BackupManifest uploadedManifest() const;
    SyncProgressMessage notUploaded(int failed, int total) const;
    int total() const { return int(_queue.size()) + 1; } // the files, then the manifest

    const DriveRun& _run;
    DriveItems& _drive;
    std::optional<BackupManifest> _remote;
    BackupManifest _local;
    std::vector<Queued> _queue;
    QSet<QString> _failedPaths;
    int _succeeded = 0;
};

} // namespace tesmora
