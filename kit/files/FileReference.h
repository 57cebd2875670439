#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/files/FileFilter.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace kit {

// One file the user picks in an open dialog, then reads: browse() dispatches "select"
// (or "cancel"); load() reads the whole file on the kit's file worker and dispatches
// "complete" with data() filled, or an ErrorEvent "ioError". Main thread only.
class FileReference : public EventDispatcher {
public:
    // Opens the dialog with these type filters. False, and nothing happens, while a
    // dialog of this reference is still open.
    bool browse(const std::vector<FileFilter>& typeFilter = {});
    // Starts reading the selected file; does nothing before a selection. Only a regular
    // file of at most MAX_LOAD_BYTES is read: a device or a FIFO picked in the dialog fails
    // at once instead of stalling the file worker.
    void load();
    static constexpr qint64 MAX_LOAD_BYTES = qint64(256) << 20;

    // The selected file: its name and full path; empty before a selection.
    QString name() const;
    const QString& path() const { return _path; }
    // Bytes on disk at selection time.
    qint64 size() const { return _size; }
    // The content; empty until load() completed.
    const QByteArray& data() const { return _data; }

private:
    QString _path;
    qint64 _size = 0;
    QByteArray _data;
    bool _browsing = false;
    quint64 _loads = 0;
};

} // namespace kit
