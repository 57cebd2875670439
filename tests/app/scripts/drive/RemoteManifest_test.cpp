// The manifest as read back from Drive: what it keeps of each text, alike with what the
// whole-text reader gives, a manifest this program wrote read back whole, and its bound.
#include "platform/Json.h"
#include "scripts/drive/ManifestGenerator.h"
#include "scripts/drive/RemoteManifest.h"
#include "scripts/data/CollectionReader.h"

#include <gtest/gtest.h>

using tesmora::RemoteManifest;

namespace {

// The entries' paths, "-" for an entry without one.
QStringList pathsOf(const RemoteManifest& manifest)
{
    QStringList paths;
    for (const RemoteManifest::Entry& entry : manifest.files)
        paths << entry.path.value_or(QStringLiteral("-"));
    return paths;
}

} // namespace

TEST(RemoteManifest, KeepsWhatTheWholeTextReaderWouldGive)
{
    const struct {
        const char* why;
        const char* text;
        bool hasFiles;
        QStringList paths;
        QString storageFolder;
    } cases[] = {
        {"entries with and without a text path", R"({"files": [{"path": "a"}, {}, 3, {"path": 4}, {"path": null}]})",
         true, {"a", "-", "-", "-", "-"}, {}},
        {"the last of a member named twice", R"({"files": [{"path": "a", "path": "b"}, {"path": "c", "path": 1}]})",
         true, {"b", "-"}, {}},
        {"the last \"files\"", R"({"files": [{"path": "a"}], "files": [{"path": "b"}]})", true, {"b"}, {}},
        {"a last \"files\" that is no array", R"({"files": [{"path": "a"}], "files": {}})", false, {}, {}},
        {"the folder it was made in", R"({"storageFolder": "/home/u/T", "files": []})", true, {}, "/home/u/T"},
        {"a folder that is no text", R"({"storageFolder": ["x"], "files": [{"path": "a"}]})", true, {"a"}, {}},
        {"other members, nested deep", R"({"x": {"y": [[{"files": 1}]]}, "files": [{"z": {"path": "no"}, "path": "a"}]})",
         true, {"a"}, {}},
        {"no object", R"([{"files": [{"path": "a"}]}])", false, {}, {}},
        {"escapes and other scripts", R"({"files": [{"path": "C:\\T\\\u00e9\u6771.json"}]})", true,
         {QStringLiteral(u"C:\\T\\\u00e9\u6771.json")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const RemoteManifest read = RemoteManifest::parse(c.text);
        EXPECT_EQ(read.hasFiles, c.hasFiles);
        EXPECT_EQ(pathsOf(read), c.paths);
        EXPECT_EQ(read.storageFolder, c.storageFolder);
    }

    // Digest and size, where they are of their type.
    const RemoteManifest read =
        RemoteManifest::parse(R"({"files": [{"sha256": "ab", "size": 12, "path": "a"}, {"sha256": 1, "size": 1.5}]})");
    ASSERT_EQ(read.files.size(), 2u);
    EXPECT_EQ(read.files[0].sha256, "ab");
    EXPECT_EQ(read.files[0].size, 12);
    EXPECT_TRUE(read.files[1].sha256.isEmpty());
    EXPECT_EQ(read.files[1].size, 0);

    // Text that is not JSON, anywhere, is refused as the whole-text reader refuses it.
    for (const char* text : {R"({"files": [{"path": "a"}]} x)", R"({"files": [{"path": "a"},]})",
                             R"({"other": [}, "files": []})", ""})
        EXPECT_THROW(RemoteManifest::parse(text), platform::JsonError) << text;
}

TEST(RemoteManifest, ReadsBackAManifestThisProgramWrote)
{
    tesmora::BackupManifest written;
    written.storageFolder = QStringLiteral("/home/ann/.local/share/Tesmora/Tesmora");
    written.files = {{QString(64, QLatin1Char('a')), written.storageFolder + QStringLiteral("/#data/saves.json"), 12},
                     {QString(64, QLatin1Char('b')), QStringLiteral("C:\\say \"hi\"\u0001.txt"), 0}};
    const RemoteManifest read = RemoteManifest::parse(written.toJson());
    ASSERT_TRUE(read.hasFiles);
    ASSERT_EQ(read.files.size(), written.files.size());
    for (size_t i = 0; i < read.files.size(); ++i) {
        EXPECT_EQ(read.files[i].path, written.files[i].path);
        EXPECT_EQ(read.files[i].sha256, written.files[i].sha256);
        EXPECT_EQ(read.files[i].size, written.files[i].size);
    }
    EXPECT_EQ(read.storageFolder, written.storageFolder);
}

TEST(RemoteManifest, ListsAtMostItsBoundOfEntries)
{
    const auto entries = [](int count) {
        QByteArray text = R"({"files": [)";
        text.reserve(3 * count + 16);
        for (int i = 0; i < count; ++i)
            text += i ? ",{}" : "{}";
        return text + "]}";
    };
    // Up to the bound exactly, whatever the entries hold.
    EXPECT_EQ(RemoteManifest::parse(entries(3), 3).files.size(), 3u);
    EXPECT_THROW(RemoteManifest::parse(entries(4), 3), RemoteManifest::TooManyEntries);
    EXPECT_THROW(RemoteManifest::parse(R"({"files": [1, "x", [], {"path": "a"}]})", 3), RemoteManifest::TooManyEntries);
    // The program's own bound is tried through a restore (SyncEngineReliability).
}

// A restore reads back the manifest of a backup of the largest collection the store reads:
// as many files as its entries have pictures and the program has files of its own, each
// under a storage folder with a long path.
TEST(RemoteManifest, TheBoundsHoldABackupOfTheLargestCollection)
{
    const qint64 pictures = 2 * qint64(tesmora::CollectionReader::MAX_ENTRIES);
    const qint64 files = pictures + 20; // the collection, the reminders, the stores, a log, kept copies
    QByteArray text = R"({"files": [)";
    text.reserve(3 * files + 16);
    for (qint64 i = 0; i < files; ++i)
        text += i ? ",{}" : "{}";
    EXPECT_EQ(qint64(RemoteManifest::parse(text + "]}").files.size()), files);

    // One entry's text, for a picture under a storage folder whose path takes 190 bytes.
    const QString folder = QStringLiteral("/home/") + QString(155, QLatin1Char('u')) + QStringLiteral("/.local/share/Tesmora/Tesmora");
    ASSERT_EQ(folder.toUtf8().size(), 190);
    tesmora::BackupManifest manifest;
    manifest.storageFolder = folder;
    const auto add = [&] {
        manifest.files.push_back({QString(64, QLatin1Char('f')),
                                  folder + QStringLiteral("/#assets/covers/0A1B2C3D-0000-4000-8000-00005F5E1000.jpg"),
                                  qint64(1) << 40});
        return manifest.toJson().size();
    };
    const qint64 one = add();
    const qint64 entryBytes = add() - one;
    EXPECT_LE(entryBytes, tesmora::ManifestBounds::BYTES_PER_FILE);
    const tesmora::ManifestBounds program = tesmora::ManifestBounds::program();
    EXPECT_GE(program.files, files);
    EXPECT_GE(program.textBytes, one + files * entryBytes);
}
