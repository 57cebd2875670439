#include "platform/MappedFile.h"

#include "platform/FileIO.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::ptrdiff_t kReleaseChunk = 4 << 20;

const char* alignDown(const char* p)
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) & ~(page - 1));
}

} // namespace

MappedFile::MappedFile(const QString& path, qint64 maxBytes)
{
    // The one bounded opening: a FIFO, a device or a file past the bound is refused
    // before a byte is read, and opening never waits for a writer.
    qint64 size = 0;
    const int fd = openBoundedFile(path, maxBytes, size);
    if (size > 0) {
        void* mapping = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping != MAP_FAILED) {
            _mapping = mapping;
            _length = static_cast<std::size_t>(size);
        }
    }
    ::close(fd);
    if (_mapping) {
        _view = std::string_view(static_cast<const char*>(_mapping), _length);
        _released = alignDown(_view.data());
        return;
    }
    // Empty as far as its size tells, or not mappable: read, within the same bound.
    _copy = readBoundedFile(path, maxBytes);
    _view = std::string_view(_copy.constData(), static_cast<std::size_t>(_copy.size()));
}

MappedFile::~MappedFile()
{
    if (_mapping)
        ::munmap(_mapping, _length);
}

void MappedFile::release(const char* upTo)
{
    if (!_mapping)
        return;
    const char* end = alignDown(upTo);
    if (end - _released < kReleaseChunk)
        return;
    ::madvise(const_cast<char*>(_released), static_cast<std::size_t>(end - _released), MADV_DONTNEED);
    _released = end;
}

} // namespace platform
