#include "scripts/utils/FolderMoveTask.h"

#include "platform/MainThread.h"

#include <stdexcept>

namespace tesmora {
namespace {

// Whether inner is outer itself or lies below it.
bool within(const kit::File& outer, const kit::File& inner)
{
    return !outer.getRelativePath(inner).isNull();
}

QString messageOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

void FolderMoveTask::start(const kit::FilePtr& source, const kit::FilePtr& destination,
                           FileUtil::DoneCallback onComplete, FileUtil::ErrorCallback onError,
                           const QString& specificPath)
{
    if (!source || !destination || !source->isDirectory() || !destination->isDirectory())
        return;
    auto task = std::make_shared<FolderMoveTask>(source, destination, std::move(onComplete), std::move(onError));
    // The source is deleted at the end: a destination inside it would go with it.
    if (within(*source, *destination))
        return task->fail(INTO_ITSELF);
    kit::FilePtr startFolder = source;
    if (!specificPath.isEmpty()) {
        startFolder = source->resolvePath(specificPath);
        if (!startFolder->exists() || !within(*source, *startFolder))
            return task->fail(MISSING_START);
    }
    try {
        const std::vector<kit::FilePtr> listing = startFolder->getDirectoryListing();
        task->_work.assign(listing.begin(), listing.end());
    } catch (const std::exception& e) {
        return task->fail(messageOf(e));
    }
    task->next();
}

FolderMoveTask::FolderMoveTask(kit::FilePtr source, kit::FilePtr destination, FileUtil::DoneCallback onComplete,
                               FileUtil::ErrorCallback onError)
    : _source(std::move(source)), _destination(std::move(destination)), _onComplete(std::move(onComplete)),
      _onError(std::move(onError))
{
}

void FolderMoveTask::next()
{
    dropCurrent();
    if (_work.empty()) {
        try {
            _source->deleteDirectory(true);
        } catch (const std::exception& e) {
            return fail(messageOf(e));
        }
        if (_onComplete)
            _onComplete();
        return;
    }
    _current = _work.front();
    _work.pop_front();
    auto self = shared_from_this();
    _listeners.add(_current.get(), kit::Event::COMPLETE, [self](kit::Event& e) { self->onEntryDone(e); });
    _listeners.add(_current.get(), kit::ErrorEvent::IO_ERROR, [self](kit::Event& e) { self->onEntryDone(e); });
    try {
        // Under its own name, replacing whatever the destination holds by that name.
        _current->moveToAsync(*_destination->resolvePath(_current->name()), true);
    } catch (const std::exception& e) {
        fail(messageOf(e));
    }
}

void FolderMoveTask::onEntryDone(const kit::Event& event)
{
    if (const auto* error = event.as<kit::ErrorEvent>())
        return fail(error->text());
    next();
}

void FolderMoveTask::fail(const QString& message)
{
    dropCurrent();
    _work.clear();
    if (_onError)
        _onError(message);
}

void FolderMoveTask::dropCurrent()
{
    _listeners.clear();
    // The entry (and this task, which its listeners held) may be inside their dispatch.
    platform::postToMain([entry = std::move(_current), keep = shared_from_this()] {});
}

} // namespace tesmora
