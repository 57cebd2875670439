#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/files/File.h"
#include "scripts/utils/FileUtil.h"

#include <memory>

namespace tesmora {

// One background folder deletion of FileUtil::deleteDirectoryAsync: watches the folder's
// File until "complete" or "ioError", then makes one callback.
class FolderDeleteTask : public std::enable_shared_from_this<FolderDeleteTask> {
public:
    static void start(const kit::FilePtr& folder, FileUtil::DoneCallback onComplete, FileUtil::ErrorCallback onError);

    FolderDeleteTask(kit::FilePtr folder, FileUtil::DoneCallback onComplete, FileUtil::ErrorCallback onError);

private:
    void finish(const kit::Event& event);
    // Removes the listeners; the task itself goes once the event that ended it has been delivered.
    void release();

    kit::FilePtr _folder;
    FileUtil::DoneCallback _onComplete;
    FileUtil::ErrorCallback _onError;
    kit::ScopedListeners _listeners;
    bool _done = false;
};

} // namespace tesmora
