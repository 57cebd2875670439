/*
 * Builds a backup or restore job's progress messages and hands them to the post callback.
 * phaseMessage is the common base: per-file, cancelled and failed messages all start from it. A
 * failure splits in two on its way out, a technical detail for the trace and a readable sentence
 * for the message.
 */
#include "scripts/drive/DriveRun.h"

#include "platform/Trace.h"
#include "scripts/drive/DriveManager.h"

#include <chrono>
#include <thread>

namespace tesmora {

void DriveRun::pause(int milliseconds) const
{
    if (pauses)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

SyncProgressMessage DriveRun::phaseMessage(SyncProgressType type, const QString& phase)
{
    SyncProgressMessage m;
    m.phaseType = type;
    m.phase = phase;
    return m;
}

SyncProgressMessage DriveRun::cancelledMessage()
{
    return phaseMessage(SyncProgressType::FAILED, QStringLiteral("Process cancelled"));
}

void DriveRun::postPhase(SyncProgressType type, const QString& phase) const
{
    post(phaseMessage(type, phase));
}

// With prefix "Uploading ", current 3 and total 12 the phase reads "Uploading 3/12"; the numbers
// and the file name also travel as separate fields.
void DriveRun::postFile(const QString& prefix, int current, int total, const QString& file) const
{
    SyncProgressMessage m = phaseMessage(SyncProgressType::EXECUTING, prefix + QString::number(current) +
                                                                          QLatin1Char('/') + QString::number(total));
    m.current = current;
    m.total = total;
    m.currentFile = file;
    post(m);
}

bool DriveRun::stopWhenCancelled() const
{
    // The cancelled callback is called without a check, so it must be set before a job gets here.
    if (!cancelled())
        return false;
    post(cancelledMessage());
    return true;
}

void DriveRun::fail(const Wording& words, const QString& sentence, const QString& detail) const
{
    platform::trace(words.workerError + detail);
    post(phaseMessage(SyncProgressType::FAILED, words.failed + sentence));
}

void DriveRun::stop(const Wording& words, const platform::Failure& failure) const
{
    // The transport keeps only its latest failure's detail, so call this before another request
    // can replace it. Without a client the sentence serves as the trace too.
    if (failure.kind == platform::FailureKind::Cancelled)
        post(cancelledMessage());
    else
        fail(words, failure.sentence, drive ? drive->transport().detail() : failure.sentence);
}

bool DriveRun::endsTheRun(const platform::Failure& failure)
{
    return DriveTransport::credentialsRefused(failure) || failure.kind == platform::FailureKind::Cancelled;
}

} // namespace tesmora
