#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <csignal>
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
