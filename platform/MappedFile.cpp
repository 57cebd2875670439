#include "platform/MappedFile.h"

#include "platform/FileIO.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::ptrdiff_t kReleaseChunk = 4 << 20;

const char* alignDown(const char* p)
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) & ~(page - 1));
}

// The mapping of the open file, or null when it cannot or need not be mapped.
void* mapWhole(int fd, std::size_t& length)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return nullptr;
    length = static_cast<std::size_t>(info.st_size);
    void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
}

} // namespace

MappedFile::MappedFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        _mapping = mapWhole(fd, _length);
        ::close(fd);
    }
    if (_mapping) {
        _view = std::string_view(static_cast<const char*>(_mapping), _length);
        _released = alignDown(_view.data());
        return;
    }
    _copy = readFile(path); // names the failure when it cannot be read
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
