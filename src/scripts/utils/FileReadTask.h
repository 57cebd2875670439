#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/files/File.h"
#include "kit/files/FileStream.h"
#include "scripts/utils/FileUtil.h"

#include <memory>

namespace tesmora {

// One background read of FileUtil::readFromFileAsync: owns its stream from the start until
// the first final event, then closes it, drops its listeners and makes one callback.
class FileReadTask : public std::enable_shared_from_this<FileReadTask> {
public:
    // Throws platform::IoError when the file cannot be opened; no callback follows then.
    static void start(const kit::FilePtr& file, ReadDataFormat format, FileUtil::ReadCallback onComplete,
                      FileUtil::ErrorCallback onError);

    FileReadTask(kit::FilePtr file, ReadDataFormat format, FileUtil::ReadCallback onComplete,
                 FileUtil::ErrorCallback onError);

private:
    void onProgress(kit::Event& event);
    void finish();
    void fail(const QString& message);
    // Closes the stream and removes the listeners; the task itself goes once the event
    // that ended it has been delivered.
    void release();

    kit::FilePtr _file;
    ReadDataFormat _format;
    FileUtil::ReadCallback _onComplete;
    FileUtil::ErrorCallback _onError;
    kit::FileStream _stream;
    kit::ScopedListeners _listeners;
    bool _done = false;
};

} // namespace tesmora
