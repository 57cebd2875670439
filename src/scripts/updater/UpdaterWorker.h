#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace tesmora {

// A handle on one updater worker; cancel() asks it to stop (it polls isCancelled).
class UpdaterWorker {
public:
    using Work = std::function<void(const std::function<bool()>& isCancelled)>;

    // Runs work off the main thread on a worker the application joins when it ends.
    static UpdaterWorker start(Work work);

    void cancel() { _cancelled->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> _cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace tesmora
