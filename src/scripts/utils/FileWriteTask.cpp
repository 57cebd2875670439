#include "scripts/utils/FileWriteTask.h"

#include "kit/files/OutputProgressEvent.h"
#include "kit/time/Timeout.h"
#include "platform/MainThread.h"

namespace tesmora {

void FileWriteTask::start(const kit::FilePtr& file, const QString& text, FileUtil::FileCallback onComplete,
                          FileUtil::ErrorCallback onError)
{
    auto task = std::make_shared<FileWriteTask>(file, std::move(onComplete), std::move(onError));
    kit::FileStream& stream = task->_stream;
    kit::ScopedListeners& listeners = task->_listeners;
    listeners.add(&stream, kit::OutputProgressEvent::OUTPUT_PROGRESS, [task](kit::Event& e) { task->onOutputProgress(e); });
    listeners.add(&stream, kit::FileStream::CLOSE, [task](kit::Event&) { task->onClosed(); });
    listeners.add(&stream, kit::ErrorEvent::IO_ERROR, [task](kit::Event& e) {
        const auto* error = e.as<kit::ErrorEvent>();
        task->fail(error ? error->text() : QString());
    });
    try {
        stream.openAsync(*file, kit::FileMode::Write);
        stream.writeUTFBytes(text);
    } catch (...) {
        listeners.clear(); // the listeners hold the task: let it go
        throw;
    }
}

FileWriteTask::FileWriteTask(kit::FilePtr file, FileUtil::FileCallback onComplete, FileUtil::ErrorCallback onError)
    : _file(std::move(file)), _onComplete(std::move(onComplete)), _onError(std::move(onError))
{
}

void FileWriteTask::onOutputProgress(kit::Event& event)
{
    const auto* progress = event.as<kit::OutputProgressEvent>();
    if (!_done && progress && progress->bytesPending() == 0)
        _stream.close(); // puts the new content in place, then sends "close"
}

void FileWriteTask::onClosed()
{
    if (_done)
        return;
    release();
    if (!_onComplete)
        return;
    // A one-shot timer on the main loop: the window keeps running meanwhile.
    kit::setTimeout([file = _file, onComplete = _onComplete] { onComplete(file); }, COMPLETION_DELAY_MS);
}

void FileWriteTask::fail(const QString& message)
{
    if (_done)
        return;
    release();
    _stream.close();
    if (_onError)
        _onError(message);
}

void FileWriteTask::release()
{
    _done = true;
    _listeners.clear();
    // Still inside the stream's dispatch: keep the stream alive until that has returned.
    platform::postToMain([keep = shared_from_this()] {});
}

} // namespace tesmora
