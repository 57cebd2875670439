#pragma once
// Files for fuzz targets that read and write them on every input: a throw-away folder on
// a memory file system where there is one (the code under test flushes every write to
// the disk, which would cost milliseconds an input), and a plain write of the input.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzz_support {

class ScratchFolder {
public:
    ScratchFolder()
        : _dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/tesmora-fuzz-XXXXXX")
                                                                  : QString())
    {
        if (!_dir.isValid())
            std::abort();
    }
    QString path() const { return _dir.path(); }
    QString file(const QString& relative) const { return _dir.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir _dir;
};

// Replaces the file with bytes (not atomically: only the target reads it).
inline void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

} // namespace fuzz_support
