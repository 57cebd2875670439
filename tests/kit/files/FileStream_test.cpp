/*
 * Checks file streams in their blocking and their event-driven form. After open() calls work at
 * once and throw IoError on failure; after openAsync() the work goes on in the background and is
 * reported from the event loop, in the order record() logs it. Written content goes to its final
 * place only when the stream is closed or destroyed, so readers see the old file until then. One
 * stream object can be opened again after close().
 */
#include "kit/files/File.h"
#include "kit/files/FileStream.h"
#include "kit/files/OutputProgressEvent.h"
#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kit;
using testing_support::makeTempDir;
using testing_support::waitUntil;

namespace {

// Every event of a stream as text, in arrival order.
QStringList& record(FileStream& s, QStringList& log)
{
    // Written as loaded/total, so a test can check both numbers in one string.
    s.addEventListener(ProgressEvent::PROGRESS, [&log](Event& e) {
        auto* p = e.as<ProgressEvent>();
        log << QStringLiteral("progress %1/%2").arg(p->bytesLoaded()).arg(p->bytesTotal());
    });
    s.addEventListener(OutputProgressEvent::OUTPUT_PROGRESS, [&log](Event& e) {
        log << QStringLiteral("output %1").arg(e.as<OutputProgressEvent>()->bytesPending());
    });
    s.addEventListener(Event::COMPLETE, [&log](Event&) { log << "complete"; });
    s.addEventListener(FileStream::CLOSE, [&log](Event&) { log << "close"; });
    s.addEventListener(ErrorEvent::IO_ERROR, [&log](Event& e) { log << "ioError " + e.as<ErrorEvent>()->text(); });
    return log;
}

// Only names the path: neither the file nor the folders inside relative are created here, which
// lets the first test see open() make them.
File fileIn(const QString& relative)
{
    return File(makeTempDir("stream") + "/" + relative);
}

} // namespace

TEST(FileStream, WriteCreatesFoldersAndReplacesTheFileOnlyAtClose)
{
    const File file = fileIn("#data/deep/saves.json");
    {
        FileStream s;
        s.open(file, FileMode::Write);
        s.writeUTFBytes(QStringLiteral("Grüße ✓"));
        s.close();
    }
    // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
    // the "e" would be read as part of it.
    EXPECT_EQ(platform::readFile(file.nativePath()), QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93"));

    FileStream s;
    s.open(file, FileMode::Write);
    s.writeUTFBytes("new");
    // The first text is 11 bytes in UTF-8: two each for ü and ß, three for the check mark and four
    // for the rest.
    EXPECT_EQ(platform::readFile(file.nativePath()).size(), 11) << "the old content stays whole while writing";
    s.close();
    EXPECT_EQ(platform::readFile(file.nativePath()), "new");

    s.open(file, FileMode::Write); // opened and closed without a write: an empty file
    s.close();
    EXPECT_EQ(platform::readFile(file.nativePath()), "");
    // Hidden files are listed too, so a leftover under a dotted name would also raise the count
    // above 1.
    EXPECT_EQ(QDir(QFileInfo(file.nativePath()).path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file is left";
}

TEST(FileStream, ReadAppendAndUpdate)
{
    const File file = fileIn("a#b.txt");
    platform::writeFileAtomic(file.nativePath(), "héllo");
    FileStream s;
    s.open(file, FileMode::Read);
    // "héllo" is 6 bytes, as é takes two. Lengths count bytes and not characters, so reading 3
    // gives "hé" and leaves 3.
    EXPECT_EQ(s.bytesAvailable(), 6);
    EXPECT_EQ(s.readUTFBytes(3), QStringLiteral("hé"));
    // Asks for 4 with 3 left. The failed read must not move the position, since the next line
    // still gets all of "llo".
    EXPECT_THROW(s.readUTFBytes(4), platform::IoError) << "past the end";
    EXPECT_EQ(s.readBytes(), QByteArray("llo"));
    EXPECT_EQ(s.readUTFBytes(0), "");
    EXPECT_THROW(s.writeUTFBytes("x"), platform::IoError) << "a read stream does not write";
    s.close();

    s.open(file, FileMode::Append);
    // Starts at offset 2 and takes 4 bytes, so only "tail" is appended.
    s.writeBytes("--tail--", 2, 4);
    s.close();
    s.open(file, FileMode::Update);
    EXPECT_EQ(s.readBytes(), QByteArray("h\xC3\xA9llotail")) << "update keeps the content";
    // Reading left the position at the end. From 0, the single byte written replaces "h" and
    // everything after it stays.
    s.set_position(0);
    s.writeBytes("H");
    s.close();
    EXPECT_EQ(platform::readFile(file.nativePath()), QByteArray("H\xC3\xA9llotail"));

    EXPECT_THROW(s.open(fileIn("missing.txt"), FileMode::Read), platform::IoError);
    EXPECT_THROW(s.open(File(makeTempDir()), FileMode::Write), platform::IoError) << "a folder";
    // The two failed opens before this leave the stream closed, so reading has nothing to work on.
    EXPECT_THROW(s.readBytes(), platform::IoError) << "not open";
}

TEST(FileStream, AsynchronousReadSendsProgressThenComplete)
{
    const File file = fileIn("big.bin");
    // A letter every 997 bytes, changing from one mark to the next (a, j, s, b), makes lost or
    // swapped pieces show in the final comparison, which a plain run of x would hide.
    QByteArray content(200 * 1024, 'x');
    for (int i = 0; i < content.size(); i += 997)
        content[i] = char('a' + i % 26);
    platform::writeFileAtomic(file.nativePath(), content);

    FileStream s;
    QStringList log;
    record(s, log);
    s.openAsync(file, FileMode::Read);
    EXPECT_TRUE(log.isEmpty()) << "events come later, from the event loop";
    ASSERT_TRUE(waitUntil([&] { return log.contains("complete"); }));
    EXPECT_EQ(log.last(), "complete");
    // At least three progress events and the complete.
    EXPECT_GE(log.size(), 4) << "several pieces";
    // QString::arg fills both %1 marks with the same number, so this expects "progress
    // 204800/204800": the last report has reached the total.
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("progress %1/%1").arg(content.size()));
    EXPECT_EQ(s.readBytes(s.bytesAvailable()), content);
    s.close();
    // The close event is awaited before the log is cleared, or it could turn up among the events
    // of the empty file.
    ASSERT_TRUE(waitUntil([&] { return log.last() == "close"; }));

    const File empty = fileIn("empty.txt");
    platform::writeFileAtomic(empty.nativePath(), "");
    log.clear();
    s.openAsync(empty, FileMode::Read);
    ASSERT_TRUE(waitUntil([&] { return !log.isEmpty(); }));
    EXPECT_EQ(log, QStringList{"complete"}) << "an empty file has no progress";

    // A file that cannot be opened throws from the call itself and does not wait to send ioError.
    EXPECT_THROW(s.openAsync(fileIn("missing"), FileMode::Read), platform::IoError) << "opened at once";
}

TEST(FileStream, AsynchronousWriteReportsEachPieceThenClose)
{
    const File file = fileIn("#assets/out.txt");
    FileStream s;
    QStringList log;
    record(s, log);
    s.openAsync(file, FileMode::Write);
    // Both pieces are queued before the event loop runs. Once the 4 bytes of "one " are written,
    // the 3 of "two" are pending, hence "output 3" and then "output 0".
    s.writeUTFBytes("one ");
    s.writeUTFBytes("two");
    ASSERT_TRUE(waitUntil([&] { return log.contains("output 0"); }));
    EXPECT_EQ(log, QStringList({"output 3", "output 0"}));
    s.close();
    ASSERT_TRUE(waitUntil([&] { return log.contains("close"); }));
    EXPECT_EQ(platform::readFile(file.nativePath()), "one two");
}

TEST(FileStream, ClosingOrDestroyingStopsFurtherEvents)
{
    const File file = fileIn("big.bin");
    platform::writeFileAtomic(file.nativePath(), QByteArray(1024 * 1024, 'z'));
    FileStream s;
    QStringList log;
    record(s, log);
    s.openAsync(file, FileMode::Read);
    // Closed before the event loop has run, so the whole read is still outstanding.
    s.close();
    ASSERT_TRUE(waitUntil([&] { return log.contains("close"); }));
    // The condition never holds, so this runs to its limit and gives a late progress or complete
    // time to show up.
    testing_support::waitUntil([] { return false; }, 50);
    EXPECT_EQ(log, QStringList{"close"}) << "no progress or complete of the closed read";

    auto* doomed = new FileStream;
    doomed->addEventListener(Event::COMPLETE, [](Event&) { FAIL() << "a destroyed stream reports nothing"; });
    doomed->openAsync(file, FileMode::Read);
    // Deleted with its read under way; the waits further down keep the loop running, so a late
    // complete would reach the failing listener.
    delete doomed;
    const File written = fileIn("left-open.txt");
    {
        FileStream open;
        open.openAsync(written, FileMode::Write);
        open.writeUTFBytes("kept");
    } // destroyed open: the queued write still lands and the file takes its place
    // Polled, because the destructor does not promise that the file is in place when it returns.
    EXPECT_TRUE(waitUntil([&] { return written.exists() && platform::readFile(written.nativePath()) == "kept"; }));
}
