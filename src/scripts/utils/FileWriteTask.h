#pragma once

#include "kit/files/File.h"
#include "scripts/utils/FileUtil.h"

namespace tesmora {

// One background write of FileUtil::writeToFileAsync: the file is checked in the call (a
// folder in its place fails there; missing folders are made), the text is written in the
// background with FileUtil::writeToFile (atomically: the new content takes the file's
// place whole), and the callback follows half a second after that.
class FileWriteTask {
public:
    FileWriteTask() = delete;

    // The pause between the file being in place and the completion callback.
    static constexpr int COMPLETION_DELAY_MS = 500;

    // Throws platform::IoError when the file cannot be written; no callback follows then.
    static void start(const kit::FilePtr& file, const QString& text, FileUtil::FileCallback onComplete,
                      FileUtil::ErrorCallback onError);
};

} // namespace tesmora
