#include "scripts/utils/FileReadTask.h"

#include "kit/core/Background.h"
#include "kit/files/FileStream.h"

#include <optional>

namespace tesmora {
namespace {

struct Outcome {
    FileContent content;
    std::optional<QString> error;
};

} // namespace

void FileReadTask::start(const kit::FilePtr& file, ReadDataFormat format, FileUtil::ReadCallback onComplete,
                         FileUtil::ErrorCallback onError)
{
    file->canonicalize();
    {
        // Fails here, with the stream's own message, when the file cannot be opened.
        kit::FileStream probe;
        probe.open(*file, kit::FileMode::Read);
    }
    kit::runInBackground(
        kit::applicationOwner(),
        [path = file->nativePath(), format](const platform::CancelToken&) {
            Outcome outcome;
            try {
                // An empty file gives "" or empty bytes, in the kind asked for.
                outcome.content = FileUtil::readFromFile(kit::File(path), format);
            } catch (const std::exception& e) {
                outcome.error = QString::fromUtf8(e.what());
            }
            return outcome;
        },
        [file, onComplete = std::move(onComplete), onError = std::move(onError)](Outcome outcome) {
            if (!outcome.error) {
                if (onComplete)
                    onComplete(file, outcome.content);
            } else if (onError) {
                onError(*outcome.error);
            }
        });
}

} // namespace tesmora
