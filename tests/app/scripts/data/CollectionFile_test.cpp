// The collection file's protocol, driven directly: reading, keeping a file aside when
// it cannot be used, writing, and the streamed picture-path rewrite.
#include "SampleEntries.h"
#include "scripts/data/CollectionFile.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "support/TestSupport.h"

#include "platform/FileIO.h"
#include "platform/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tesmora;

namespace {

// The tests work in temporary folders: they place bytes or entries at saves.json, drive a
// CollectionFile over that path and compare both the returned result and what then lies on disk.
// Reading is not free of side effects, since a file that cannot be used is moved or copied aside
// during read(), so the folder is inspected only after that call. Bytes, not parsed values, are
// compared wherever a call must leave text alone, because a rebuilt element could mean the same
// and still be spelled differently.
QString pathIn(const QString& folder)
{
    return folder + QStringLiteral("/saves.json");
}

// Gives bare file names, not paths, so a caller puts the folder in front again. The text after the
// dash is left open by the pattern: for "unreadable" it matches saves.json.unreadable-* and
// nothing set aside for another reason.
QStringList asideFiles(const QString& folder, const QString& what)
{
    return QDir(folder).entryList({QStringLiteral("saves.json.") + what + QStringLiteral("-*")}, QDir::Files);
}

} // namespace

TEST(CollectionFile, ReadsWhatItWrote)
{
    const QString folder = testing_support::makeTempDir(QStringLiteral("file"));
    CollectionFile file(pathIn(folder));
    EXPECT_TRUE(file.read().entries.empty()) << "no file is an empty collection";

    const std::vector<std::shared_ptr<TesmoraItem>> written{sample::fullEntry(), sample::fullEntry()};
    ASSERT_EQ(file.write(written), QString());
    const CollectionFile::Loaded loaded = file.read();
    EXPECT_TRUE(loaded.error.isEmpty());
    EXPECT_TRUE(loaded.skipped.isEmpty());
    EXPECT_TRUE(loaded.keptAsideAs.isEmpty());
    ASSERT_EQ(loaded.entries.size(), 2u);
    EXPECT_EQ(loaded.entries[1]->title(), written[1]->title());
    // Entries built in memory may hold values that reading resets, such as the selection, so the
    // first write is no fair reference. The bytes kept here come from entries that were already
    // read once, and the next round must repeat them exactly.
    ASSERT_EQ(file.write(loaded.entries), QString());
    const QByteArray once = platform::readFile(pathIn(folder));
    ASSERT_EQ(file.write(file.read().entries), QString());
    EXPECT_EQ(platform::readFile(pathIn(folder)), once) << "read and written again, the same bytes";
}

TEST(CollectionFile, AFileThatCannotBeUsedIsKeptAside)
{
    // The flag readable settles three expectations at once. In the last row {"_id":"a"} is enough
    // for an entry, 7 is no object, and "b" is dated with a date that cannot be parsed: one entry
    // and two skipped elements, with no error for the file as a whole.
    const struct {
        QByteArray bytes;
        bool readable; // some entries come back
        const char* aside;
        const char* why;
    } cases[] = {
        {"[{\"_id\":\"a\"", false, "unreadable", "cut short: moved aside, nothing loaded"},
        {"{\"_id\":\"a\"}", false, "unreadable", "not a list of entries"},
        {"[{\"_id\":\"a\"},7,{\"_id\":\"b\",\"_addedOnType\":\"Dated\",\"_addedOnDate\":\"soon\"}]", true, "skipped",
         "two elements left out: a copy is kept before a save drops them"},
    };
    for (const auto& c : cases) {
        const QString folder = testing_support::makeTempDir(QStringLiteral("aside"));
        platform::writeFileAtomic(pathIn(folder), c.bytes);
        CollectionFile file(pathIn(folder));
        const CollectionFile::Loaded loaded = file.read();
        EXPECT_EQ(loaded.error.isEmpty(), c.readable) << c.why;
        EXPECT_EQ(loaded.entries.size(), c.readable ? 1u : 0u) << c.why;
        EXPECT_EQ(loaded.skipped.size(), c.readable ? 2 : 0) << c.why;
        EXPECT_TRUE(loaded.keepAsideFailure.isEmpty()) << c.why;
        const QStringList aside = asideFiles(folder, QString::fromLatin1(c.aside));
        // Fatal on purpose: first() below needs a non-empty list. Exactly one file also shows that
        // a single read does not set the same bytes aside twice.
        ASSERT_EQ(aside.size(), 1) << c.why;
        EXPECT_EQ(loaded.keptAsideAs, folder + QLatin1Char('/') + aside.first()) << c.why;
        EXPECT_EQ(platform::readFile(loaded.keptAsideAs), c.bytes) << c.why << ": kept as it was";
        // An unreadable file is moved, so its old path is free afterwards; a partly readable one
        // is only copied, so the original is still there.
        EXPECT_EQ(QFileInfo::exists(pathIn(folder)), c.readable) << c.why;
    }
}

TEST(CollectionFile, AFailedWriteIsReportedAndLeavesTheFile)
{
    const QString folder = testing_support::makeTempDir(QStringLiteral("fail"));
    // A plain file stands where the path needs a folder, so blocker/saves.json cannot be created
    // whatever rights the test runs with. Taking away write permission would not stop a privileged
    // user.
    platform::writeFileAtomic(folder + QStringLiteral("/blocker"), "not a folder");
    CollectionFile file(folder + QStringLiteral("/blocker/saves.json"));
    const QString error = file.write(std::vector{sample::fullEntry()});
    EXPECT_FALSE(error.isEmpty());
    // save() wraps the failure that write() gives as plain text: the kind must be Disk and the
    // sentence the same, so callers of either tell the user one thing.
    const platform::Done saved = file.save(std::vector{sample::fullEntry()});
    EXPECT_TRUE(saved.is(platform::FailureKind::Disk));
    EXPECT_EQ(saved.failure().sentence, error);
    EXPECT_EQ(platform::readFile(folder + QStringLiteral("/blocker")), QByteArray("not a folder"));
}

TEST(CollectionFile, PathRewriteChangesOnlyThePictures)
{
    const QString stored = QStringLiteral(
        R"([{"_id":"a","_coverImage":"C:\\Users\\x\\#assets\\cover\\a.jpg","_thumbImage":"/old/#assets/thumb/a.jpg",)"
        R"("_unknown":{"kept":[1,2.5,"\u00e9"]},"_notes":[{"value":"1","label":"L","x":true},3]},)"
        R"(null,{"_coverImage":"https://example.org/#assets/a.jpg","_thumbImage":""}])");
    const QString folder = testing_support::makeTempDir(QStringLiteral("paths"));
    platform::writeFileAtomic(pathIn(folder), stored.toUtf8());
    CollectionFile file(pathIn(folder));

    const CollectionFile::Rewritten result = file.rewritePaths(QStringLiteral("/new/base/"));
    EXPECT_TRUE(result.changed);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    // The expected text is the input with two values exchanged, so every other byte compared is
    // the input's own.
    QString expected = stored;
    expected.replace(QStringLiteral(R"("C:\\Users\\x\\#assets\\cover\\a.jpg")"),
                     QStringLiteral(R"("/new/base/#assets/cover/a.jpg")"));
    expected.replace(QStringLiteral(R"("/old/#assets/thumb/a.jpg")"), QStringLiteral(R"("/new/base/#assets/thumb/a.jpg")"));
    EXPECT_EQ(platform::readFile(pathIn(folder)).toStdString(), expected.toStdString())
        << "everything else is written as it was read, byte for byte";

    const QByteArray after = platform::readFile(pathIn(folder));
    // This base lacks the closing slash that the first call had. Both must give
    // /new/base/#assets/cover/a.jpg; a doubled or missing slash would make the second call see a
    // change.
    EXPECT_FALSE(file.rewritePaths(QStringLiteral("/new/base")).changed) << "already there: nothing to write";
    EXPECT_EQ(platform::readFile(pathIn(folder)), after);
}

// The rewrite takes what the reader takes: an element at the reader's bound has its paths
// moved, one past it (which the reader leaves out) is copied through byte for byte, never
// built into a tree; the elements around it are rewritten all the same.
TEST(CollectionFile, PathRewriteCopiesAnElementPastTheReadersBoundAsItWas)
{
    const QByteArray oldCover = R"("/old/#assets/covers/a.jpg")";
    const QByteArray newCover = R"("/base/#assets/covers/a.jpg")";
    // An entry of exactly `bytes` bytes whose cover lies in another folder; spaces and an
    // escape, which a writer would not keep, show whether it was copied as it was.
    const auto element = [&](const char* id, std::size_t bytes) {
        const QByteArray head = QByteArray("{ \"_id\": \"") + id + "\", \"_coverImage\": " + oldCover +
                                R"(, "_title": "caf\u00e9", "_personalNotes": ")";
        // The 2 is for the closing quote and brace, so the text has exactly the size asked for.
        // The size must be at least that of the head plus 2, or the unsigned subtraction wraps.
        return head + QByteArray(qsizetype(bytes - std::size_t(head.size()) - 2), 'x') + "\"}";
    };
    const std::size_t bound = CollectionReader::MAX_ENTRY_BYTES;
    const QByteArray small = R"({"_id":"small","_coverImage":)" + oldCover + "}";
    const struct {
        std::size_t bytes;
        bool moved;
        const char* why;
    } cases[] = {
        {bound, true, "at the bound: read, so rewritten"},
        {bound + 1, false, "past it: left out by the reader, so copied as it was"},
    };
    for (const auto& c : cases) {
        const QByteArray big = element("big", c.bytes);
        ASSERT_EQ(std::size_t(big.size()), c.bytes);
        const QByteArray stored = "[" + small + ",\n" + big + ",\n" + small + "]";
        // Checks the premise against the reader itself: with the big element at the bound all
        // three are read, one byte further only the two small ones. The rewrite expectations below
        // rest on this.
        ASSERT_EQ(CollectionReader::read(stored.toStdString()).entries.size(), c.moved ? 3u : 2u) << c.why;
        const QString folder = testing_support::makeTempDir(QStringLiteral("bound"));
        platform::writeFileAtomic(pathIn(folder), stored);
        CollectionFile file(pathIn(folder));

        const CollectionFile::Rewritten result = file.rewritePaths(QStringLiteral("/base"));
        EXPECT_TRUE(result.error.isEmpty()) << c.why << ": " << result.error.toStdString();
        // True in both cases, as the two small elements move either way. They stand on both sides
        // of the big one, so copying it must also leave the position right for what follows.
        EXPECT_TRUE(result.changed) << c.why;
        QByteArray expectedBig = big;
        if (c.moved)
            expectedBig.replace(oldCover, newCover);
        QByteArray expectedSmall = small;
        expectedSmall.replace(oldCover, newCover);
        EXPECT_TRUE(platform::readFile(pathIn(folder)) ==
                    "[" + expectedSmall + ",\n" + expectedBig + ",\n" + expectedSmall + "]")
            << c.why;
    }
}

TEST(CollectionFile, PathRewriteLeavesAFileItCannotReadAsItWas)
{
    // In the last two rows the fault shows only after an element whose path would have changed, so
    // nothing may replace the file until the list has been read to its end.
    const struct {
        QByteArray bytes;
        bool error;
        const char* why;
    } cases[] = {
        {"", false, "empty: nothing to rewrite"},
        {" \n\t", false, "blank: nothing to rewrite"},
        {R"({"_coverImage":"/x/#assets/a.jpg"})", true, "not a list"},
        {R"([{"_coverImage":"/x/#assets/a.jpg"},)", true, "cut short, after an element that would change"},
        {R"([{"_coverImage":"/x/#assets/a.jpg"}] x)", true, "text after the list"},
    };
    for (const auto& c : cases) {
        const QString folder = testing_support::makeTempDir(QStringLiteral("bad"));
        platform::writeFileAtomic(pathIn(folder), c.bytes);
        CollectionFile file(pathIn(folder));
        const CollectionFile::Rewritten result = file.rewritePaths(QStringLiteral("/base"));
        EXPECT_FALSE(result.changed) << c.why;
        EXPECT_EQ(!result.error.isEmpty(), c.error) << c.why;
        EXPECT_EQ(platform::readFile(pathIn(folder)), c.bytes) << c.why;
    }
}
