#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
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
