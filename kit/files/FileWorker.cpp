#include "kit/files/FileWorker.h"

#include "platform/Background.h"
#include "platform/MainThread.h"

#include <deque>
#include <mutex>

namespace kit {
namespace {

// One background job drains the queue while it holds work, so jobs keep their order; it
// ends when the queue is empty and the next post starts another.
class Worker {
public:
    void post(std::function<void()> job)
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        if (_draining)
            return;
        _draining = true;
        _drainer = platform::startInBackground([this](const platform::CancelToken& token) { drain(token); });
    }

    void stop()
    {
        platform::BackgroundJob drainer;
        {
            std::lock_guard lock(_mutex);
            _jobs.clear();
            drainer = _drainer;
        }
        drainer.cancel();
        drainer.waitFinished(platform::kExitBound);
    }

private:
    void drain(const platform::CancelToken& token)
    {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(_mutex);
                if (token.isCancelled())
                    _jobs.clear();
                if (_jobs.empty()) {
                    _draining = false;
                    return;
                }
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            try {
                job();
            } catch (...) {
                platform::postToMain([error = std::current_exception()] { std::rethrow_exception(error); });
            }
        }
    }

    std::mutex _mutex;
    std::deque<std::function<void()>> _jobs;
    bool _draining = false;
    platform::BackgroundJob _drainer;
};

// Never destroyed: the exit joins its drainer, which may still look at it until then.
Worker& worker()
{
    static Worker* w = new Worker;
    return *w;
}

} // namespace

void FileWorker::post(std::function<void()> job)
{
    if (job)
        worker().post(std::move(job));
}

void FileWorker::shutdown()
{
    worker().stop();
}

} // namespace kit
