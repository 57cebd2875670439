/*
 * Moves a folder's entries into another folder, one background job at a time, then deletes the
 * source. start checks the folders and fills the queue; next takes one entry, and its completion
 * calls next again until the queue is empty. Each completion holds the shared task, which keeps it
 * alive between jobs, and a failure ends the chain.
 */
#include "scripts/utils/FolderMoveTask.h"

#include "kit/core/Background.h"

#include <optional>
#include <stdexcept>

namespace tesmora {
namespace {

// Whether inner is outer itself or lies below it.
bool within(const kit::File& outer, const kit::File& inner)
{
    // The same folder gives an empty string that is not null, so the test has to be isNull, not
    // isEmpty.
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
    // Neither callback runs in this case.
    if (!source || !destination || !source->isDirectory() || !destination->isDirectory())
        return;
    auto task = std::make_shared<FolderMoveTask>(source, destination, std::move(onComplete), std::move(onError));
    // The source is deleted at the end: a destination inside it would go with it.
    if (within(*source, *destination))
        return task->fail(INTO_ITSELF);
    kit::FilePtr startFolder = source;
    if (!specificPath.isEmpty()) {
        startFolder = source->resolvePath(specificPath);
        // A path that leads out of source, such as one through "..", is reported like a missing
        // one.
        if (!startFolder->exists() || !within(*source, *startFolder))
            return task->fail(MISSING_START);
    }
    try {
        const std::vector<kit::FilePtr> listing = startFolder->getDirectoryListing();
        task->_work.assign(listing.begin(), listing.end());
    } catch (const std::exception& e) {
        return task->fail(messageOf(e));
    }
    next(task);
}

FolderMoveTask::FolderMoveTask(kit::FilePtr source, kit::FilePtr destination, FileUtil::DoneCallback onComplete,
                               FileUtil::ErrorCallback onError)
    : _source(std::move(source)), _destination(std::move(destination)), _onComplete(std::move(onComplete)),
      _onError(std::move(onError))
{
}

void FolderMoveTask::next(const std::shared_ptr<FolderMoveTask>& task)
{
    if (task->_work.empty()) {
        try {
            // The whole source goes, not just the sub-folder that was emptied: with specificPath
            // "app", anything beside "app" is deleted unmoved.
            task->_source->deleteDirectory(true);
        } catch (const std::exception& e) {
            return task->fail(messageOf(e));
        }
        if (task->_onComplete)
            task->_onComplete();
        return;
    }
    const kit::FilePtr entry = task->_work.front();
    task->_work.pop_front();
    // Under its own name, replacing whatever the destination holds by that name.
    const QString from = entry->nativePath();
    const QString to = task->_destination->resolvePath(entry->name())->nativePath();
    kit::runInBackground(
        kit::applicationOwner(),
        [from, to](const platform::CancelToken&) -> std::optional<QString> {
            try {
                kit::File(from).moveTo(kit::File(to), true);
                return std::nullopt;
            } catch (const std::exception& e) {
                return messageOf(e);
            }
        },
        [task](std::optional<QString> error) {
            if (error)
                task->fail(*error);
            else
                next(task);
        });
}

void FolderMoveTask::fail(const QString& message)
{
    // Entries already moved stay in the destination, and since next is not called again the source
    // is not deleted.
    _work.clear();
    if (_onError)
        _onError(message);
}

} // namespace tesmora
