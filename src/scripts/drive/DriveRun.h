#pragma once

#include "platform/Outcome.h"
#include "scripts/drive/RemoteManifest.h"
#include "scripts/drive/SyncProgressType.h"

#include <QString>
#include <functional>

namespace tesmora {

class DriveManager;

// What one backup or restore job is given: the Drive client, the storage folder, where its
// progress messages go and how it learns that it is to stop. The job posts its messages
// through post, the last one final, and asks cancelled() before each file; the run
// controller fills both in, a test can call a job with its own.
struct DriveRun {
    // The words of one kind of job: the prefix of its failed final message ("Upload
    // failed: "), the trace of a failure, and the trace once its worker is gone.
    struct Wording {
        QString failed;
        QString workerError;
        QString stopped;
    };

    DriveManager* drive = nullptr;
    QString storageFolder;
    std::function<void(const SyncProgressMessage&)> post;
    std::function<bool()> cancelled;
    // The short pauses between phases and files (0.01 s, 0.05 s); off in tests.
    bool pauses = true;
    // What a backup may list and a restore reads; a test may take smaller ones.
    ManifestBounds manifestBounds = ManifestBounds::program();

    static constexpr int PHASE_PAUSE_MS = 10;
    static constexpr int FILE_PAUSE_MS = 50;

    void pause(int milliseconds) const;
    void postPhase(SyncProgressType type, const QString& phase) const;
    // A per-file message: the prefix with "current/total", and the file it is at.
    void postFile(const QString& prefix, int current, int total, const QString& file) const;
    // Posts FAILED "Process cancelled" when the run is asked to stop; whether it was.
    bool stopWhenCancelled() const;
    // Ends the run: traces the detail and posts the sentence after the job's failed prefix.
    void fail(const Wording& words, const QString& sentence, const QString& detail) const;
    // Ends the run on a failed request: "Process cancelled" for one cancelled with the run,
    // as the user's stop does; any other failure says why.
    void stop(const Wording& words, const platform::Failure& failure) const;

    // A run's messages, built alike for both jobs.
    static SyncProgressMessage phaseMessage(SyncProgressType type, const QString& phase);
    static SyncProgressMessage cancelledMessage();
    // Whether a failed request ends the whole run rather than counting as one file not
    // moved: Drive refusing the sign-in fails every later request too, and a cancelled
    // request means the run is being stopped.
    static bool endsTheRun(const platform::Failure& failure);
};

} // namespace tesmora
