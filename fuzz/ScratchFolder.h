#pragma once
// Files for fuzz targets that read and write them on every input: a throw-away folder on
// a memory file system where there is one (the code under test flushes every write to
// the disk, which would cost milliseconds an input), and a plain write of the input.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

namespace fuzz_support {

class ScratchFolder {
public:
    ScratchFolder()
        : _dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/tesmora-fuzz-XXXXXX")
                                                                  : QString())
    {
        if (!_dir.isValid())
            std::abort();
        // Fixtures made with new are never destroyed: their folders go when the fuzzer exits.
        // The list exists before the handler is registered, so it outlives the handler's run.
        leftovers().push_back(_dir.path());
        static const bool registered = std::atexit([] {
            for (const QString& path : leftovers())
                QDir(path).removeRecursively();
        }) == 0;
        (void)registered;
    }
    QString path() const { return _dir.path(); }
    QString file(const QString& relative) const { return _dir.path() + QLatin1Char('/') + relative; }

private:
    static std::vector<QString>& leftovers()
    {
        static std::vector<QString> paths;
        return paths;
    }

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
