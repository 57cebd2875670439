#include "kit/files/FileWorker.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kit {
namespace {

class Worker {
public:
    ~Worker() { stop(); }

    void post(std::function<void()> job)
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        if (!_thread.joinable()) {
            _stopping = false;
            _thread = std::thread([this] { run(); });
            if (QCoreApplication::instance() && !_exitHookAdded) {
                _exitHookAdded = true;
                qAddPostRoutine(&FileWorker::shutdown);
            }
        }
        _wake.notify_one();
    }

    void stop()
    {
        std::thread thread;
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            _jobs.clear();
            thread.swap(_thread);
            _exitHookAdded = false;
        }
        _wake.notify_one();
        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                if (_stopping)
                    return;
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
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::thread _thread;
    bool _stopping = false;
    bool _exitHookAdded = false;
};

Worker& worker()
{
    static Worker w;
    return w;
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
