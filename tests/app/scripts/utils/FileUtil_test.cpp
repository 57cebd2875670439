/*
 * Checks file reading, writing, copying, deleting and moving, the path helpers and the file
 * dialogs against real temporary folders. Fixtures are mostly written through the platform layer,
 * so FileUtil is measured against something other than itself. Asynchronous calls report through
 * callbacks that need a running event loop: a test starts the call, turns the loop with waitUntil,
 * then often waits another 50 ms to catch a callback too many. Some failures are thrown in the
 * call itself and others arrive in the error callback, and the tests pin down which. The dialog
 * tests replace the process-wide dialog provider and restore it when the fake goes out of scope.
 */
#include "scripts/utils/FileUtil.h"

#include "kit/files/FileDialogs.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"
#include "platform/Xml.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <optional>

using tesmora::FileContent;
using tesmora::FileUtil;
using tesmora::ReadDataFormat;
using testing_support::makeTempDir;
using testing_support::waitUntil;

namespace {

// Mixes characters of one, two, three and four UTF-8 bytes with a line break and a tab; U+1F3B5 is
// also a surrogate pair in a QString. Any Latin-1 step or lost pair on the way changes the text.
const QString UNICODE_TEXT = QStringLiteral("Grüße — 音楽 ✓ \U0001F3B5\nline two\ttab");

// The asynchronous and dialog calls take a shared pointer, while the synchronous ones take a File
// by reference; this serves the former.
kit::FilePtr fileAt(const QString& path)
{
    return kit::File::make(path);
}

// Goes past FileUtil, so a fault in its writing cannot hide one in its reading. Missing parent
// folders are made as well, which the tests with nested paths rely on.
void put(const QString& path, const QByteArray& bytes)
{
    platform::writeFileAtomic(path, bytes);
}

// Hidden entries are included because a temporary file may have a name that begins with a dot and
// would otherwise go unnoticed.
QStringList fileUtilFolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// --- Synchronous reading and writing ---

TEST(FileUtilSync, Utf8RoundTrip)
{
    const kit::File file(makeTempDir() + QStringLiteral("/text.txt"));
    FileUtil::writeToFile(file, UNICODE_TEXT);
    EXPECT_EQ(FileUtil::readFromFile(file), UNICODE_TEXT);
    // Reading back through FileUtil alone would pass if both directions shared a mistake, so the
    // raw bytes are compared too.
    EXPECT_EQ(platform::readFile(file.nativePath()), UNICODE_TEXT.toUtf8()) << "UTF-8 without a byte-order mark";
    // std::get throws when the variant holds the other type, so this line checks the kind of the
    // content along with its value.
    EXPECT_EQ(std::get<QByteArray>(FileUtil::readFromFile(file, ReadDataFormat::DATA_FORMAT_BYTEARRAY)),
              UNICODE_TEXT.toUtf8());
    EXPECT_EQ(std::get<QString>(FileUtil::readFromFile(file, ReadDataFormat::DATA_FORMAT_STRING)), UNICODE_TEXT);
}

TEST(FileUtilSync, EmptyFileReadsEmptyInEitherKind)
{
    const kit::File file(makeTempDir() + QStringLiteral("/empty.txt"));
    put(file.nativePath(), {});
    EXPECT_EQ(FileUtil::readFromFile(file), QString());
    const FileContent bytes = FileUtil::readFromFile(file, ReadDataFormat::DATA_FORMAT_BYTEARRAY);
    // Emptiness alone would not do: an empty QString in the variant would look right to a careless
    // check but break a caller that asked for bytes.
    ASSERT_TRUE(std::holds_alternative<QByteArray>(bytes));
    EXPECT_TRUE(std::get<QByteArray>(bytes).isEmpty());
}

TEST(FileUtilSync, WritingIntoAMissingFolderMakesIt)
{
    const QString base = makeTempDir();
    // Neither "#data" nor "deeper" exists yet, so two levels have to be made before the file can
    // be written.
    const kit::File file(base + QStringLiteral("/#data/deeper/saves.json"));
    FileUtil::writeToFile(file, QStringLiteral("[]"));
    EXPECT_EQ(FileUtil::readFromFile(file), QStringLiteral("[]"));
}

TEST(FileUtilSync, WritingReplacesWholeAndLeavesNoScraps)
{
    const QString folder = makeTempDir();
    const kit::File file(folder + QStringLiteral("/saves.json"));
    // The long text goes first: writing 5 characters over 5000 without replacing the file would
    // leave 4995 of the old ones behind.
    FileUtil::writeToFile(file, QString(5000, QLatin1Char('x')));
    FileUtil::writeToFile(file, QStringLiteral("short"));
    EXPECT_EQ(FileUtil::readFromFile(file), QStringLiteral("short"));
    EXPECT_EQ(fileUtilFolderEntries(folder), QStringList{QStringLiteral("saves.json")}) << "no temporary file left behind";
}

TEST(FileUtilSync, FailedWriteKeepsTheOldContent)
{
    const QString folder = makeTempDir();
    const kit::File blocked(folder + QStringLiteral("/taken"));
    // mkpath makes "taken" itself a folder and gives it a child, so the file's name is occupied by
    // something that a write must neither replace nor empty.
    QDir().mkpath(blocked.nativePath() + QStringLiteral("/inside"));
    EXPECT_THROW(FileUtil::writeToFile(blocked, QStringLiteral("x")), platform::IoError) << "a folder stands there";
    EXPECT_TRUE(QFileInfo(blocked.nativePath()).isDir());
}

TEST(FileUtilSync, XmlIsWrittenWithoutAddedLayout)
{
    // White space between elements is layout and disappears, while the spaces within the note's
    // text stay and the ampersand is escaped again on output.
    const kit::File file(makeTempDir() + QStringLiteral("/index.xml"));
    const platform::Xml document =
        platform::Xml::parse(QStringLiteral("<feed>\n  <version>0.0.4</version>\n  <note>ä &amp; b</note>\n</feed>"));
    FileUtil::writeToFile(file, document);
    EXPECT_EQ(FileUtil::readFromFile(file),
              QStringLiteral("<feed><version>0.0.4</version><note>ä &amp; b</note></feed>"));
}

TEST(FileUtilSync, ReadFailuresReachTheCaller)
{
    // Both cases must throw: an empty string in return could not be told from a file that is
    // really empty.
    const QString folder = makeTempDir();
    EXPECT_THROW(FileUtil::readFromFile(kit::File(folder + QStringLiteral("/missing.json"))), platform::IoError);
    EXPECT_THROW(FileUtil::readFromFile(kit::File(folder)), platform::IoError) << "a folder is not a file";
}

TEST(FileUtilSync, CopyFileHonoursOverwrite)
{
    const QString folder = makeTempDir();
    const kit::File source(folder + QStringLiteral("/a.jpg"));
    const kit::File destination(folder + QStringLiteral("/b.jpg"));
    put(source.nativePath(), "new");
    put(destination.nativePath(), "old");
    // Without the third argument an existing destination is an error, and it must still hold "old"
    // afterwards. Only the fact of an exception is checked here, not its type.
    EXPECT_ANY_THROW(FileUtil::copyFile(source, destination));
    EXPECT_EQ(platform::readFile(destination.nativePath()), QByteArray("old"));
    FileUtil::copyFile(source, destination, true);
    EXPECT_EQ(platform::readFile(destination.nativePath()), QByteArray("new"));
}

TEST(FileUtilSync, CopyTextFile)
{
    const QString folder = makeTempDir();
    const kit::File source(folder + QStringLiteral("/a.txt"));
    const kit::File destination(folder + QStringLiteral("/sub/b.txt"));
    FileUtil::writeToFile(source, UNICODE_TEXT);
    // Makes the "sub" folder and fills the destination with 9000 bytes, far more than the new
    // text, so a leftover tail would show.
    put(folder + QStringLiteral("/sub/b.txt"), QByteArray(9000, 'z'));
    FileUtil::copyTextFile(source, destination);
    EXPECT_EQ(FileUtil::readFromFile(destination), UNICODE_TEXT) << "replaced, not appended";
    EXPECT_THROW(FileUtil::copyTextFile(kit::File(folder + QStringLiteral("/none.txt")), destination),
                 platform::IoError);
}

// --- Asynchronous reading and writing ---

TEST(FileUtilAsync, ReadsTextAndBytes)
{
    // One copy of the text is 40 bytes, so the file has 800,000. If it were read in pieces of
    // 65,536 bytes, the first cut would fall 16 bytes into a copy, in the middle of a three-byte
    // character; decoding piece by piece would damage it.
    const QString path = makeTempDir() + QStringLiteral("/big.txt");
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += UNICODE_TEXT;
    put(path, text.toUtf8());

    for (ReadDataFormat format : {ReadDataFormat::DATA_FORMAT_STRING, ReadDataFormat::DATA_FORMAT_BYTEARRAY}) {
        int completions = 0;
        // The optional tells "not delivered yet" from content that is empty, and it keeps a copy,
        // because the callback only gets a reference.
        std::optional<FileContent> content;
        kit::FilePtr delivered;
        FileUtil::readFromFileAsync(
            fileAt(path), format,
            [&](const kit::FilePtr& file, const FileContent& c) {
                ++completions;
                delivered = file;
                content = c;
            },
            [](const QString& message) { ADD_FAILURE() << message.toStdString(); });
        // The event loop has not run since the call, so a count above zero would mean the callback
        // ran inside it, before the caller could finish its own set-up.
        EXPECT_EQ(completions, 0) << "nothing arrives before the call returned";
        ASSERT_TRUE(waitUntil([&] { return content.has_value(); }));
        waitUntil([] { return false; }, 50); // a second callback would come now
        EXPECT_EQ(completions, 1);
        ASSERT_TRUE(delivered);
        // The delivered file has its path resolved, so the expected one is resolved too; the two
        // could differ if the temporary folder is reached through a link.
        EXPECT_EQ(delivered->nativePath(), QFileInfo(path).canonicalFilePath());
        if (format == ReadDataFormat::DATA_FORMAT_STRING)
            EXPECT_EQ(std::get<QString>(*content), text);
        else
            EXPECT_EQ(std::get<QByteArray>(*content), text.toUtf8());
    }
}

// An empty file must still complete, with an empty value of the right type. has_value() is the
// sign of completion here, since the content itself gives none. No error callback is passed, which
// the call has to accept.
TEST(FileUtilAsync, EmptyFileGivesEmptyContentOfTheKindAskedFor)
{
    const QString path = makeTempDir() + QStringLiteral("/empty");
    put(path, {});
    for (ReadDataFormat format : {ReadDataFormat::DATA_FORMAT_STRING, ReadDataFormat::DATA_FORMAT_BYTEARRAY}) {
        std::optional<FileContent> content;
        FileUtil::readFromFileAsync(
            fileAt(path), format, [&](const kit::FilePtr&, const FileContent& c) { content = c; }, {});
        ASSERT_TRUE(waitUntil([&] { return content.has_value(); }));
        if (format == ReadDataFormat::DATA_FORMAT_STRING)
            EXPECT_EQ(std::get<QString>(*content), QString());
        else
            EXPECT_EQ(std::get<QByteArray>(*content), QByteArray());
    }
}

// A missing file is reported by the exception alone. If the error callback ran as well, a caller
// handling both would treat one failure twice.
TEST(FileUtilAsync, MissingFileFailsInTheCallAndCallsNothing)
{
    bool called = false;
    const kit::FilePtr missing = fileAt(makeTempDir() + QStringLiteral("/missing.json"));
    EXPECT_THROW(FileUtil::readFromFileAsync(
                     missing, ReadDataFormat::DATA_FORMAT_STRING,
                     [&](const kit::FilePtr&, const FileContent&) { called = true; },
                     [&](const QString&) { called = true; }),
                 platform::IoError);
    // Turns the event loop for 50 ms, so that a callback queued before the exception would get its
    // chance to run and be seen.
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(called);
}

TEST(FileUtilAsync, WriteCompletesHalfASecondAfterTheFileIsInPlace)
{
    const QString path = makeTempDir() + QStringLiteral("/new/folder/out.txt");
    // Puts longer old content in place and makes the folders, so the check inside the callback can
    // tell the finished new text from the old one or a mix.
    put(path, "old content that is longer than the new");
    kit::FilePtr delivered;
    bool contentWasInPlace = false;
    bool timerRanMeanwhile = false;
    QElapsedTimer clock;
    clock.start();
    qint64 elapsed = 0;
    FileUtil::writeToFileAsync(
        fileAt(path), UNICODE_TEXT,
        [&](const kit::FilePtr& file) {
            elapsed = clock.elapsed();
            delivered = file;
            // Read inside the callback and not after the wait: what counts is the state of the
            // file at the moment the caller is told.
            contentWasInPlace = platform::readText(path) == UNICODE_TEXT;
        },
        [](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    // The wait before the callback is a timer: the main loop keeps running meanwhile.
    kit::setTimeout([&] { timerRanMeanwhile = !delivered; }, 100);
    // The limit of 3000 ms leaves ample room above the expected half second, so a slow machine
    // does not fail the test.
    ASSERT_TRUE(waitUntil([&] { return delivered != nullptr; }, 3000));
    // 450 and not 500 leaves some slack for timers that fire slightly early. The 100 ms timer
    // above must find nothing delivered yet, which also shows that the loop was not blocked.
    EXPECT_GE(elapsed, 450);
    EXPECT_TRUE(contentWasInPlace) << "the callback never comes before the file is complete";
    EXPECT_TRUE(timerRanMeanwhile) << "the window must not freeze during the wait";
    EXPECT_EQ(delivered->nativePath(), path);
}

TEST(FileUtilAsync, WriteWithoutCallbacksStillWrites)
{
    const QString path = makeTempDir() + QStringLiteral("/out.xml");
    // Both callbacks are empty, so finishing must not try to call them. The document also shows
    // that the XML form drops layout just as the synchronous one does.
    FileUtil::writeToFileAsync(fileAt(path), platform::Xml::parse(QStringLiteral("<a>\n <b/>\n</a>")), {}, {});
    // With no callback to wait for, the file's appearance is the signal. The next line reads it at
    // once, so it has to appear under its name already complete.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path); }));
    EXPECT_EQ(platform::readText(path), QStringLiteral("<a><b/></a>"));
}

// The target is an existing folder, which is refused during the call. As with a missing file to
// read, neither callback may follow the exception.
TEST(FileUtilAsync, WriteOntoAFolderFailsInTheCall)
{
    const QString folder = makeTempDir();
    bool called = false;
    EXPECT_ANY_THROW(FileUtil::writeToFileAsync(
        fileAt(folder), QStringLiteral("x"), [&](const kit::FilePtr&) { called = true; },
        [&](const QString&) { called = true; }));
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(called);
}

// The first call must remove a nested tree, not just an empty folder. The second finds nothing
// there, and unlike the failures of reading and writing above, this one arrives through the error
// callback and not as an exception.
TEST(FileUtilAsync, DeleteDirectory)
{
    const QString folder = makeTempDir() + QStringLiteral("/doomed");
    put(folder + QStringLiteral("/a/b/c.txt"), "x");
    put(folder + QStringLiteral("/d.txt"), "x");
    int completions = 0;
    FileUtil::deleteDirectoryAsync(fileAt(folder), [&] { ++completions; },
                                   [](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    ASSERT_TRUE(waitUntil([&] { return completions > 0; }));
    EXPECT_FALSE(QFileInfo::exists(folder));

    std::optional<QString> error;
    FileUtil::deleteDirectoryAsync(fileAt(folder), [&] { ++completions; }, [&](const QString& m) { error = m; });
    ASSERT_TRUE(waitUntil([&] { return error.has_value(); })) << "nothing to delete";
    waitUntil([] { return false; }, 50);
    // Still 1 from the first deletion: the failed second one must not report completion as well as
    // its error.
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(error->isEmpty());
}

// --- Moving a folder's contents ---

namespace {

// Counts completions and collects errors instead of keeping a flag, so a move that reports twice,
// or reports both success and failure, is visible.
struct MoveResult {
    int completions = 0;
    QStringList errors;
    bool finished() const { return completions + errors.size() > 0; }
};

// Runs one move and gathers what it reports. The callbacks write into the local result by
// reference, so they have to be done before it is returned. Pass wait = false for a move expected
// to report nothing; otherwise waitUntil would run to its time limit.
MoveResult move(const QString& source, const QString& destination, const QString& specificPath = {},
                bool wait = true)
{
    MoveResult result;
    FileUtil::moveFolderToDestinationFolderAsync(
        fileAt(source), fileAt(destination), [&] { ++result.completions; },
        [&](const QString& message) { result.errors << message; }, specificPath);
    if (wait)
        waitUntil([&] { return result.finished(); });
    waitUntil([] { return false; }, 50); // nothing more may follow
    return result;
}

} // namespace

// The source lies inside the destination, as with a restore folder within the storage folder. Its
// children move up one level, and the emptied source is then deleted.
TEST(FileUtilMove, MovesEntriesUpIntoTheDestinationAndDeletesTheSource)
{
    const QString storage = makeTempDir();
    const QString restored = storage + QStringLiteral("/restore");
    put(restored + QStringLiteral("/#data/saves.json"), "new saves");
    put(restored + QStringLiteral("/#assets/covers/a.jpg"), "cover");
    put(restored + QStringLiteral("/consent.json"), "{}");
    put(storage + QStringLiteral("/#data/saves.json"), "old saves");
    // This file has no counterpart in the restored folder. Were the two "#data" folders merged, it
    // would survive; it must go, because the whole folder is replaced.
    put(storage + QStringLiteral("/#data/alerts.json"), "old alerts");

    const MoveResult result = move(restored, storage);
    EXPECT_EQ(result.completions, 1);
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(platform::readFile(storage + QStringLiteral("/#data/saves.json")), QByteArray("new saves"));
    EXPECT_FALSE(QFileInfo::exists(storage + QStringLiteral("/#data/alerts.json")))
        << "a moved folder replaces the one of the same name";
    EXPECT_EQ(platform::readFile(storage + QStringLiteral("/#assets/covers/a.jpg")), QByteArray("cover"));
    EXPECT_TRUE(QFileInfo::exists(storage + QStringLiteral("/consent.json")));
    EXPECT_FALSE(QFileInfo::exists(restored));
}

// With a specific path, the children of that subfolder are moved and not the subfolder itself:
// "Tesmora/index.json" arrives as "index.json" directly in storage.
TEST(FileUtilMove, FromASpecificSubFolder)
{
    const QString storage = makeTempDir();
    const QString download = storage + QStringLiteral("/download");
    put(download + QStringLiteral("/Tesmora/index.json"), "manifest");
    put(download + QStringLiteral("/Tesmora/#data/saves.json"), "saves");
    put(download + QStringLiteral("/other.txt"), "left behind, deleted with the source");

    const MoveResult result = move(download, storage, QStringLiteral("Tesmora"));
    EXPECT_EQ(result.completions, 1);
    EXPECT_EQ(platform::readFile(storage + QStringLiteral("/index.json")), QByteArray("manifest"));
    EXPECT_EQ(platform::readFile(storage + QStringLiteral("/#data/saves.json")), QByteArray("saves"));
    EXPECT_FALSE(QFileInfo::exists(download)) << "the whole source goes, not only the start folder";
}

TEST(FileUtilMove, MissingSpecificPathMovesAndDeletesNothing)
{
    const QString storage = makeTempDir();
    const QString download = storage + QStringLiteral("/download");
    put(download + QStringLiteral("/a.txt"), "x");
    // "Tesmora" does not exist, but "../.." does: from "download" it leads to the folder above
    // storage. Being there is therefore not enough, the start folder must lie within the source,
    // and both cases give the same message.
    for (const QString& specific : {QStringLiteral("Tesmora"), QStringLiteral("../..")}) {
        const MoveResult result = move(download, storage, specific);
        EXPECT_EQ(result.completions, 0) << specific.toStdString();
        EXPECT_EQ(result.errors, QStringList{QStringLiteral("Move from specific path/directory does not exists")})
            << specific.toStdString();
        // The source is checked after the error because deleting it is the last step of a
        // successful move; a refused one must not get that far.
        EXPECT_TRUE(QFileInfo::exists(download + QStringLiteral("/a.txt")));
        EXPECT_FALSE(QFileInfo::exists(storage + QStringLiteral("/a.txt")));
    }
}

TEST(FileUtilMove, EmptySourceIsDeleted)
{
    const QString storage = makeTempDir();
    // With no entries to move there is still one completion to report and a source to delete.
    QDir().mkpath(storage + QStringLiteral("/empty"));
    const MoveResult result = move(storage + QStringLiteral("/empty"), storage);
    EXPECT_EQ(result.completions, 1);
    EXPECT_FALSE(QFileInfo::exists(storage + QStringLiteral("/empty")));
}

// A source that is a file, or a destination that does not exist, ends the call silently: no
// completion, no error and nothing changed on disk. A caller waiting for either callback would
// wait for ever, so it has to check the folders beforehand.
TEST(FileUtilMove, NotFoldersMeansNothingHappens)
{
    const QString storage = makeTempDir();
    put(storage + QStringLiteral("/file.txt"), "x");
    QDir().mkpath(storage + QStringLiteral("/folder"));
    // wait is false for both moves, so each gets only the 50 ms in which an unexpected callback
    // could still arrive.
    const MoveResult a = move(storage + QStringLiteral("/file.txt"), storage + QStringLiteral("/folder"), {}, false);
    const MoveResult b = move(storage + QStringLiteral("/folder"), storage + QStringLiteral("/missing"), {}, false);
    EXPECT_FALSE(a.finished());
    EXPECT_FALSE(b.finished());
    EXPECT_TRUE(QFileInfo::exists(storage + QStringLiteral("/file.txt")));
    EXPECT_TRUE(QFileInfo::exists(storage + QStringLiteral("/folder")));
}

TEST(FileUtilMove, RefusesADestinationInsideTheSource)
{
    const QString source = makeTempDir();
    put(source + QStringLiteral("/keep.txt"), "x");
    QDir().mkpath(source + QStringLiteral("/inner"));
    // Both the subfolder and the source itself are tried. Deleting the source at the end would
    // take the destination and the files just moved with it, so the move is refused before it
    // starts.
    for (const QString& destination : {source + QStringLiteral("/inner"), source}) {
        const MoveResult result = move(source, destination);
        EXPECT_EQ(result.completions, 0);
        ASSERT_EQ(result.errors.size(), 1);
        EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/keep.txt"))) << "nothing is deleted";
    }
}

TEST(FileUtilMove, AFailedMoveStopsAndKeepsTheSource)
{
    const QString storage = makeTempDir();
    const QString restored = storage + QStringLiteral("/restore");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        put(restored + QLatin1Char('/') + QLatin1String(name), name);
    // The call is made here and not through move(), because the test has to remove a file after
    // the call returns and before the event loop runs.
    MoveResult result;
    FileUtil::moveFolderToDestinationFolderAsync(
        fileAt(restored), fileAt(storage), [&] { ++result.completions; },
        [&](const QString& message) { result.errors << message; });
    // The entries move one at a time in name order; "b.txt" vanishes before its turn.
    QFile::remove(restored + QStringLiteral("/b.txt"));
    waitUntil([&] { return result.finished(); });
    waitUntil([] { return false; }, 50);
    // "a.txt" has moved, "b.txt" fails and "c.txt" is never tried. There is no rollback: entries
    // already moved stay at the destination, and the source is kept with what remains.
    EXPECT_EQ(result.completions, 0);
    EXPECT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(storage + QStringLiteral("/a.txt"))) << "the entry before the failure moved";
    EXPECT_TRUE(QFileInfo::exists(restored + QStringLiteral("/c.txt"))) << "later entries stay";
    EXPECT_FALSE(QFileInfo::exists(storage + QStringLiteral("/c.txt")));
}

// --- Paths ---

TEST(FileUtilPaths, NormalizePath)
{
    // The C++ literals double their backslashes: the third input is really \\share\x, and its two
    // leading backslashes become two slashes, not one.
    EXPECT_EQ(FileUtil::normalizePath(QStringLiteral("C:\\a\\b.txt")), QStringLiteral("C:/a/b.txt"));
    EXPECT_EQ(FileUtil::normalizePath(QStringLiteral("a/b")), QStringLiteral("a/b"));
    EXPECT_EQ(FileUtil::normalizePath(QStringLiteral("\\\\share\\x")), QStringLiteral("//share/x"));
    EXPECT_EQ(FileUtil::normalizePath(QString()), QString());
}

TEST(FileUtilPaths, IsRelativePath)
{
    // The table fixes a rule on the characters of the path, without a look at the disk.
    struct Case {
        const char* path;
        bool relative;
        const char* why;
    };
    // In these rows a path is not relative if it contains a forward slash, begins with a backslash
    // or has a drive followed by a backslash. So "images/cover.jpg" is not relative here although
    // an operating system would call it so, while "data\x.json" is.
    const Case cases[] = {
        {"images/cover.jpg", false, "a forward slash anywhere"},
        {"/home/me/x.json", false, "an absolute path"},
        {"C:\\data\\x.json", false, "a drive with its colon and backslash"},
        {"\\share", false, "a leading backslash"},
        {"cover.jpg", true, "a bare name"},
        {"data\\x.json", true, "a backslash inside"},
        {"C:data", true, "a drive without a backslash"},
        {"", true, "the empty path"},
        {"#assets", true, "a storage folder name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtil::isRelativePath(QString::fromLatin1(c.path)), c.relative) << c.why;
}

TEST(FileUtilPaths, IsBinary)
{
    // Control characters decide the answer, except U+0009 to U+000D, which ordinary text uses for
    // tabs and line ends.
    struct Case {
        QString text;
        bool binary;
        const char* why;
    };
    // The rows sit on the edges of the two counted ranges: U+0000 to U+0008, and U+000E to U+001F.
    // A comparison that is off by one fails at 0x08, 0x0E or 0x1F, or at the tab or the carriage
    // return.
    const Case cases[] = {
        {QStringLiteral("plain text"), false, "printable only"},
        {QStringLiteral("tab\tline\nfeed\vform\fcr\r"), false, "U+0009 to U+000D do not count"},
        {QString(QChar(0)) + QStringLiteral("abc"), true, "U+0000"},
        {QStringLiteral("esc\x1B[0m"), true, "U+001B"},
        {QStringLiteral("\x08"), true, "U+0008, the end of the first range"},
        {QStringLiteral("\x0E"), true, "U+000E, the start of the second range"},
        {QStringLiteral("\x1F"), true, "U+001F, the end of the second range"},
        {QStringLiteral("Grüße \u007F"), false, "DEL and non-ASCII do not count"},
        {QString(), false, "empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtil::isBinary(c.text), c.binary) << c.why;
}

TEST(FileUtilPaths, FilesFromPaths)
{
    const QString folder = makeTempDir();
    EXPECT_TRUE(FileUtil::isPathExists(folder));
    EXPECT_FALSE(FileUtil::isPathExists(folder + QStringLiteral("/none")));
    // "a.jpg" was never created: convertToFile judges the form of the path, not whether something
    // exists there.
    EXPECT_EQ(FileUtil::convertToFile(folder + QStringLiteral("/a.jpg"))->nativePath(), folder + QStringLiteral("/a.jpg"));

    // Written as try and catch because the message is checked too, which EXPECT_THROW cannot do.
    // The message must name the rejected path; FAIL covers the case where nothing is thrown.
    try {
        FileUtil::convertToFile(QStringLiteral("relative/a.jpg"));
        FAIL() << "a relative path is no file path";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unable to validate as file path: relative/a.jpg");
    }

    const kit::File base(folder);
    // A bare name is joined to the base folder with one separator.
    EXPECT_EQ(FileUtil::convertIfRelativeToAbsolute(QStringLiteral("cover.jpg"), &base)->nativePath(),
              folder + QStringLiteral("/cover.jpg"));
    EXPECT_EQ(FileUtil::convertIfRelativeToAbsolute(QStringLiteral("/etc/hosts"), &base)->nativePath(),
              QStringLiteral("/etc/hosts"))
        << "an absolute path ignores the base";
    // The base is a pointer that may be null. A relative name then has nothing to be joined to and
    // is refused, with the same exception type as above.
    EXPECT_THROW(FileUtil::convertIfRelativeToAbsolute(QStringLiteral("cover.jpg"), nullptr), std::invalid_argument)
        << "without a base, as convertToFile";
}

TEST(FileUtilPaths, FileNameWithoutExtension)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // Only what follows the last dot is cut, so "archive.tar.gz" keeps ".tar". A final dot with
    // nothing after it is no extension and stays. "jpg.jpg" would come out wrong if the
    // extension's text were searched for from the front.
    const Case cases[] = {
        {"cover.jpg", "cover"},
        {"archive.tar.gz", "archive.tar"},
        {"a.b.c", "a.b"},
        {"README", "README"},
        {"trailing.", "trailing."},
        {"jpg.jpg", "jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtil::getFileNameWithoutExtension(kit::File(QStringLiteral("/x/") + QLatin1String(c.name))),
                  QLatin1String(c.expected))
            << c.name;
}

TEST(FileUtilPaths, MimeType)
{
    // The type follows from the name: the file does not exist, and the extension counts in upper
    // case as well. A name without an extension gets the general type for unknown bytes.
    EXPECT_EQ(FileUtil::getMimeType(QStringLiteral("/x/Cover.JPG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(FileUtil::getMimeType(QStringLiteral("start")), QStringLiteral("application/octet-stream"));
}

// --- Dialogs ---

namespace {

// Answers every dialog with `answer` (nullopt: cancel) and remembers the requests.
struct FakeDialogs {
    std::optional<QString> answer;
    std::vector<kit::FileDialogRequest> requests;
    // The provider's function holds this pointer, so the object has to stay where it is while it
    // is installed; the tests keep it as a local variable. It replies within the request itself,
    // without opening a window.
    explicit FakeDialogs(std::optional<QString> a) : answer(std::move(a))
    {
        kit::FileDialogs::setProvider([this](const kit::FileDialogRequest& r, kit::FileDialogs::Answer reply) {
            requests.push_back(r);
            reply(answer);
        });
    }
    // Without this reset the provider would still point to a destroyed object when the next test,
    // or anything else, opens a dialog.
    ~FakeDialogs() { kit::FileDialogs::setProvider({}); }
};

} // namespace

// Assigning null stores a File with an empty path instead, so code that uses the shared file after
// an assignment needs no null check.
TEST(FileUtilDialogs, PathCheckingFileIsNeverNullOnceAssigned)
{
    const kit::FilePtr& stored = FileUtil::set_pathCheckingFile(nullptr);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->nativePath().isEmpty());
    EXPECT_EQ(FileUtil::pathCheckingFile(), stored);
    const kit::FilePtr mine = fileAt(QStringLiteral("/tmp"));
    EXPECT_EQ(FileUtil::set_pathCheckingFile(mine), mine);
}

// Follows one selection from the request to the callback. No start file is given, so the dialog
// runs on the shared path checking file, and the chosen file is that same object with its path
// changed.
TEST(FileUtilDialogs, OpenWithFiltersAndSelect)
{
    FakeDialogs dialogs(QStringLiteral("/music/cover.png"));
    kit::FilePtr chosen;
    bool cancelled = false;
    FileUtil::browseForOpen(
        QStringLiteral("Choose a cover"), [&](const kit::FilePtr& f) { chosen = f; }, [&] { cancelled = true; },
        nullptr, QStringList{QStringLiteral("*.png;*.jpg"), QStringLiteral("*.bmp")});
    ASSERT_TRUE(waitUntil([&] { return chosen != nullptr; }));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(chosen->nativePath(), QStringLiteral("/music/cover.png"));
    EXPECT_EQ(chosen, FileUtil::pathCheckingFile());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const kit::FileDialogRequest& request = dialogs.requests.front();
    EXPECT_EQ(request.kind, kit::FileDialogRequest::Kind::Open);
    EXPECT_EQ(request.title, QStringLiteral("Choose a cover"));
    // Each string of the list becomes one filter. "*.png;*.jpg" stays together as a single filter
    // with two patterns and is not split at the semicolon.
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, QStringLiteral("Open"));
    EXPECT_EQ(request.filters[0].extension, QStringLiteral("*.png;*.jpg"));
    EXPECT_EQ(request.filters[1].description, QStringLiteral("Open"));
    EXPECT_EQ(request.filters[1].extension, QStringLiteral("*.bmp"));
    // The listeners must be removed once the dialog is answered: the File is shared, and later
    // dialogs on it would otherwise call these callbacks again.
    EXPECT_FALSE(chosen->hasEventListener(kit::Event::SELECT)) << "the call's listeners are gone";
    EXPECT_FALSE(chosen->hasEventListener(kit::Event::CANCEL));
}

// Both dialogs use the same start file and both are cancelled. The first has no cancel callback,
// so its cancel must pass without calling an empty function.
TEST(FileUtilDialogs, OpenWithoutFiltersAndDirectoryCancel)
{
    FakeDialogs dialogs(std::nullopt);
    bool cancelled = false;
    bool selected = false;
    const kit::FilePtr start = fileAt(QStringLiteral("/music"));
    FileUtil::browseForOpen(QStringLiteral("t"), [&](const kit::FilePtr&) { selected = true; }, {}, start);
    FileUtil::browseForDirectory(
        QStringLiteral("Folder"), [&](const kit::FilePtr&) { selected = true; }, [&] { cancelled = true; }, start);
    ASSERT_TRUE(waitUntil([&] { return cancelled; }));
    EXPECT_FALSE(selected);
    // Two requests show that the open dialog was really asked for, although it has no callback
    // that could report its end.
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_TRUE(dialogs.requests[0].filters.empty());
    EXPECT_EQ(dialogs.requests[1].kind, kit::FileDialogRequest::Kind::Directory);
    EXPECT_EQ(dialogs.requests[1].startPath, QStringLiteral("/music"));
    // A cancel has to clean up as a selection does: both listeners go, the one that fired and the
    // one that did not.
    EXPECT_FALSE(start->hasEventListener(kit::Event::SELECT));
    EXPECT_FALSE(start->hasEventListener(kit::Event::CANCEL));
}

// Unlike the open and directory dialogs, saving passes the caller's listener the event itself, so
// the chosen file is found through the event's target.
TEST(FileUtilDialogs, SaveHandsOverTheEventAndForgetsItsListeners)
{
    FakeDialogs dialogs(QStringLiteral("/music/export.json"));
    int selects = 0;
    QString chosen;
    const kit::FilePtr start = fileAt(QStringLiteral("/music/start.json"));
    kit::Listener onSelect = [&](kit::Event& e) {
        ++selects;
        // target() has a more general type than File, hence the cast; if it were something else,
        // chosen would stay empty and the path check below would fail.
        if (auto* f = dynamic_cast<kit::File*>(e.target()))
            chosen = f->nativePath();
    };
    FileUtil::browseForSave(onSelect, {}, {}, start);
    ASSERT_TRUE(waitUntil([&] { return selects == 1; }));
    EXPECT_EQ(chosen, QStringLiteral("/music/export.json"));
    EXPECT_EQ(dialogs.requests.front().title, QString()) << "no title: an empty one";
    EXPECT_EQ(dialogs.requests.front().kind, kit::FileDialogRequest::Kind::Save);

    // A second save dialog on the same File does not wake the first call's listener.
    int secondSelects = 0;
    FileUtil::browseForSave([&](kit::Event&) { ++secondSelects; }, {}, QStringLiteral("Again"), start);
    ASSERT_TRUE(waitUntil([&] { return secondSelects == 1; }));
    // The second dialog selected on the same File, so a listener left over from the first call
    // would have raised this to 2.
    EXPECT_EQ(selects, 1);
}
