#pragma once

#include "kit/files/File.h"
#include "scripts/utils/FileUtil.h"

namespace tesmora {

// One background read of FileUtil::readFromFileAsync: the file is opened in the call (so a
// missing or unreadable file fails there), read whole in the background with
// FileUtil::readFromFile, and handed to one callback on the main thread.
class FileReadTask {
public:
    FileReadTask() = delete;

    // Throws platform::IoError when the file cannot be opened; no callback follows then.
    static void start(const kit::FilePtr& file, ReadDataFormat format, FileUtil::ReadCallback onComplete,
                      FileUtil::ErrorCallback onError);
};

} // namespace tesmora
