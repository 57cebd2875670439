#include "scripts/drive/DriveRunController.h"

#include "kit/time/Clock.h"
#include "platform/HttpCancelToken.h"
#include "platform/Trace.h"
#include "scripts/drive/DriveManager.h"

#include <mutex>
#include <optional>

namespace tesmora {

// The one-message progress slot and the cancellation flag of a run, shared by the main
// thread and the worker; the mutex guards exactly these.
struct DriveRunController::Slot {
    std::mutex mutex;
    std::optional<SyncProgressMessage> message;
    bool terminate = false;
    bool finalPosted = false;

    void post(const SyncProgressMessage& m)
    {
        std::lock_guard lock(mutex);
        if (finalPosted)
            return; // the final message is never followed by another
        message = m;
        finalPosted = m.isFinal();
    }
    std::optional<SyncProgressMessage> read()
    {
        std::lock_guard lock(mutex);
        return message;
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        message.reset();
    }
    void requestTerminate()
    {
        std::lock_guard lock(mutex);
        terminate = true;
    }
    bool terminateRequested()
    {
        std::lock_guard lock(mutex);
        return terminate;
    }
};

DriveRunController::~DriveRunController()
{
    if (_slot) {
        _slot->requestTerminate();
        _worker.cancel();
        _worker.waitFinished(platform::kExitBound);
    }
    if (_frameSource && _frameListener)
        _frameSource->removeEventListener(_frameListener);
}

void DriveRunController::start(Start start)
{
    _start = std::move(start);
    _isRunning = true;
    _slot = std::make_shared<Slot>();

    DriveRun run;
    run.storageFolder = _start.storageFolder;
    run.pauses = _start.pauses;
    _worker = platform::startInBackground([slot = _slot, run, job = _start.job, words = _start.words,
                                           renew = _start.renewal,
                                           token = _start.accessToken](const platform::CancelToken& cancel) mutable {
        // The program's exit (or the controller's end) must not wait for a transfer or a
        // token renewal to finish: the job's cancellation also ends the request in flight.
        auto request = std::make_shared<platform::HttpCancelToken>();
        cancel.onCancel([request] { request->cancel(); });
        // Each run has its own client with the token of this moment; Drive's refusal of an
        // expired token renews it once through the sign-in's state, which this worker
        // shares, so the sign-in object may end before the worker does.
        DriveManager drive(token);
        drive.setTokenRenewer([renew, request] { return renew(request); });
        drive.setCancelToken(request);
        run.drive = &drive;
        run.post = [slot](const SyncProgressMessage& m) { slot->post(m); };
        run.cancelled = [slot, cancel] { return cancel.isCancelled() || slot->terminateRequested(); };
        try {
            job(run);
        } catch (const std::exception& e) {
            run.fail(words, QStringLiteral("Something unexpected stopped the run: try again"), QString::fromUtf8(e.what()));
        }
        // Whatever happened, the poll gets a final message.
        slot->post(DriveRun::phaseMessage(SyncProgressType::FAILED, words.failed));
    });

    _frameSource = _start.frameSource;
    if (_frameSource)
        _frameListener = _frameSource->addEventListener(kit::Event::ENTER_FRAME, [this](kit::Event&) { poll(); });
    else
        platform::trace(QStringLiteral("Drive engine: no display object to poll the worker from"));
}

void DriveRunController::terminate()
{
    if (_isRunning && _slot)
        _slot->requestTerminate();
}

void DriveRunController::poll()
{
    const double now = double(kit::getTimer()) / 1000.0;
    if (now - _lastPoll < _pollInterval)
        return;
    _lastPoll = now;
    if (!_slot)
        return;
    const std::optional<SyncProgressMessage> copy = _slot->read();
    if (!copy)
        return;
    if (_start.onMessage)
        _start.onMessage(*copy);
    if (!copy->isFinal()) {
        platform::trace(copy->phase);
        return;
    }
    finish();
}

void DriveRunController::finish()
{
    if (_frameSource && _frameListener)
        _frameSource->removeEventListener(_frameListener);
    _frameListener = {};
    _frameSource = nullptr;
    _slot->clear();
    // The worker posts nothing after its final message and returns at once.
    _worker.waitFinished(platform::kExitBound);
    _worker = {};
    _slot.reset();
    _isRunning = false;
    platform::trace(_start.words.stopped);
    if (const auto onFinished = std::move(_start.onFinished))
        onFinished();
}

} // namespace tesmora
