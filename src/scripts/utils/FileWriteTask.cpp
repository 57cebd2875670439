/*
 * Checks the path in the calling thread, writes the text in the background and reports back
 * through at most one callback. What the check refuses is thrown from start before any work is
 * queued, while an error of the write itself travels back as its message, an empty optional
 * meaning success.
 */
#include "scripts/utils/FileWriteTask.h"

#include "kit/core/Background.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace tesmora {
namespace {

// What opening the file for writing would refuse, refused in the call.
void requireWritable(const QString& path)
{
    if (path.isEmpty())
        throw platform::IoError(QStringLiteral("A file without a path"));
    if (QFileInfo(path).isDir())
        throw platform::IoError(QStringLiteral("Is a folder: ") + path);
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists. Folders made here stay even if the
    // write fails later.
    if (!QDir().mkpath(folder))
        throw platform::IoError(QStringLiteral("Cannot create folder: ") + folder);
}

} // namespace

void FileWriteTask::start(const kit::FilePtr& file, const QString& text, FileUtil::FileCallback onComplete,
                          FileUtil::ErrorCallback onError)
{
    requireWritable(file->nativePath());
    kit::runInBackground(
        kit::applicationOwner(),
        [path = file->nativePath(), text](const platform::CancelToken&) -> std::optional<QString> {
            try {
                FileUtil::writeToFile(kit::File(path), text);
                return std::nullopt;
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        },
        [file, onComplete = std::move(onComplete), onError = std::move(onError)](std::optional<QString> error) {
            if (error) {
                if (onError)
                    onError(*error);
                // Errors are reported at once; the delay below applies to success only.
                return;
            }
            if (!onComplete)
                return;
            // A one-shot timer on the main loop: the window keeps running meanwhile.
            kit::setTimeout([file, onComplete] { onComplete(file); }, COMPLETION_DELAY_MS);
        });
}

} // namespace tesmora
