#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/files/File.h"
#include "scripts/utils/FileUtil.h"

#include <deque>
#include <memory>

namespace tesmora {

// One run of FileUtil::moveFolderToDestinationFolderAsync: moves the entries of the start
// folder into the destination one at a time, in listing order, then deletes the source.
class FolderMoveTask : public std::enable_shared_from_this<FolderMoveTask> {
public:
    inline static const QString MISSING_START =
        QStringLiteral("Move from specific path/directory does not exists");
    inline static const QString INTO_ITSELF = QStringLiteral("Cannot move a folder into itself");

    static void start(const kit::FilePtr& source, const kit::FilePtr& destination, FileUtil::DoneCallback onComplete,
                      FileUtil::ErrorCallback onError, const QString& specificPath);

    FolderMoveTask(kit::FilePtr source, kit::FilePtr destination, FileUtil::DoneCallback onComplete,
                   FileUtil::ErrorCallback onError);

private:
    // Moves the next entry, or deletes the source when none is left.
    void next();
    void onEntryDone(const kit::Event& event);
    void fail(const QString& message);
    // Lets the entry just moved go once the event that ended its move has been delivered.
    void dropCurrent();

    kit::FilePtr _source;
    kit::FilePtr _destination;
    FileUtil::DoneCallback _onComplete;
    FileUtil::ErrorCallback _onError;
    std::deque<kit::FilePtr> _work;
    kit::FilePtr _current;
    kit::ScopedListeners _listeners;
};

} // namespace tesmora
