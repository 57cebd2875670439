#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <string_view>

namespace platform {

// A whole file, read only, in place through a memory mapping: no copy of tens of
// megabytes in memory. Meant for files that are replaced by renaming a new file over
// them (platform's atomic write), never written into, so the mapped bytes cannot
// change underneath. Only a regular file within its reader's bound is taken, opened as
// platform's bounded read opens it (a FIFO or a device neither blocks nor streams in).
// Where a file cannot be mapped (empty), its bytes are read into memory instead; the view
// is the same either way.
class MappedFile {
public:
    // Throws FileTooLarge above maxBytes, IoError when the file cannot be opened or read
    // or is not a regular file.
    MappedFile(const QString& path, qint64 maxBytes);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return _view; }

    // Tells the system the bytes before upTo will not be read again: their pages are
    // handed back a few megabytes at a time, so that a reader turning the file into
    // other data does not hold both at its peak. The pages stay in the system's file
    // cache; touching one again reads it back, so this can only cost time, never
    // content. No effect on a file read into memory.
    void release(const char* upTo);

private:
    void* _mapping = nullptr;
    std::size_t _length = 0;
    QByteArray _copy;
    std::string_view _view;
    const char* _released = nullptr;
};

} // namespace platform
