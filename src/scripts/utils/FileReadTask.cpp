#include "scripts/utils/FileReadTask.h"

#include "platform/MainThread.h"

namespace tesmora {

void FileReadTask::start(const kit::FilePtr& file, ReadDataFormat format, FileUtil::ReadCallback onComplete,
                         FileUtil::ErrorCallback onError)
{
    auto task = std::make_shared<FileReadTask>(file, format, std::move(onComplete), std::move(onError));
    kit::FileStream& stream = task->_stream;
    kit::ScopedListeners& listeners = task->_listeners;
    listeners.add(&stream, kit::ProgressEvent::PROGRESS, [task](kit::Event& e) { task->onProgress(e); });
    listeners.add(&stream, kit::Event::COMPLETE, [task](kit::Event&) { task->finish(); });
    listeners.add(&stream, kit::ErrorEvent::IO_ERROR, [task](kit::Event& e) {
        const auto* error = e.as<kit::ErrorEvent>();
        task->fail(error ? error->text() : QString());
    });
    file->canonicalize();
    try {
        stream.openAsync(*file, kit::FileMode::Read);
    } catch (...) {
        listeners.clear(); // the listeners hold the task: let it go
        throw;
    }
}

FileReadTask::FileReadTask(kit::FilePtr file, ReadDataFormat format, FileUtil::ReadCallback onComplete,
                           FileUtil::ErrorCallback onError)
    : _file(std::move(file)), _format(format), _onComplete(std::move(onComplete)), _onError(std::move(onError))
{
}

void FileReadTask::onProgress(kit::Event& event)
{
    const auto* progress = event.as<kit::ProgressEvent>();
    if (progress && progress->bytesLoaded() == progress->bytesTotal())
        finish();
}

void FileReadTask::finish()
{
    if (_done)
        return;
    // Whatever has arrived, in the kind asked for: an empty file gives "" or empty bytes.
    FileContent content;
    if (_format == ReadDataFormat::DATA_FORMAT_STRING)
        content = _stream.readUTFBytes(_stream.bytesAvailable());
    else
        content = _stream.readBytes();
    release();
    if (_onComplete)
        _onComplete(_file, content);
}

void FileReadTask::fail(const QString& message)
{
    if (_done)
        return;
    release();
    if (_onError)
        _onError(message);
}

void FileReadTask::release()
{
    _done = true;
    _stream.close();
    _listeners.clear();
    // Still inside the stream's dispatch: keep the stream alive until that has returned.
    platform::postToMain([keep = shared_from_this()] {});
}

} // namespace tesmora
