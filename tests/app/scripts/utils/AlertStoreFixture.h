/*
 * Gives each test a store set of its own and a view of what reached the disk. The constructor
 * makes a temporary folder, builds the collection on it and the store on both, then sends trace
 * lines to one list shared by the process. A test seeds through addEntry and writeFile, acts on
 * store, and reads the outcome back through fileBytes, keptAside and traced.
 */
#pragma once
// The reminder store over a fresh storage folder and a real collection store holding a few
// entries, with the traces collected and a way to make a folder refuse every change.

#include "platform/FileIO.h"
#include "platform/Trace.h"
#include "scripts/data/DataManager.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace alert_test {

// One list for the whole process, because a static inside an inline function is shared by every
// source file that includes this. It must be cleared between tests.
inline QStringList& traces()
{
    static QStringList lines;
    return lines;
}

inline void collectTrace(const QString& line)
{
    traces() << line;
}

// A folder nothing can be created in, renamed in or removed from, even by root, while
// the object lives (the file system's immutable flag).
class FrozenFolder {
public:
    // Setting the flag can fail, for example without the privilege or on a file system that lacks
    // it. A test has to ask frozen() before it expects changes to be refused.
    explicit FrozenFolder(const QString& path) : _path(path.toStdString()) { _frozen = set(true); }
    ~FrozenFolder()
    {
        // The flag outlives the process, so a folder left frozen could not be cleaned up.
        if (_frozen)
            set(false);
    }
    bool frozen() const { return _frozen; }

private:
    bool set(bool on)
    {
        const int fd = ::open(_path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // The present flags are read first so that writing back changes the immutable bit alone.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    std::string _path;
    bool _frozen = false;
};

struct AlertStoreFixture : ::testing::Test {
    // Members are built in the order they are declared, so folder has to stay before collection,
    // and collection before store.
    AlertStoreFixture()
        : folder(testing_support::makeTempDir(QStringLiteral("alerts"))), collection(folder), store(&collection, folder)
    {
        traces().clear();
        platform::setTraceSink(&collectTrace);
    }
    // The sink goes before the members are destroyed, so nothing they trace while ending is
    // collected.
    ~AlertStoreFixture() override { platform::setTraceSink(nullptr); }

    std::shared_ptr<tesmora::TesmoraItem> addEntry(const QString& id, const QString& title = {},
                                                   const QString& thumb = {}, const QDateTime& cleaned = {})
    {
        auto entry = std::make_shared<tesmora::TesmoraItem>();
        entry->set_id(id);
        // An entry added without a title shows its id as title.
        entry->set_title(title.isEmpty() ? id : title);
        entry->set_thumbImage(thumb);
        entry->set_lastCleanedOn(cleaned);
        collection.addItem(entry, false);
        return entry;
    }
    QString filePath() const { return folder + QStringLiteral("/#data/alerts.json"); }
    // A missing file and an empty one both give empty bytes; use filePath() to tell them apart.
    QByteArray fileBytes() const { return QFileInfo::exists(filePath()) ? platform::readFile(filePath()) : QByteArray(); }
    void writeFile(const QByteArray& bytes) const { platform::writeFileAtomic(filePath(), bytes); }
    QStringList keptAside() const
    {
        return QDir(folder + QStringLiteral("/#data")).entryList({QStringLiteral("alerts.json.unreadable-*")});
    }
    // The text may stand anywhere in a line, not just at its front.
    static bool traced(const QString& start)
    {
        for (const QString& line : traces())
            if (line.contains(start))
                return true;
        return false;
    }

    QString folder;
    tesmora::DataManager collection;
    tesmora::AlertManager store;
};

} // namespace alert_test
