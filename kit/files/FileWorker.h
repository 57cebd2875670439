#pragma once

#include <functional>

namespace kit {

// The kit's background thread for file work: jobs run one after another, in the order
// they were posted, off the main thread. A job hands its result back with
// platform::postToMain. The thread starts on first use and is joined when the
// application object goes away; jobs still queued then are dropped.
class FileWorker {
public:
    // An exception a job throws is handed to the main thread's uncaught-error handler.
    static void post(std::function<void()> job);
    // Stops the thread after the job in progress (for the application's exit).
    static void shutdown();
};

} // namespace kit
