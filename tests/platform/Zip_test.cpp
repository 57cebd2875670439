/*
 * Exercises platform::Zip on archives from three sources: the zip command run on a generated tree,
 * fixture files, and bytes put together by craftZip with headers that may disagree with their
 * data. Each archive is opened from memory or through openFile, then read by entry index or
 * extracted into a temporary folder whose content is compared with what went in. The refusals
 * under test take two forms: extractTo lists an unsafe name or a link in `rejected` and carries
 * on, while damage, encryption and exceeded limits throw ZipError. The tests share no state, but
 * those that call zipCommand need the zip program in PATH.
 */
#include "platform/FileIO.h"
#include "platform/Zip.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace platform;
using testing_support::makeTempDir;
using testing_support::testData;
using testing_support::treeBelow;

namespace {

QByteArray fixture(const char* name)
{
    return readFile(testData(QStringLiteral("zip/") + QLatin1String(name)));
}

// The zip command, run in `folder` with fixed arguments and no shell.
QByteArray zipCommand(const QString& folder, const QStringList& options)
{
    // The archive lies in a temporary folder of its own; inside `folder` it would become part of
    // the tree being packed.
    const QString archive = makeTempDir(QStringLiteral("zip")) + QStringLiteral("/out.zip");
    QProcess p;
    p.setWorkingDirectory(folder);
    // Packing "." from the working directory makes the entry names relative to `folder`, such as
    // docs/readme.txt.
    p.start(QStringLiteral("zip"), options + QStringList{QStringLiteral("-r"), QStringLiteral("-q"), archive,
                                                         QStringLiteral(".")});
    // waitForFinished also returns false when the program never started or runs past 20 seconds,
    // so each of these ends in an exception and not in an empty archive.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("zip failed: " + p.readAllStandardError().toStdString());
    return readFile(archive);
}

QByteArray randomBytes(int n)
{
    // Leaving the bytes uninitialized is fine because the loop overwrites every one of them before
    // the array is returned.
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// A small tree of the kinds an installer archive holds: binary, compressible text, an empty
// file, nested and non-ASCII names.
QMap<QString, QByteArray> makeTree(const QString& folder)
{
    const QMap<QString, QByteArray> files = {
        {QStringLiteral("Tesmora.exe"), randomBytes(100'000)},
        {QStringLiteral("docs/readme.txt"), QByteArray("Read me.\n").repeated(20'000)},
        {QStringLiteral("docs/empty.txt"), QByteArray()},
        {QString::fromUtf8("données/été.txt"), QByteArray("chaud")},
    };
    // Nothing here creates docs/ or données/, so this relies on writeFileAtomic making missing
    // parent folders.
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFileAtomic(folder + QLatin1Char('/') + it.key(), it.value());
    return files;
}

// Every file below folder (relative path -> bytes); links are listed with their target.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> found;
    // Hidden brings in dot files, so a leftover temporary file of that kind shows up in a
    // comparison. Folders themselves are not listed, and without FollowSymlinks a linked folder is
    // not entered.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        found.insert(QDir(folder).relativeFilePath(path),
                     info.isSymLink() ? "link to " + info.symLinkTarget().toUtf8() : readFile(path));
    }
    return found;
}

} // namespace

TEST(Zip, ReadsWhatTheZipCommandWrote)
{
    const QString tree = makeTempDir(QStringLiteral("tree"));
    const QMap<QString, QByteArray> files = makeTree(tree);
    // With no option zip deflates what gains from it; -0 stores every entry as it is, so both ways
    // of reading are covered.
    for (const QStringList& options : {QStringList{}, QStringList{QStringLiteral("-0")}}) {
        SCOPED_TRACE(options.isEmpty() ? "deflated" : "stored");
        const Zip zip(zipCommand(tree, options));
        QMap<QString, QByteArray> read;
        QStringList folders;
        // The position in entries() is the index that read() takes, so the loop has to count and
        // cannot simply iterate.
        for (qsizetype i = 0; i < zip.entries().size(); ++i) {
            const ZipEntry& e = zip.entries()[i];
            EXPECT_FALSE(e.isSymlink || e.isEncrypted) << e.name.toStdString();
            if (e.isFolder)
                folders << e.name;
            else
                read.insert(e.name, zip.read(i));
        }
        EXPECT_EQ(read, files);
        // The order in which zip lists folders depends on the file system, so it is sorted away
        // before the comparison.
        folders.sort();
        EXPECT_EQ(folders, QStringList({"docs/", QString::fromUtf8("données/")}));
        if (options.isEmpty()) {
            const auto readme = std::find_if(zip.entries().begin(), zip.entries().end(), [](const ZipEntry& e) {
                return e.name == QLatin1String("docs/readme.txt");
            });
            // The text is 9 bytes repeated 20,000 times, 180,000 in all, so it must have shrunk
            // below 18,000. Without this check the first pass could run on stored data unnoticed.
            EXPECT_LT(readme->compressedSize, readme->size / 10) << "the text really was deflated";
        }
    }
}

TEST(Zip, ExtractsATreeAndRefusesLinks)
{
    const QString tree = makeTempDir(QStringLiteral("tree"));
    const QMap<QString, QByteArray> files = makeTree(tree);
    const QString outside = makeTempDir(QStringLiteral("outside"));
    // The link sits inside docs/, among entries that must still be extracted, and its target stays
    // empty unless something is written through it.
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/docs/escape")));
    // -y stores the link as a link, as an archive made on another machine may.
    const Zip zip(zipCommand(tree, {QStringLiteral("-y")}));

    // Neither new/ nor new/folder exists yet, so extractTo has to create the whole path.
    const QString target = makeTempDir(QStringLiteral("target")) + QStringLiteral("/new/folder");
    const ZipExtraction done = zip.extractTo(target);
    EXPECT_EQ(done.rejected, QStringList({"docs/escape"}));
    EXPECT_EQ(filesBelow(target), files);
    // The archive also has entries for its folders, yet only the four files count as written.
    EXPECT_EQ(done.written.size(), files.size());
    EXPECT_TRUE(QDir(outside).isEmpty());

    // Extracting again replaces what is there; a filter leaves entries out.
    writeFileAtomic(target + QStringLiteral("/Tesmora.exe"), "old");
    const ZipExtraction some =
        zip.extractTo(target, [](const ZipEntry& e) { return !e.name.startsWith(QLatin1String("docs/")); });
    EXPECT_EQ(readFile(target + QStringLiteral("/Tesmora.exe")), files[QStringLiteral("Tesmora.exe")]);
    // The link lies below docs/, so the filter drops it before it can be refused: an entry left
    // out by choice is not reported as rejected.
    EXPECT_TRUE(some.rejected.isEmpty());
    EXPECT_FALSE(some.written.contains(QStringLiteral("docs/readme.txt")));
}

TEST(Zip, HostileNamesStayInsideTheFolder)
{
    const Zip zip(fixture("hostile.zip"));
    const QString base = makeTempDir(QStringLiteral("hostile"));
    // The target lies one level below base, so a name that climbs out by one step, like
    // ../evil.txt or sub/../../evil2.txt, would land in base, where the count further down finds
    // it.
    const QString target = base + QStringLiteral("/inside");
    const ZipExtraction done = zip.extractTo(target);

    // The lists are compared in order, so rejected names must come in the order of the archive.
    // Names are reported as the archive spells them, backslashes included.
    EXPECT_EQ(done.rejected, QStringList({"../evil.txt", "/abs.txt", "sub/../../evil2.txt", "..\\evil3.txt",
                                          "C:/win.txt", "link"}));
    EXPECT_EQ(filesBelow(target), (QMap<QString, QByteArray>{{"good.txt", "fine"},
                                                             {"sub/ok.txt", "ok"},
                                                             {"link/pwned.txt", "through the link"}}))
        << "the link was refused, so link/ is an ordinary folder";
    EXPECT_EQ(filesBelow(base).size(), 3) << "nothing beside the target folder";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs.txt")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/pwned.txt")));
}

// Here the link is on disk before extraction starts, unlike in the test above, where link/ could
// become an ordinary folder. Checking the entry's name alone cannot catch this; the existing path
// has to be looked at too, and link/pwned.txt is then refused.
TEST(Zip, ALinkAlreadyInTheFolderIsNotFollowed)
{
    const Zip zip(fixture("hostile.zip"));
    const QString target = makeTempDir(QStringLiteral("prelinked"));
    const QString outside = makeTempDir(QStringLiteral("outside"));
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/link")));
    const ZipExtraction done = zip.extractTo(target);
    EXPECT_TRUE(done.rejected.contains(QStringLiteral("link/pwned.txt")));
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST(Zip, SafeRelativePaths)
{
    // An empty optional means the name is refused. Accepted names come back with forward slashes
    // and without empty or "." parts, so ./a//b/./c becomes a/b/c; a name with nothing left after
    // that is refused as well.
    const struct {
        const char* name;
        std::optional<QString> path;
    } cases[] = {
        {"a.txt", QStringLiteral("a.txt")},
        {"dir/sub/a.txt", QStringLiteral("dir/sub/a.txt")},
        {"dir/", QStringLiteral("dir")},
        {"./a//b/./c", QStringLiteral("a/b/c")},
        {"a\\b.txt", QStringLiteral("a/b.txt")}, // made on Windows
        {"..a/b..", QStringLiteral("..a/b..")},  // dots inside a name are just a name
        {"", std::nullopt},
        {"./", std::nullopt},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"a/../b", std::nullopt}, // harmless, yet no honest archive needs it
        {"/etc/passwd", std::nullopt},
        {"\\\\server\\share\\x", std::nullopt},
        {"C:\\x", std::nullopt},
        {"c:x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zip::safeRelativePath(QString::fromUtf8(c.name)), c.path) << c.name;
    // A name with a zero character cannot stand in the table, whose C strings would end at it.
    EXPECT_EQ(Zip::safeRelativePath(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), std::nullopt);
}

TEST(Zip, DamagedEntriesNeverGiveWrongBytes)
{
    const struct {
        const char* file;
        const char* fault;
    } cases[] = {
        {"short.zip", "checksum"}, // declared shorter than the data: cut, then the checksum fails
        {"long.zip", "instead of"},
        {"badcrc.zip", "checksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Zip zip(fixture(c.file));
        // Opening succeeds although the entry is damaged; the fault only comes to light when the
        // data is read.
        ASSERT_EQ(zip.entries().size(), 1);
        try {
            // Reaching the line after this one means that read() returned bytes it should have
            // refused.
            zip.read(0);
            ADD_FAILURE() << "read";
        } catch (const ZipError& e) {
            // The message must name both the entry and the kind of fault, so that a different
            // error cannot pass for the expected one.
            EXPECT_TRUE(e.message().contains(QLatin1String("data.txt"))) << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.fault))) << e.what();
        }
        // Damage makes extraction as a whole fail; it is not listed in `rejected` as an unsafe
        // name would be.
        EXPECT_THROW(zip.extractTo(makeTempDir()), ZipError);
    }
}

TEST(Zip, SizeLimitsStopBombs)
{
    // The entry holds 10 MiB against a limit of 1 MiB. The constructor accepts the archive all the
    // same, and the limit takes effect on reading and extracting.
    const Zip bomb(fixture("bomb.zip"), {.maxEntrySize = 1 << 20});
    ASSERT_EQ(bomb.entries().size(), 1);
    EXPECT_EQ(bomb.entries()[0].size, 10 << 20);
    EXPECT_THROW(bomb.read(0), ZipError);
    const QString target = makeTempDir();
    EXPECT_THROW(bomb.extractTo(target), ZipError);
    EXPECT_TRUE(QDir(target).isEmpty());
    EXPECT_EQ(Zip(fixture("bomb.zip")).read(0), QByteArray(10 << 20, '\0')) << "within the default limits";

    // Many entries each under the limit still stop at the total.
    const QString tree = makeTempDir(QStringLiteral("many"));
    for (int i = 0; i < 5; ++i)
        writeFileAtomic(tree + QStringLiteral("/f%1").arg(i), QByteArray(1000, 'x'));
    // Each file is exactly 1000 bytes, which the entry limit still admits, but the five add up to
    // 5000 against a total of 3500.
    const Zip many(zipCommand(tree, {}), {.maxEntrySize = 1000, .maxTotalSize = 3500});
    // The total concerns extraction only: the last entry can still be read on its own.
    EXPECT_EQ(many.read(4).size(), 1000);
    EXPECT_THROW(many.extractTo(makeTempDir()), ZipError);
}

TEST(Zip, EncryptedEntriesAreRefused)
{
    const QString tree = makeTempDir(QStringLiteral("secret"));
    writeFileAtomic(tree + QStringLiteral("/s.txt"), "secret");
    // -P encrypts with the given password. The archive still opens and lists its entry, flagged,
    // and only reading the content is refused.
    const Zip zip(zipCommand(tree, {QStringLiteral("-P"), QStringLiteral("pass")}));
    ASSERT_EQ(zip.entries().size(), 1);
    EXPECT_TRUE(zip.entries()[0].isEncrypted);
    EXPECT_THROW(zip.read(0), ZipError);
}

TEST(Zip, WhatIsNotAZipArchive)
{
    const QByteArray good = fixture("hostile.zip");
    // A zip archive ends with a closing record of at least 22 bytes, through which the rest is
    // found. Both cuts reach into it, so these pieces must fail although they begin like an
    // archive.
    const QByteArray notArchives[] = {QByteArray(), "PK", randomBytes(5000), good.left(good.size() / 2),
                                      good.left(good.size() - 30)};
    for (const QByteArray& bytes : notArchives)
        EXPECT_THROW(Zip{bytes}, ZipError) << bytes.size() << " bytes";
    const Zip zip(good);
    // Indexes just outside the range at either end must throw rather than reach past the entry
    // list.
    EXPECT_THROW(zip.read(-1), ZipError);
    EXPECT_THROW(zip.read(zip.entries().size()), ZipError);
}

namespace {

// The bytes as an archive file, opened from disk.
Zip zipFile(const QByteArray& bytes, ZipLimits limits = {})
{
    // The archive gets a temporary folder of its own, so checks that list a target folder do not
    // count it.
    const QString path = makeTempDir(QStringLiteral("file")) + QStringLiteral("/archive.zip");
    writeFileAtomic(path, bytes);
    return Zip::openFile(path, limits);
}

} // namespace

TEST(Zip, AnArchiveFileReadsAndExtractsAsTheSameBytesInMemory)
{
    const QString tree = makeTempDir(QStringLiteral("tree"));
    const QMap<QString, QByteArray> files = makeTree(tree);
    const Zip zip = zipFile(zipCommand(tree, {}));
    // Both ways of writing must leave the same tree; the empty filter passed below lets every
    // entry through.
    for (ZipWrite write : {ZipWrite::Durable, ZipWrite::Fresh}) {
        const QString target = makeTempDir(QStringLiteral("target"));
        const ZipExtraction done = zip.extractTo(target, {}, write);
        EXPECT_EQ(filesBelow(target), files) << "no temporary file is left beside them either";
        EXPECT_EQ(done.written.size(), files.size());
    }

    const QString hostile = makeTempDir(QStringLiteral("hostile")) + QStringLiteral("/inside");
    // The same six names are refused as from memory, and the same three files are written.
    // Counting from the parent folder also covers anything that escaped by one level.
    EXPECT_EQ(zipFile(fixture("hostile.zip")).extractTo(hostile, {}, ZipWrite::Fresh).rejected.size(), 6);
    EXPECT_EQ(filesBelow(QFileInfo(hostile).absolutePath()).size(), 3);
}

TEST(Zip, EntriesInflateInPiecesThatMakeTheWhole)
{
    const QString tree = makeTempDir(QStringLiteral("tree"));
    const QMap<QString, QByteArray> files = makeTree(tree);
    const Zip zip = zipFile(zipCommand(tree, {}));
    for (qsizetype i = 0; i < zip.entries().size(); ++i) {
        const ZipEntry& entry = zip.entries()[i];
        if (entry.isFolder)
            continue;
        QByteArray joined;
        // No piece may exceed 64 KiB, or 65,536 bytes, so the 100,000 bytes of Tesmora.exe have to
        // arrive in at least two. For the empty file `joined` stays empty and `largest` may stay
        // 0.
        qsizetype largest = 0;
        zip.readTo(i, [&](const char* data, qsizetype size) {
            joined.append(data, size);
            largest = std::max(largest, size);
        });
        EXPECT_EQ(joined, files.value(entry.name)) << entry.name.toStdString();
        EXPECT_LE(largest, 64 * 1024);
    }
}

TEST(Zip, FailuresFromAFileLeaveNoPartialFile)
{
    for (const char* name : {"short.zip", "badcrc.zip"}) {
        SCOPED_TRACE(name);
        const QString target = makeTempDir();
        EXPECT_THROW(zipFile(fixture(name)).extractTo(target, {}, ZipWrite::Fresh), ZipError);
        // Hidden files are listed too, because a temporary file may bear a name that starts with a
        // dot.
        EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << "neither data.txt nor its temporary file";
    }
    const QString target = makeTempDir();
    EXPECT_THROW(zipFile(fixture("bomb.zip"), {.maxEntrySize = 1 << 20}).extractTo(target), ZipError);
    EXPECT_TRUE(QDir(target).isEmpty());

    // The kind of exception tells the causes apart: ZipError for content that is no usable
    // archive, IoError for a path that cannot be opened or created.
    EXPECT_THROW(zipFile(randomBytes(5000)), ZipError);
    EXPECT_THROW(Zip::openFile(makeTempDir() + QStringLiteral("/missing.zip")), IoError);
    EXPECT_THROW(Zip::openFile(makeTempDir()), IoError) << "a folder is no archive file";

    // A plain file stands where a parent folder would be needed, so creating /sub below it has to
    // fail.
    const QString aFile = makeTempDir() + QStringLiteral("/plain");
    writeFileAtomic(aFile, "x");
    EXPECT_THROW(zipFile(fixture("hostile.zip")).extractTo(aFile + QStringLiteral("/sub")), IoError)
        << "a folder that cannot be made";
}

namespace {

// One entry of a hand-made archive: stored, with the sizes and checksum it declares under
// the test's control.
struct CraftedEntry {
    QByteArray name;
    QByteArray data;
    qint64 declaredSize = -1; // the inflated size the headers claim; -1: the data's own
    // Spoils the checksum in both headers alike, so they agree with each other but not with the
    // data.
    bool wrongChecksum = false;
};

// The CRC-32 that zip uses, computed bit by bit without a table. Empty data gives 0, since the
// start value is inverted straight back.
quint32 crc32Of(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be
        // sign-extended and disturb the upper 24 bits.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the lowest `bytes` bytes of value, least significant first, whatever the machine's own
// byte order: 0x04034b50 in 4 bytes becomes 50 4B 03 04. Higher bytes are dropped silently, so the
// value has to fit its field.
void putLe(QByteArray& out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A zip archive of stored entries, written byte by byte, so that its headers can say what
// its data does not: a size no test should ever write out, a checksum that fails.
QByteArray craftZip(const std::vector<CraftedEntry>& entries)
{
    QByteArray out;
    // Grows alongside `out` and is appended after the last entry, because a zip directory follows
    // the data it describes.
    QByteArray directory;
    for (const CraftedEntry& e : entries) {
        // Flipping a single bit is enough to guarantee a mismatch with the real data.
        const quint32 crc = crc32Of(e.data) ^ (e.wrongChecksum ? 1u : 0u);
        const quint64 declared = e.declaredSize < 0 ? quint64(e.data.size()) : quint64(e.declaredSize);
        // Taken before the local header is appended, since the directory must point at that
        // header. In an archive that starts with a.txt holding "alpha", the second entry begins at
        // 30 + 5 + 5 = 40.
        const quint64 offset = quint64(out.size());
        // The run of 26 bytes that the local header and the directory record have in common.
        // Writing it from one place keeps the two in agreement, even where they misstate the size.
        const auto common = [&](QByteArray& header) {
            putLe(header, 20, 2); // version needed
            putLe(header, 0, 2);  // flags
            putLe(header, 0, 2);  // stored
            putLe(header, 0, 4);  // time and date
            putLe(header, crc, 4);
            // The stored size stays true even when the declared one is not, so the data's extent
            // in the archive remains correct.
            putLe(header, quint64(e.data.size()), 4);
            putLe(header, declared, 4);
            putLe(header, quint64(e.name.size()), 2);
            putLe(header, 0, 2); // extra field
        };
        putLe(out, 0x04034b50, 4);
        common(out);
        out.append(e.name).append(e.data);

        putLe(directory, 0x02014b50, 4);
        putLe(directory, (3 << 8) | 20, 2); // made on Unix
        common(directory);
        putLe(directory, 0, 2); // comment
        putLe(directory, 0, 2); // disk
        putLe(directory, 0, 2); // internal attributes
        // The Unix file mode goes in the upper 16 bits. Octal 0100644 marks a regular file, so the
        // entry is not taken for a link or a folder.
        putLe(directory, quint64(0100644) << 16, 4);
        putLe(directory, offset, 4);
        directory.append(e.name);
    }
    // Has to be read before the directory is appended; afterwards it would give the directory's
    // end.
    const quint64 directoryOffset = quint64(out.size());
    out.append(directory);
    putLe(out, 0x06054b50, 4);
    putLe(out, 0, 4);
    // The count appears twice, once for this disk and once for the whole archive; they are equal
    // because there is only one disk.
    putLe(out, entries.size(), 2);
    putLe(out, entries.size(), 2);
    putLe(out, quint64(directory.size()), 4);
    putLe(out, directoryOffset, 4);
    putLe(out, 0, 2);
    return out;
}

} // namespace

// Shows that the output of craftZip is a valid archive when nothing is falsified, so that the
// failures expected below come from the declared sizes or checksums and not from a malformed
// header.
TEST(Zip, CraftedArchivesReadAsTheyDeclare)
{
    const Zip zip(craftZip({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
    ASSERT_EQ(zip.entries().size(), 2);
    EXPECT_EQ(zip.entries()[1].name, QStringLiteral("sub/b.txt"));
    EXPECT_EQ(zip.read(0), QByteArray("alpha"));
    EXPECT_EQ(zip.read(1), QByteArray("beta"));
}

TEST(Zip, AnArchiveBeyondItsLimitsIsRefusedBeforeAnythingIsWritten)
{
    const qint64 mib = qint64(1) << 20;
    const QByteArray kib(1000, 'k');
    struct Row {
        const char* why;
        std::vector<CraftedEntry> entries;
        ZipLimits limits;
    };
    // In the first row two entries make 2000 bytes and would fit; only the third passes 2500, so a
    // check made while writing would come too late. The last row claims 1500 MiB against 1024
    // while holding one real byte per claim: the sum has to be taken from the headers before any
    // data is inflated.
    const Row rows[] = {
        {"honest entries over the total", {{"a.txt", kib}, {"b.txt", kib}, {"c.txt", kib}}, {.maxTotalSize = 2500}},
        {"one entry that claims more than an entry may hold", {{"a.txt", kib}, {"huge.bin", "tiny", 600 * mib}}, {}},
        {"entries whose claims add up to more than the total",
         {{"a.txt", kib}, {"b.bin", "x", 500 * mib}, {"c.bin", "y", 500 * mib}, {"d.bin", "z", 500 * mib}},
         {.maxTotalSize = qint64(1) << 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QString target = makeTempDir(QStringLiteral("limits"));
        try {
            zipFile(craftZip(row.entries), row.limits).extractTo(target, {}, ZipWrite::Fresh);
            ADD_FAILURE() << "extracted";
        } catch (const ZipError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("limit"))) << e.what();
        }
        // treeBelow lists folders as well as files, so even an empty folder left behind would fail
        // this.
        EXPECT_EQ(treeBelow(target), QStringList()) << "nothing written, not even the first entry";
    }
}

TEST(Zip, AFailedExtractionRemovesWhatItWroteAndKeepsWhatWasThere)
{
    const QString target = makeTempDir(QStringLiteral("undo"));
    writeFileAtomic(target + QStringLiteral("/keep.txt"), "the user's");
    writeFileAtomic(target + QStringLiteral("/old/kept.txt"), "also the user's");
    // The damaged entry comes last, so the three before it are already extracted when the checksum
    // fails. The -1 keeps its declared size true, leaving the checksum as the only fault.
    const QByteArray archive = craftZip({{"a.txt", "alpha"},
                                         {"new/deeper/b.txt", "beta"},
                                         {"old/c.txt", "gamma"},
                                         {"z.txt", "damaged", -1, true}});
    EXPECT_THROW(zipFile(archive).extractTo(target, {}, ZipWrite::Fresh), ZipError);
    // new/ and new/deeper/ were made by the extraction and must go with their file. old/ was there
    // before, so it stays and loses only c.txt.
    EXPECT_EQ(treeBelow(target), QStringList({"keep.txt", "old/", "old/kept.txt"}));
    EXPECT_EQ(readFile(target + QStringLiteral("/keep.txt")), QByteArray("the user's"));
}
