/*
 * Lets the user choose one file and then reads it whole in the background, changing members on the
 * main thread only. The worker job gets copies of the path and the load number and hands its bytes
 * back through postToMain. Both callbacks check the alive token before touching a member, since
 * the reference may be gone by then.
 */
#include "kit/files/FileReference.h"

#include "kit/files/FileDialogs.h"
#include "kit/files/FileWorker.h"
#include "platform/FileIO.h"
#include "platform/MainThread.h"

#include <QFileInfo>

namespace kit {

bool FileReference::browse(const std::vector<FileFilter>& typeFilter)
{
    if (_browsing)
        return false;
    _browsing = true;
    FileDialogRequest request{FileDialogRequest::Kind::Open, {}, {}, typeFilter};
    FileDialogs::ask(request, [this, alive = aliveToken()](std::optional<QString> chosen) {
        if (alive.expired())
            return;
        _browsing = false;
        if (!chosen) {
            dispatchEvent(Event::CANCEL);
            return;
        }
        _path = *chosen;
        _size = QFileInfo(_path).size();
        _data.clear();
        ++_loads; // a load of the previous file no longer reports
        dispatchEvent(Event::SELECT);
    });
    return true;
}

QString FileReference::name() const
{
    return _path.section(QLatin1Char('/'), -1);
}

void FileReference::load()
{
    if (_path.isEmpty())
        return;
    // Only the latest load may report: if load 1 is still reading when load() runs again, the
    // counter becomes 2 and the result of 1 is dropped.
    const quint64 load = ++_loads;
    FileWorker::post([this, alive = aliveToken(), path = _path, load] {
        QByteArray bytes;
        QString failure;
        try {
            bytes = platform::readBoundedFile(path, MAX_LOAD_BYTES);
        } catch (const platform::IoError& e) {
            failure = e.message();
        }
        platform::postToMain([this, alive, load, bytes = std::move(bytes), failure] {
            if (alive.expired() || load != _loads)
                return;
            if (!failure.isNull()) {
                ErrorEvent error(ErrorEvent::IO_ERROR, failure);
                dispatchEvent(error);
                return;
            }
            _data = bytes;
            dispatchEvent(Event::COMPLETE);
        });
    });
}

} // namespace kit
