#include "platform/FileIO.h"
#include "platform/MappedFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_support::makeTempDir;

namespace {

QStringList leftovers(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp-"));
}

} // namespace

TEST(FileIO, WritesIntoMissingFoldersAndReadsBack)
{
    const QString path = makeTempDir() + QStringLiteral("/a/b/saves.json");
    writeTextAtomic(path, QStringLiteral("héllo ✓"));
    EXPECT_EQ(readText(path), QStringLiteral("héllo ✓"));
    EXPECT_EQ(readFile(path), QByteArray("h\xC3\xA9llo \xE2\x9C\x93")) << "UTF-8, no byte-order mark";
}

TEST(FileIO, ReplacesAndLeavesNoTemporaryFile)
{
    const QString dir = makeTempDir();
    const QString path = dir + QStringLiteral("/f.txt");
    writeFileAtomic(path, "old");
    writeFileAtomic(path, "new");
    EXPECT_EQ(readFile(path), QByteArray("new"));
    EXPECT_TRUE(leftovers(dir).isEmpty());
}

TEST(FileIO, FailureKeepsTheOldFileAndCleansUp)
{
    const QString dir = makeTempDir();
    const QString path = dir + QStringLiteral("/f.txt");
    writeFileAtomic(path, "old");
    // A folder where the file should be makes the final rename fail.
    const QString blocked = dir + QStringLiteral("/taken");
    QDir().mkpath(blocked + QStringLiteral("/inside"));
    EXPECT_THROW(writeFileAtomic(blocked, "x"), IoError);
    EXPECT_TRUE(leftovers(dir).isEmpty());
    EXPECT_EQ(readFile(path), QByteArray("old"));
}

TEST(FileIO, ReadErrorsAreExceptionsWithThePath)
{
    try {
        readFile(QStringLiteral("/nonexistent/tesmora/file"));
        FAIL() << "expected IoError";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/tesmora/file")));
    }
}

// A name that is not valid in the locale's encoding is opened by its bytes; the descriptor
// is not handed to a program started while the file is open; a failure names the file.
TEST(FileIO, OpenForReadingTakesThePathsBytes)
{
    const QByteArray folder = QFile::encodeName(makeTempDir());
    const QByteArray odd = folder + "/\xff\xfe" "odd.txt";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "bytes", 5), 5);
    ::close(fd);

    QFile file;
    openForReading(file, odd);
    EXPECT_TRUE(file.isOpen());
    EXPECT_FALSE(file.isWritable());
    EXPECT_NE(::fcntl(file.handle(), F_GETFD) & FD_CLOEXEC, 0) << "not inherited by a started program";
    EXPECT_EQ(file.readAll(), QByteArray("bytes"));

    QFile missing;
    try {
        openForReading(missing, folder + "/gone.txt");
        FAIL() << "expected IoError";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot read ") + QFile::decodeName(folder) +
                                           QStringLiteral("/gone.txt: ")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(missing.isOpen());
}

TEST(FileIO, ReadTextDropsAByteOrderMark)
{
    const QString path = makeTempDir() + QStringLiteral("/bom.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBFok");
    f.close();
    EXPECT_EQ(readText(path), QStringLiteral("ok"));
}

// A writer killed at random points never leaves a file that is neither the old
// nor the new content.
TEST(FileIO, KilledWriterLeavesOldOrNewContent)
{
    const QString dir = makeTempDir();
    const QString path = dir + QStringLiteral("/saves.json");
    const QByteArray oldContent(200 * 1024, 'o');
    const QByteArray newContent(300 * 1024, 'n');
    auto* rng = QRandomGenerator::global();
    for (int round = 0; round < 200; ++round) {
        writeFileAtomic(path, oldContent);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                writeFileAtomic(path, newContent), writeFileAtomic(path, oldContent);
        }
        // The kill's random moment is what is tested: no event marks "somewhere in a write".
        ::usleep(static_cast<useconds_t>(rng->bounded(100, 4000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const QByteArray now = readFile(path);
        ASSERT_TRUE(now == oldContent || now == newContent) << "round " << round << ": " << now.size() << " bytes";
    }
}

TEST(FileIO, ModeIsExactAndWithoutOneTheOldModeOrTheUmaskHolds)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QString dir = makeTempDir();
    const struct {
        const char* why;
        int existing; // mode of the file replaced, -1 for none
        std::optional<unsigned> mode;
        unsigned expected;
    } cases[] = {
        {"a secret file is 0600", -1, 0600u, 0600},
        {"a wider file is narrowed", 0644, 0600u, 0600},
        {"the replaced file's mode is kept", 0640, std::nullopt, 0640},
        {"a new file follows the umask", -1, std::nullopt, 0666 & ~mask},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir + QStringLiteral("/f%1").arg(n++);
        if (c.existing >= 0) {
            writeFileAtomic(path, "old");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.existing)), 0);
        }
        writeFileAtomic(path, "new", c.mode);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.why;
        EXPECT_EQ(readFile(path), QByteArray("new")) << c.why;
    }
}

// Reading the umask means setting it, which for that moment gives every file another
// thread creates mode 0666. This test program's own umask() stands in for the C
// library's (the executable's symbol wins) and counts the calls a write makes.
std::atomic<int> umaskCalls{0};
extern "C" mode_t umask(mode_t mask)
{
    ++umaskCalls;
    return mode_t(::syscall(SYS_umask, mask));
}

TEST(FileIO, WritesNeverSetTheUmask)
{
    const QString dir = makeTempDir();
    umaskCalls = 0;
    for (int i = 0; i < 3; ++i)
        writeFileAtomic(dir + QStringLiteral("/new%1").arg(i), "x");
    writeFileAtomic(dir + QStringLiteral("/new0"), "y", 0600u);
    EXPECT_EQ(umaskCalls, 0);
}

namespace {

// Everything below dir, folders ending in "/", with each file's content.
QMap<QString, QByteArray> filesBelowWithContent(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = path.mid(dir.size() + 1);
        if (info.isSymLink())
            out.insert(relative, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            out.insert(relative + QLatin1Char('/'), {});
        else
            out.insert(relative, readFile(path));
    }
    return out;
}

// Dies inside the write of a file larger than the limit on file sizes allows (SIGXFSZ),
// as a crash would, leaving the writer's temporary file of path behind.
void dieWhileWriting(const QString& path)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);
        writeFileAtomic(path, QByteArray(64 * 1024, 'n'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
}

} // namespace

// Writes cut short by a crash leave their temporary files; the clean-up removes exactly
// those, at every depth, and every other file, however it is named, stays as it was.
TEST(FileIO, TheCleanUpRemovesTheWritersLeftoversAndNothingElse)
{
    const QString dir = makeTempDir();
    const QString outside = makeTempDir(QStringLiteral("outside"));
    writeFileAtomic(dir + "/#data/saves.json", "old saves");
    writeFileAtomic(dir + "/#assets/covers/a.jpg", "a picture");
    writeFileAtomic(outside + "/.other.tesmora-write.tmp-Ab12Cd", "outside the folder");
    const char* userFiles[] = {
        ".saves.json.tmp-Ab12Cd",                 // the shape of another writer's temporary file
        ".notes.txt.tmp-backup",                  // a person's own name of that shape
        "notes.tesmora-write.tmp-Ab12Cd",         // no leading dot
        ".saves.json.tesmora-write.tmp-Ab12C",    // five places
        ".saves.json.tesmora-write.tmp-Ab12Cd7",  // seven places
        ".saves.json.tesmora-write.tmp-Ab_2Cd",   // a place that is no letter or digit
        ".tesmora-write.tmp-Ab12Cd",              // no target name
        ".saves.json.tesmora-write.tmp-Ab12Cd.bak", // something after the places
        "saves.json.tesmora-write.tmp",           // the marker alone
    };
    for (const char* name : userFiles)
        writeFileAtomic(dir + "/#data/" + QString::fromUtf8(name), QByteArray("mine: ") + name);
    // A folder and links named like a leftover are not the writer's either.
    QDir().mkpath(dir + "/#data/.folder.tesmora-write.tmp-Ab12Cd/inside");
    writeFileAtomic(dir + "/#data/.folder.tesmora-write.tmp-Ab12Cd/inside/kept.txt", "kept");
    ASSERT_TRUE(QFile::link(outside + "/.other.tesmora-write.tmp-Ab12Cd", dir + "/.link.tesmora-write.tmp-Ab12Cd"));
    ASSERT_TRUE(QFile::link(outside, dir + "/linked-folder"));
    const QMap<QString, QByteArray> before = filesBelowWithContent(dir);

    dieWhileWriting(dir + "/#data/saves.json");
    dieWhileWriting(dir + "/#assets/covers/deep/b.jpg");
    const QMap<QString, QByteArray> crashed = filesBelowWithContent(dir);
    QStringList left;
    for (auto it = crashed.begin(); it != crashed.end(); ++it)
        if (!before.contains(it.key()) && !it.key().endsWith('/'))
            left << it.key();
    ASSERT_EQ(left.size(), 2) << left.join(", ").toStdString();
    for (const QString& path : left)
        EXPECT_TRUE(isAtomicWriteTemporary(QFileInfo(path).fileName())) << path.toStdString();

    EXPECT_EQ(removeAtomicWriteLeftovers(dir + "/"), 2);
    QMap<QString, QByteArray> expected = before;
    expected.insert("#assets/covers/deep/", {});
    EXPECT_EQ(filesBelowWithContent(dir), expected);
    EXPECT_EQ(readFile(dir + "/#data/saves.json"), QByteArray("old saves"));
    EXPECT_TRUE(QFile::exists(outside + "/.other.tesmora-write.tmp-Ab12Cd")) << "links are not followed";
    EXPECT_EQ(removeAtomicWriteLeftovers(dir), 0) << "a second pass finds nothing";
    EXPECT_EQ(removeAtomicWriteLeftovers(dir + "/missing"), 0);
}

// A small file is read only when it is a regular file within its bound: the size is looked
// at before reading, so neither a sparse file of gigabytes, an endless device nor a FIFO
// nobody writes to costs memory or time.
TEST(FileIO, ABoundedReadTakesOnlyARegularFileWithinItsBound)
{
    const QString dir = makeTempDir();
    const qint64 bound = 64 * 1024;
    const QString exact = dir + "/exact", over = dir + "/over", sparse = dir + "/sparse", fifo = dir + "/fifo";
    testing_support::makePaddedFile(exact, "[1]", bound);
    testing_support::makePaddedFile(over, "[1]", bound + 1);
    testing_support::makeSparseFile(sparse, qint64(2) << 30);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QByteArray read = readBoundedFile(exact, bound);
    EXPECT_EQ(read.size(), bound);
    EXPECT_TRUE(read.startsWith("[1]"));
    EXPECT_EQ(readBoundedFile(exact, bound * 2), read);
    EXPECT_EQ(QByteArray::fromStdString(std::string(MappedFile(exact, bound).bytes())), read);
    const QString empty = dir + "/empty";
    testing_support::makePaddedFile(empty, "", 0);
    EXPECT_TRUE(MappedFile(empty, bound).bytes().empty());

    // The same refusals from both readers: the bytes read whole, and the bytes mapped in
    // place (the collection file), so neither can block on or stream in a special file.
    using Reader = std::function<void(const QString&)>;
    const std::pair<const char*, Reader> readers[] = {
        {"read", [&](const QString& path) { readBoundedFile(path, bound); }},
        {"mapped", [&](const QString& path) { MappedFile mapped(path, bound); }},
    };

    const struct {
        QString path;
        bool tooLarge;
        const char* reason;
        const char* why;
    } refused[] = {
        {over, true, "larger than 65536 bytes", "one byte over the bound"},
        {sparse, true, "larger than 65536 bytes", "a sparse file of 2 GiB is refused before a byte is read"},
        {fifo, false, "not a regular file", "a FIFO is not a regular file, and opening it does not wait for a writer"},
        {QStringLiteral("/dev/zero"), false, "not a regular file", "an endless device is not a regular file"},
        {dir, false, "not a regular file", "a folder"},
        {dir + "/missing", false, "No such file", "nothing there"},
    };
    for (const auto& [name, reader] : readers) {
        for (const auto& c : refused) {
            SCOPED_TRACE(std::string(name) + ": " + c.why);
            try {
                reader(c.path);
                ADD_FAILURE() << "read";
            } catch (const FileTooLarge& e) {
                EXPECT_TRUE(c.tooLarge) << e.what();
                EXPECT_TRUE(e.message().contains(c.path));
                EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << e.what();
            } catch (const IoError& e) {
                EXPECT_FALSE(c.tooLarge) << e.what();
                EXPECT_TRUE(e.message().contains(c.path));
                EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << e.what();
            }
        }
    }
}

TEST(FileIO, KeepingAsideMovesTheFileToAFreshNameBesideIt)
{
    const QString dir = makeTempDir();
    const QString path = dir + "/alerts.json";
    writeFileAtomic(path, "first");
    const QString first = keepAside(path, QStringLiteral("unreadable"));
    writeFileAtomic(path, "second");
    const QString second = keepAside(path, QStringLiteral("unreadable"));
    EXPECT_NE(first, second) << "a second keeping aside in the same second takes another name";
    EXPECT_TRUE(first.startsWith(path + ".unreadable-")) << first.toStdString();
    EXPECT_EQ(readFile(first), "first");
    EXPECT_EQ(readFile(second), "second");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_THROW(keepAside(path, QStringLiteral("unreadable")), IoError) << "nothing to move";
}
