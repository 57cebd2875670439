// Listing the storage folder: the in-process walk, its "path|size" text and the parser of
// that text.
#include "platform/FileIO.h"
#include "platform/Trace.h"
#include "scripts/utils/FileListUtil.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using tesmora::FileListUtil;
using Entries = FileListUtil::Entries;

namespace {

// Filled through keepTrace while that function is the trace sink. A test that reads it clears it
// first, so lines kept earlier do not count.
QStringList traces;
void keepTrace(const QString& line)
{
    traces << line;
}

// Keeps the order of the entries, so comparing two results checks the sort order too, and a
// mismatch shows up as plain paths before sizes come into it.
QStringList pathsOf(const Entries& entries)
{
    QStringList paths;
    for (const auto& e : entries)
        paths << e.path;
    return paths;
}

// A folder below root whose full path is longer than the system allows: even root cannot
// open it by its path, so a walk that reaches it fails.
void makeTooDeepFolder(const QString& root)
{
    // Works from directory descriptors instead of paths: 20 levels of 250 characters and a
    // separator make 20 * 251 = 5020 bytes, above the 4096 that Linux allows for one path. A
    // single mkpath of the whole path would fail for the very reason the test needs.
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // 250 stays below the usual limit of 255 bytes for one name, so only the sum of the levels is
    // too long.
    const std::string name(250, 'd');
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        // The child is opened relative to its parent before the parent is closed; after that fd
        // stands for the child, and the next level hangs below it.
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    // A regular file at the bottom gives the walk something it would have to list if it got that
    // far.
    const int file = ::openat(fd, "deep.txt", O_CREAT | O_WRONLY, 0644);
    ::close(file);
    ::close(fd);
}

} // namespace

// Builds one tree with ordinary files, awkward names, empty folders, a temporary leftover and
// links, then compares the whole listing, so an entry too many fails as surely as a missing one.
TEST(FileListUtilWalk, ListsRegularFilesSortedWithSizesAndNothingElse)
{
    const QString root = testing_support::makeTempDir(QStringLiteral("walk"));
    // Lies beside root, not in it, so a walk that followed either link below would bring in a file
    // from elsewhere.
    const QString outside = testing_support::makeTempDir(QStringLiteral("outside"));
    platform::writeFileAtomic(outside + QStringLiteral("/secret.txt"), "not ours");
    platform::writeFileAtomic(root + QStringLiteral("/#data/saves.json"), "[]");
    platform::writeFileAtomic(root + QStringLiteral("/#assets/covers/deep/a.jpg"), QByteArray(1234, 'x'));
    platform::writeFileAtomic(root + QStringLiteral("/a|b.txt"), "12345");
    platform::writeFileAtomic(root + QStringLiteral("/line\nbreak.txt"), "1");
    platform::writeFileAtomic(root + QStringLiteral("/empty.bin"), QByteArray());
    // Folders give no entry of their own, and these two hold no file, so neither may appear in the
    // result.
    QDir().mkpath(root + QStringLiteral("/empty/nested"));
    // The atomic writer's leftover of a write cut short is not the user's file.
    platform::writeFileAtomic(root + QStringLiteral("/#data/.saves.json.tmp-Ab12Cd"), "half");
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/linked-folder")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/secret.txt"), root + QStringLiteral("/linked-file.txt")));

    // Root is given with a trailing slash here; the expected paths have a single slash after it,
    // so the walk must not double it.
    const Entries entries = FileListUtil::getFilesWithSizesSync(root + QLatin1Char('/'));
    // In sorted order: '#' (0x23) comes before the letters, so the two storage folders lead. The
    // sizes are byte counts, such as 2 for "[]" and 1234 for the filled cover.
    const Entries expected = {
        {root + QStringLiteral("/#assets/covers/deep/a.jpg"), 1234},
        {root + QStringLiteral("/#data/saves.json"), 2},
        {root + QStringLiteral("/a|b.txt"), 5},
        {root + QStringLiteral("/empty.bin"), 0},
        {root + QStringLiteral("/line\nbreak.txt"), 1},
    };
    EXPECT_EQ(pathsOf(entries), pathsOf(expected));
    EXPECT_EQ(entries, expected);

    // The text form keeps the specified "path|size" lines; it cannot carry the names
    // with a bar or a line break, which its parser drops (or splits).
    const QString text = FileListUtil::executeCommandSync(root);
    EXPECT_TRUE(text.contains(root + QStringLiteral("/#data/saves.json|2\n")));
    const Entries parsed = FileListUtil::parseOutput(text);
    // expected[1] is saves.json, which survives the trip through text. expected[2] is "a|b.txt",
    // whose line "…/a|b.txt|5" has two bars and is dropped.
    EXPECT_TRUE(std::find(parsed.begin(), parsed.end(), expected[1]) != parsed.end());
    EXPECT_TRUE(std::find(parsed.begin(), parsed.end(), expected[2]) == parsed.end());
}

// A name that is not valid UTF-8 has no exact text: the walk hands its bytes on, and the
// file is read by them.
TEST(FileListUtilWalk, ANameThatIsNotUtf8IsReachedByItsBytes)
{
    const QString root = testing_support::makeTempDir(QStringLiteral("bytes"));
    platform::writeFileAtomic(root + QStringLiteral("/ok.txt"), "ok");
    // The literal is split after \xfe because a hex escape takes every hex digit that follows:
    // "\xfebad" would read b, a and d as part of the number.
    const QByteArray bad = QFile::encodeName(root) + "/\xff\xfe" "bad.txt";
    // Made with the system call, since a QString path could not carry these two bytes to the file
    // system unchanged.
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "bytes", 5), 5);
    ::close(fd);

    const Entries entries = FileListUtil::getFilesWithSizesSync(root);
    ASSERT_EQ(entries.size(), 2u);
    // Looked up by hasTextPath() and not by position, so the test does not depend on where such a
    // name sorts.
    const auto badEntry = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return !e.hasTextPath(); });
    ASSERT_NE(badEntry, entries.end());
    EXPECT_EQ(badEntry->native(), bad);
    EXPECT_EQ(badEntry->size, 5);
    EXPECT_EQ(FileListUtil::readFile(badEntry->native()), "bytes");
    EXPECT_THROW(platform::readFile(badEntry->path), platform::IoError) << "the text does not name the file";
    const auto okEntry = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.hasTextPath(); });
    ASSERT_NE(okEntry, entries.end());
    EXPECT_EQ(FileListUtil::readFile(okEntry->native()), "ok");
    EXPECT_THROW(FileListUtil::readFile(QFile::encodeName(root) + "/gone"), platform::IoError);
}

// One unreadable folder must not give a shorter list that looks complete. The same failure is
// followed through three entry points: the walk throws, the text form returns an empty string, and
// the callback form hands over an empty list.
TEST(FileListUtilWalk, AFolderThatCannotBeWalkedFailsTheWholeListing)
{
    traces.clear();
    platform::setTraceSink(keepTrace);
    const QString root = testing_support::makeTempDir(QStringLiteral("walkfail"));
    platform::writeFileAtomic(root + QStringLiteral("/kept.txt"), "k");
    makeTooDeepFolder(root);
    EXPECT_THROW(FileListUtil::getFilesWithSizesSync(root), FileListUtil::ListingError);
    EXPECT_EQ(FileListUtil::executeCommandSync(root), QString());
    bool called = false;
    // The flag is checked straight after the call with no event loop in between, so the callback
    // has to run before getFilesWithSizes returns.
    FileListUtil::getFilesWithSizes(root, [&](const Entries& entries) {
        called = true;
        EXPECT_TRUE(entries.empty());
    });
    EXPECT_TRUE(called);
    EXPECT_THROW(FileListUtil::getFilesWithSizesSync(root + QStringLiteral("/missing")), FileListUtil::ListingError);
    platform::setTraceSink(nullptr);
    ASSERT_FALSE(traces.isEmpty());
    EXPECT_TRUE(traces.first().contains(QStringLiteral("Error executing command: "))) << traces.first().toStdString();

    if (::geteuid() != 0) { // permissions bind everybody but root
        // With mode 0 the subfolder can be neither listed nor entered. The mode is put back
        // afterwards so that the temporary folder can be removed again.
        const QString locked = testing_support::makeTempDir(QStringLiteral("locked"));
        QDir().mkpath(locked + QStringLiteral("/sub"));
        ::chmod(QFile::encodeName(locked + QStringLiteral("/sub")).constData(), 0);
        EXPECT_THROW(FileListUtil::getFilesWithSizesSync(locked), FileListUtil::ListingError);
        ::chmod(QFile::encodeName(locked + QStringLiteral("/sub")).constData(), 0755);
    }
}

// A line counts when it has exactly one bar and its second part begins with a number; others are
// skipped without stopping the parse, which is why several rows end with a good line.
TEST(FileListUtilParse, KeepsOnlyPathBarNumberLines)
{
    struct Case {
        const char* name;
        QString text;
        Entries expected;
    };
    // Sizes are read from their leading digits: "12kB" gives 12, while "x1", an empty part and
    // "-1" drop their line. In the first row the carriage return after 3 must not spoil the
    // number.
    const std::vector<Case> cases = {
        {"windows line ends", QStringLiteral("C:\\a.txt|3\r\nC:\\b.txt|4\r\n"), {{"C:\\a.txt", 3}, {"C:\\b.txt", 4}}},
        {"blank and white lines", QStringLiteral("\n  \n/a|1\n\t\n"), {{"/a", 1}}},
        {"no bar", QStringLiteral("/a 1\n/b|2"), {{"/b", 2}}},
        {"two bars", QStringLiteral("/a|b|1\n/c|3"), {{"/c", 3}}},
        {"size not a number", QStringLiteral("/a|x1\n/b|\n/c|-1\n/d|7"), {{"/d", 7}}},
        {"size beginning with a number", QStringLiteral("/a|12kB"), {{"/a", 12}}},
        {"spaces around the parts", QStringLiteral("  /a b |  5  "), {{"/a b", 5}}},
        {"order kept", QStringLiteral("/z|1\n/a|2"), {{"/z", 1}, {"/a", 2}}},
        {"empty", QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileListUtil::parseOutput(c.text), c.expected) << c.name;
}
