#pragma once

#include "kit/files/File.h"
#include "scripts/utils/FileUtil.h"

namespace tesmora {

// One background folder deletion of FileUtil::deleteDirectoryAsync: deletes the folder with
// its contents in the background (kit::File::deleteDirectory) and makes one callback on the
// main thread.
class FolderDeleteTask {
public:
    FolderDeleteTask() = delete;

    static void start(const kit::FilePtr& folder, FileUtil::DoneCallback onComplete, FileUtil::ErrorCallback onError);
};

} // namespace tesmora
