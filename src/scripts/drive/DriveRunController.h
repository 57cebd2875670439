#pragma once

#include "kit/display/DisplayObject.h"
#include "kit/events/EventDispatcher.h"
#include "platform/Background.h"
#include "scripts/drive/DriveRun.h"
#include "scripts/services/GoogleAuth.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace tesmora {

// Runs one Drive job at a time on a worker and carries its progress to the main thread.
// The worker posts into a one-message slot (only the newest message survives; the final
// one is never followed by another) that the main thread reads at most every 0.25 s on
// "enterFrame" of a display object, handing each message read to the owner. Cancelling
// stops the job after the file in flight; destroying the controller (the process's exit)
// cancels a run and joins its worker, cutting off the request in flight.
//
// Each run talks to Drive through a new DriveManager holding the sign-in's access token of
// that moment, renewed through the sign-in when Drive refuses it.
class DriveRunController {
public:
    struct Start {
        // The job, run on the worker (BackupJob::runSync, RestoreJob::runSync).
        std::function<void(const DriveRun&)> job;
        DriveRun::Wording words;
        QString storageFolder;
        bool pauses = true;
        // The sign-in's token and its renewal, shared with the worker.
        QString accessToken;
        GoogleAuth::Renewal renewal;
        // Whose "enterFrame" drives the poll.
        kit::DisplayObject* frameSource = nullptr;
        // Main thread: each message the poll reads, then (after the final one) the run's end.
        std::function<void(const SyncProgressMessage&)> onMessage;
        std::function<void()> onFinished;
    };

    DriveRunController() = default;
    ~DriveRunController();
    DriveRunController(const DriveRunController&) = delete;
    DriveRunController& operator=(const DriveRunController&) = delete;

    // True from start until the poll has read the run's final message.
    bool isRunning() const { return _isRunning; }
    // Main thread. Starts a run; the caller has checked that none is going.
    void start(Start start);
    // Main thread. Asks the running job to stop after the file in flight.
    void terminate();

private:
    struct Slot;

    void poll();
    void finish();

    Start _start;
    std::shared_ptr<Slot> _slot;
    platform::BackgroundJob _worker;
    QPointer<kit::DisplayObject> _frameSource;
    kit::ListenerId _frameListener{};
    bool _isRunning = false;
    double _pollInterval = 0.25;
    double _lastPoll = 0;
};

} // namespace tesmora
