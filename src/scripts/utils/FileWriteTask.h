#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/files/File.h"
#include "kit/files/FileStream.h"
#include "scripts/utils/FileUtil.h"

#include <memory>

namespace tesmora {

// One background write of FileUtil::writeToFileAsync: writes the text, closes the stream
// once nothing is pending (the new content then takes the file's place), and calls back
// half a second after the stream reported it closed.
class FileWriteTask : public std::enable_shared_from_this<FileWriteTask> {
public:
    // The pause between the file being in place and the completion callback.
    static constexpr int COMPLETION_DELAY_MS = 500;

    // Throws platform::IoError when the file cannot be opened; no callback follows then.
    static void start(const kit::FilePtr& file, const QString& text, FileUtil::FileCallback onComplete,
                      FileUtil::ErrorCallback onError);

    FileWriteTask(kit::FilePtr file, FileUtil::FileCallback onComplete, FileUtil::ErrorCallback onError);

private:
    void onOutputProgress(kit::Event& event);
    void onClosed();
    void fail(const QString& message);
    // Removes the listeners; the task itself goes once the event that ended it has been delivered.
    void release();

    kit::FilePtr _file;
    FileUtil::FileCallback _onComplete;
    FileUtil::ErrorCallback _onError;
    kit::FileStream _stream;
    kit::ScopedListeners _listeners;
    bool _done = false;
};

} // namespace tesmora
