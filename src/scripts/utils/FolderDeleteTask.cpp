#include "scripts/utils/FolderDeleteTask.h"

#include "platform/MainThread.h"

namespace tesmora {

void FolderDeleteTask::start(const kit::FilePtr& folder, FileUtil::DoneCallback onComplete,
                             FileUtil::ErrorCallback onError)
{
    auto task = std::make_shared<FolderDeleteTask>(folder, std::move(onComplete), std::move(onError));
    task->_listeners.add(folder.get(), kit::Event::COMPLETE, [task](kit::Event& e) { task->finish(e); });
    task->_listeners.add(folder.get(), kit::ErrorEvent::IO_ERROR, [task](kit::Event& e) { task->finish(e); });
    try {
        folder->deleteDirectoryAsync(true);
    } catch (...) {
        task->_listeners.clear();
        throw;
    }
}

FolderDeleteTask::FolderDeleteTask(kit::FilePtr folder, FileUtil::DoneCallback onComplete,
                                   FileUtil::ErrorCallback onError)
    : _folder(std::move(folder)), _onComplete(std::move(onComplete)), _onError(std::move(onError))
{
}

void FolderDeleteTask::finish(const kit::Event& event)
{
    if (_done)
        return;
    release();
    if (const auto* error = event.as<kit::ErrorEvent>()) {
        if (_onError)
            _onError(error->text());
    } else if (_onComplete) {
        _onComplete();
    }
}

void FolderDeleteTask::release()
{
    _done = true;
    _listeners.clear();
    // Still inside the folder File's dispatch: keep it alive until that has returned.
    platform::postToMain([keep = shared_from_this()] {});
}

} // namespace tesmora
