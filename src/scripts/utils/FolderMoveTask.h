#pragma once

#include "kit/files/File.h"
#include "scripts/utils/FileUtil.h"

#include <deque>
#include <memory>

namespace tesmora {

// One run of FileUtil::moveFolderToDestinationFolderAsync: moves the entries of the start
// folder into the destination one at a time, in listing order, each move a piece of
// background work whose end starts the next on the main thread; then deletes the source.
class FolderMoveTask {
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
    static void next(const std::shared_ptr<FolderMoveTask>& task);
    void fail(const QString& message);

    kit::FilePtr _source;
    kit::FilePtr _destination;
    FileUtil::DoneCallback _onComplete;
    FileUtil::ErrorCallback _onError;
    std::deque<kit::FilePtr> _work;
};

} // namespace tesmora
