#pragma once

#include <functional>

namespace kit {

// The kit's ordered queue for file work: jobs run one after another, in the order they
// were posted, off the main thread, on a job of the background facility
// (platform/Background.h). A job hands its result back with platform::postToMain. The
// application's exit cancels the queue: the job in progress ends, jobs still queued are
// dropped.
class FileWorker {
public:
    // An exception a job throws is handed to the main thread's uncaught-error handler.
    static void post(std::function<void()> job);
    // Drops the queued jobs and waits for the one in progress (bounded).
    static void shutdown();
};

} // namespace kit
