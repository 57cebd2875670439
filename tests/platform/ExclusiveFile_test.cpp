// A file created exclusively for this user and written in pieces; a private temporary folder.
#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using platform::ExclusiveFile;
using platform::IoError;
using platform::makePrivateFolder;
using testing_support::makeTempDir;

namespace {

// Gives the permission bits of path itself, with setuid, setgid and sticky but without the file
// type. lstat does not follow a link, so a link would show its own mode. A failed lookup gives 0,
// which matches neither the 0600 nor the 0700 the tests expect.
unsigned modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The marker text keeps a file that cannot be opened apart from an empty one, so a comparison with
// expected bytes fails visibly.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// With no umask, a wider mode asked of open() would show in the file.
class NoUmask {
public:
    // The umask belongs to the whole process, so the old one is kept here and put back by the
    // destructor.
    NoUmask() : _old(::umask(0)) {}
    ~NoUmask() { ::umask(_old); }

private:
    mode_t _old;
};

// Files may grow to limit bytes only: a write beyond fails with EFBIG (the signal it would
// raise is ignored), as on a disk that fills up midway.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        // Ignored before the limit is lowered: by default SIGXFSZ ends the process, and the test
        // program with it.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without privileges.
        rlimit narrow = _old;
        narrow.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &narrow);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        // Restored after the limit, so that no write can meet the narrow limit while the signal is
        // deadly again.
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _old {};
    void (*_oldHandler)(int) = nullptr;
};

} // namespace

TEST(ExclusiveFile, WritesPiecesIntoANewOwnerOnlyFile)
{
    const NoUmask noUmask;
    const QString path = makeTempDir() + QStringLiteral("/download.zip");
    QByteArray expected;
    {
        ExclusiveFile file(path);
        // Pieces grow from 1 byte (i = 0) to 6282 bytes (i = 299: three digits, 2094 times), so
        // both tiny and larger writes are joined in order.
        for (int i = 0; i < 300; ++i) {
            const QByteArray piece = QByteArray::number(i).repeated(1 + i * 7);
            ASSERT_TRUE(file.write(piece.constData(), piece.size()));
            expected += piece;
        }
        // An empty piece with a null pointer counts as success and adds nothing to the content
        // compared below.
        ASSERT_TRUE(file.write(nullptr, 0));
        file.close();
        EXPECT_TRUE(file.error().isEmpty());
        file.close(); // a second close does nothing, and touches no descriptor another part of the program may hold
    }
    EXPECT_EQ(contentOf(path), expected);
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(ExclusiveFile, NeverOpensWhatIsAlreadyThere)
{
    const QString dir = makeTempDir();
    const QString victim = dir + QStringLiteral("/victim.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    struct Case {
        const char* why;
        QString path;
        // Puts the obstacle in place and returns its path, or a null string if that failed. A
        // plain function pointer takes only lambdas without captures, so dir and victim are passed
        // in.
        QString (*prepare)(const QString& dir, const QString& victim, const QString& path);
    };
    const Case cases[] = {
        {"a regular file", victim, [](const QString&, const QString&, const QString& p) { return p; }},
        {"a link to a file", dir + QStringLiteral("/link"),
         [](const QString&, const QString& v, const QString& p) { return QFile::link(v, p) ? p : QString(); }},
        {"a dangling link (it would create its target)", dir + QStringLiteral("/dangling"),
         [](const QString& d, const QString&, const QString& p) {
             return QFile::link(d + QStringLiteral("/made-through-link"), p) ? p : QString();
         }},
        {"a folder", dir + QStringLiteral("/folder"),
         [](const QString&, const QString&, const QString& p) { return QDir().mkdir(p) ? p : QString(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Without this check, a link or folder that was never made would let the constructor
        // succeed for the wrong reason.
        ASSERT_FALSE(c.prepare(dir, victim, c.path).isEmpty());
        try {
            ExclusiveFile file(c.path);
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const IoError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create ") + c.path + QStringLiteral(": ")))
                << e.message().toStdString();
        }
    }
    // The victim was tried both by its own name and through a link; neither attempt may truncate
    // it.
    EXPECT_EQ(contentOf(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/made-through-link")));
}

TEST(ExclusiveFile, AFailedWriteKeepsItsReasonAfterWritingWhatFits)
{
    const QString path = makeTempDir() + QStringLiteral("/download.zip");
    ExclusiveFile file(path);
    const QByteArray bytes(100, 'x');
    {
        // The limit covers every file the process writes, so its block ends before the remaining
        // checks.
        const FileSizeLimit limit(40); // the first write is cut short at 40 bytes, the next one fails
        EXPECT_FALSE(file.write(bytes.constData(), bytes.size()));
    }
    // Read after the limit and handler were restored: the reason has to be stored when the write
    // fails, not looked up from errno later.
    EXPECT_EQ(file.error(), QStringLiteral("Cannot write %1: File too large").arg(path));
    file.close();
    EXPECT_EQ(contentOf(path), bytes.left(40));
}

TEST(MakePrivateFolder, MakesANewOwnerOnlyFolderEachTime)
{
    const NoUmask noUmask;
    const QString parent = makeTempDir();
    // Both calls get the same parent and prefix, so only the six-character ending can make the
    // names differ.
    const QString first = makePrivateFolder(parent, QStringLiteral("Tesmora-update-"));
    const QString second = makePrivateFolder(parent, QStringLiteral("Tesmora-update-"));
    EXPECT_NE(first, second);
    for (const QString& folder : {first, second}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(QFileInfo(folder).absolutePath(), parent);
        // contains() accepts a match anywhere in the name, so the anchors are what rule out extra
        // characters before or after.
        EXPECT_TRUE(QFileInfo(folder).fileName().contains(QRegularExpression(QStringLiteral("^Tesmora-update-[A-Za-z0-9]{6}$"))));
        EXPECT_TRUE(QDir(folder).isEmpty());
    }
}

TEST(MakePrivateFolder, AMissingParentIsAnError)
{
    const QString parent = makeTempDir() + QStringLiteral("/missing");
    try {
        makePrivateFolder(parent, QStringLiteral("Tesmora-update-"));
        ADD_FAILURE() << "made a folder in a missing parent";
    } catch (const IoError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create a folder in %1: No such file or directory").arg(parent));
    }
}
