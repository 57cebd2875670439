/*
 * Deletes a folder in the background and then runs the callback that fits the result. The job gets
 * a copy of the path, not the caller's File, and a failure comes back as its message text, an
 * empty optional meaning success.
 */
#include "scripts/utils/FolderDeleteTask.h"

#include "kit/core/Background.h"

#include <optional>

namespace tesmora {

void FolderDeleteTask::start(const kit::FilePtr& folder, FileUtil::DoneCallback onComplete,
                             FileUtil::ErrorCallback onError)
{
    kit::runInBackground(
        kit::applicationOwner(),
        [path = folder->nativePath()](const platform::CancelToken&) -> std::optional<QString> {
            try {
                kit::File(path).deleteDirectory(true);
                return std::nullopt;
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        },
        [onComplete = std::move(onComplete), onError = std::move(onError)](std::optional<QString> error) {
            // Either callback may be empty, and that result then goes unreported.
            if (!error) {
                if (onComplete)
                    onComplete();
            } else if (onError) {
                onError(*error);
            }
        });
}

} // namespace tesmora
