// The engine's pure decisions: what a backup sends, what it leaves out, and where a
// restore may write.
#include "platform/FileIO.h"
#include "scripts/drive/SyncEngine.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using tesmora::BackupManifest;
using tesmora::ManifestEntry;
using tesmora::SyncEngine;

namespace {

// Each pair is path then digest, while the entry is filled digest first, so the two swap places
// here. The third value is 1 for every entry, which leaves path and digest as the only differences
// a diff can find.
BackupManifest manifestOf(std::vector<std::pair<QString, QString>> files)
{
    BackupManifest m;
    for (auto& [path, digest] : files)
        m.files.push_back({digest, path, 1});
    return m;
}

// Keeps the entries' order and any duplicates, so comparing the result with a list checks order
// and count as well as content.
QStringList pathsOf(const std::vector<ManifestEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.path;
    return out;
}

} // namespace

// Entries are matched by exact path, then by digest. The expected lists follow the local
// manifest's order, not the remote's.
TEST(SyncEngineDiff, SendsWhatIsNewOrChangedInLocalOrder)
{
    const BackupManifest local = manifestOf({{"/s/new", "1"}, {"/s/changed", "2"}, {"/s/same", "3"},
                                             {"/s/dup", "4"}, {"/s/moved", "5"}, {"/s/Case", "6"}});
    struct Case {
        const char* name;
        // No value stands for a drive without a manifest, which is a different input from a
        // manifest that lists nothing.
        std::optional<BackupManifest> remote;
        QStringList expected;
    };
    // In the duplicate row "/s/dup" is listed remotely with "4" and then "old". The local digest
    // is "4", so the file is sent only because the later entry replaces the earlier one. In the
    // row after it, "/s/Case" is sent although "/s/case" has the same digest "6", since paths
    // differ by letter case.
    const std::vector<Case> cases = {
        {"no remote manifest: everything", std::nullopt, pathsOf(local.files)},
        {"new, changed, unchanged",
         manifestOf({{"/s/changed", "x"}, {"/s/same", "3"}, {"/s/dup", "4"}, {"/s/moved", "5"}, {"/s/Case", "6"}}),
         {"/s/new", "/s/changed"}},
        {"a later duplicate remote path wins",
         manifestOf({{"/s/new", "1"}, {"/s/changed", "2"}, {"/s/same", "3"}, {"/s/dup", "4"}, {"/s/dup", "old"},
                     {"/s/moved", "5"}, {"/s/Case", "6"}}),
         {"/s/dup"}},
        {"the same digest under another path is sent",
         manifestOf({{"/s/new", "1"}, {"/s/changed", "2"}, {"/s/same", "3"}, {"/s/dup", "4"}, {"/old/moved", "5"},
                     {"/s/case", "6"}}),
         {"/s/moved", "/s/Case"}},
        {"remote-only entries are ignored", manifestOf({{"/s/gone", "9"}}), pathsOf(local.files)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathsOf(SyncEngine::diffForBackup(local, c.remote)), c.expected) << c.name;
}

TEST(SyncEngineDiff, ReadsARemoteManifestOrCallsItAbsent)
{
    // Three ways to be unusable: text that does not parse, a top level that is not an object, and
    // "files" that is not an array. Each gives no value, which the diff above takes as a reason to
    // send everything.
    EXPECT_FALSE(SyncEngine::parseRemoteManifest("not json"));
    EXPECT_FALSE(SyncEngine::parseRemoteManifest("[1,2]"));
    EXPECT_FALSE(SyncEngine::parseRemoteManifest("{\"files\": {}}"));
    // One bad entry does not spoil the rest. Of the five, the numeric path, the bare string and
    // the entry without a path are dropped, while "/b" stays even though it has no digest.
    const auto m = SyncEngine::parseRemoteManifest(
        R"({"files": [{"path": "/a", "sha256": "d1"}, {"path": 7}, "x", {"sha256": "d2"}, {"path": "/b"}]})");
    // Stops the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(m);
    EXPECT_EQ(pathsOf(m->files), QStringList({"/a", "/b"}));
    EXPECT_EQ(m->files[0].sha256, "d1");
}

TEST(SyncEngineExclusions, TestOnlyThePathInsideTheStorageFolder)
{
    // The parent folder is called "start", which is also an excluded name inside the storage
    // folder. If exclusion looked at the absolute path, every file here would be left out.
    const QString store = QStringLiteral("/home/u/start/Tesmora");
    struct Case {
        QString path;
        std::optional<QString> relative;
        // Has no meaning in rows without a relative path, as the loop then never asks about
        // exclusion.
        bool excluded;
    };
    // Names count as a whole: "start" is excluded but "starter.txt" is not. "index.json" is
    // excluded in a subfolder too, as "logs/index.json" shows.
    const std::vector<Case> cases = {
        {store + "/#data/saves.json", "#data/saves.json", false},
        {store + "/#data/user_tokens.json", "#data/user_tokens.json", true},
        {store + "/consent.json", "consent.json", true},
        {store + "/start", "start", true},
        {store + "/#assets/search_thumb/a.jpg", "#assets/search_thumb/a.jpg", true},
        {store + "/index.json", "index.json", true},
        {store + "/logs/index.json", "logs/index.json", true},
        {store + "/starter.txt", "starter.txt", false},
        {store + "/back\\slash.txt", "back\\slash.txt", false}, // a character of the name here
        {"/home/u/start/Tesmorax/a", std::nullopt, false},
        {store, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // The prefix is passed with its closing slash. That is what keeps the sibling "Tesmorax"
        // out, and it also gives the storage folder itself no relative path.
        const auto relative = SyncEngine::relativePath(c.path, store + "/");
        EXPECT_EQ(relative, c.relative) << c.path.toStdString();
        if (relative) {
            EXPECT_EQ(SyncEngine::isExcluded(*relative), c.excluded) << c.path.toStdString();
        }
    }
}

// With no source folder given, the part of the manifest path below its "Tesmora" segment is what
// gets moved under the local storage folder.
TEST(SyncEngineRestorePaths, MapWholeSegmentsIntoTheStorageFolderOnly)
{
    const QString base = testing_support::makeTempDir(QStringLiteral("map"));
    // The local folder is deliberately not called "Tesmora", so a result can only be right if the
    // manifest's folder is replaced by this one.
    const QString store = base + QStringLiteral("/Here");
    // Also creates the storage folder itself, which must exist before the link can be placed in
    // it.
    QDir().mkpath(store + QStringLiteral("/#data"));
    const QString outside = testing_support::makeTempDir(QStringLiteral("elsewhere"));
    // A folder link planted in the storage folder must not carry a write out of it.
    ASSERT_TRUE(QFile::link(outside, store + QStringLiteral("/escape")));

    struct Case {
        QString manifestPath;
        std::optional<QString> relative; // none: refused
    };
    // A backslash separates folders in paths that begin with a drive letter, but stays part of the
    // name in paths that begin with a slash. With two "Tesmora" segments in a row, the cut comes
    // after the second, giving "#data/saves.json". Segments match whole and by case, so "Tesmora2"
    // and "tesmora" are refused.
    const std::vector<Case> cases = {
        {"C:\\Users\\Ann\\AppData\\Roaming\\Tesmora\\Tesmora\\#data\\saves.json", "#data/saves.json"},
        {"/home/bob/.local/share/Tesmora/Tesmora/#assets/covers/a b.png", "#assets/covers/a b.png"},
        {"C:\\Tesmora\\logs/new.txt", "logs/new.txt"},
        {"/x/Tesmora/back\\slash.txt", "back\\slash.txt"},
        {"C:\\Tesmora\\..\\..\\evil.txt", std::nullopt},
        {"/x/Tesmora/a/../../evil", std::nullopt},
        {"C:\\Users\\Ann\\MyTesmora.png", std::nullopt},
        {"C:\\Users\\Ann\\Tesmora2\\x", std::nullopt},
        {"C:\\Users\\Ann\\tesmora\\x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"/x/Tesmora", std::nullopt},
        {"/x/Tesmora/", std::nullopt},
        {"/x/Tesmora//a", std::nullopt},
        {"/x/Tesmora/./a", std::nullopt},
        {"/x/Tesmora/escape/planted", std::nullopt},
        {"/x/Tesmora/escape/deeper/planted", std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto target = SyncEngine::mapRestorePath(c.manifestPath, store);
        // Once both sides agree, a present target guarantees that the expected value can be
        // dereferenced below.
        ASSERT_EQ(target.has_value(), c.relative.has_value()) << c.manifestPath.toStdString();
        if (!target)
            continue;
        EXPECT_EQ(target->relative, *c.relative);
        // The Drive side keeps the fixed "Tesmora/" root whatever the local folder is called.
        EXPECT_EQ(target->drivePath, "Tesmora/" + *c.relative);
        EXPECT_EQ(target->localPath, store + "/" + *c.relative);
    }
}

// When the manifest names its source folder, that folder replaces the search for a "Tesmora"
// segment, and there is no falling back to it.
TEST(SyncEngineRestorePaths, MapByTheFolderAManifestNamesWhateverItIsCalled)
{
    const QString store = testing_support::makeTempDir(QStringLiteral("records"));
    struct Case {
        QString backedUpFrom;
        QString manifestPath;
        std::optional<QString> relative; // none: refused
    };
    // For "/srv/Tesmora/mine" a search by segment would give "mine/#data/saves.json"; cutting at
    // the named folder gives "#data/saves.json". A closing slash on the named folder makes no
    // difference, and "recordsX" is not taken for "records".
    const std::vector<Case> cases = {
        {"/home/me/records", "/home/me/records/#data/saves.json", "#data/saves.json"},
        {"/home/me/records/", "/home/me/records/a b/c.png", "a b/c.png"},
        // The folder named decides, not a segment "Tesmora" below or above it.
        {"/home/me/records", "/home/me/records/Tesmora/x.txt", "Tesmora/x.txt"},
        {"/srv/Tesmora/mine", "/srv/Tesmora/mine/#data/saves.json", "#data/saves.json"},
        {"C:\\Users\\Ann\\records", "C:\\Users\\Ann\\records\\#data\\saves.json", "#data/saves.json"},
        {"/home/me/records", "/home/me/records/back\\slash.txt", "back\\slash.txt"},
        {"/home/me/records", "/home/me/recordsX/a", std::nullopt},
        {"/home/me/records", "/home/me/other/Tesmora/a", std::nullopt},
        {"/home/me/records", "/home/me/records", std::nullopt},
        {"/home/me/records", "/home/me/records/", std::nullopt},
        {"/home/me/records", "/home/me/records/../escape", std::nullopt},
        {"/home/me/records", "/home/me/records/a/../../escape", std::nullopt},
        {"/home/me/records", "/home/me/records//a", std::nullopt},
        {"C:\\Users\\Ann\\records", "C:\\Users\\Ann\\records\\..\\evil.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto target = SyncEngine::mapRestorePath(c.manifestPath, store, c.backedUpFrom);
        ASSERT_EQ(target.has_value(), c.relative.has_value()) << c.manifestPath.toStdString();
        if (!target)
            continue;
        EXPECT_EQ(target->relative, *c.relative);
        EXPECT_EQ(target->drivePath, "Tesmora/" + *c.relative);
        EXPECT_EQ(target->localPath, store + "/" + *c.relative);
    }
}

// A placement carries either a target or a refusal text, and the text has to name the rule that
// was broken.
TEST(SyncEngineRestorePaths, SaysWhyItRefusesAnEntry)
{
    const QString base = testing_support::makeTempDir(QStringLiteral("policy"));
    const QString store = base + QStringLiteral("/Here");
    QDir().mkpath(store);
    const QString outside = testing_support::makeTempDir(QStringLiteral("policy-outside"));
    ASSERT_TRUE(QFile::link(outside, store + QStringLiteral("/escape")));

    struct Case {
        QString manifestPath;
        // Left empty when the manifest names no source folder, which brings back the search for
        // "Tesmora".
        QString backedUpFrom;
        // Set per row because the last one needs a storage folder that was never created; its
        // manifest path is otherwise acceptable, so nothing else can cause the refusal.
        QString storage;
        const char* why; // part of the reason; empty: accepted
    };
    const std::vector<Case> cases = {
        {"C:\\Tesmora\\#data\\saves.json", {}, store, ""},
        {"/home/me/records/a.txt", "/home/me/records", store, ""},
        {"C:\\Tesmora\\..\\evil.txt", {}, store, "\"..\""},
        {"/x/Tesmora/./a", {}, store, "\".\""},
        {"/x/Tesmora//a", {}, store, "empty"},
        {"C:\\Users\\Ann\\MyTesmora.png", {}, store, "no folder \"Tesmora\""},
        {"/x/Tesmora", {}, store, "no folder \"Tesmora\""},
        {"/home/me/other/a.txt", "/home/me/records", store, "not in the folder the backup was made from"},
        {"/x/Tesmora/escape/planted", {}, store, "a link"},
        {"/x/Tesmora/a", {}, base + QStringLiteral("/Gone"), "storage folder does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifestPath.toStdString());
        // The storage folder comes before the source folder here, the reverse of the order in the
        // rows.
        const tesmora::BackupPathPolicy::Placement placed =
            tesmora::BackupPathPolicy::placeForRestore(c.manifestPath, c.storage, c.backedUpFrom);
        if (!*c.why) {
            EXPECT_TRUE(placed.target) << placed.refusal.toStdString();
            continue;
        }
        EXPECT_FALSE(placed.target);
        // Only a fragment is compared, so the wording around it may change without breaking the
        // test.
        EXPECT_TRUE(placed.refusal.contains(QLatin1String(c.why))) << placed.refusal.toStdString();
    }
    // A raw manifest entry whose path is a number is refused with a reason of its own, before any
    // mapping could apply.
    EXPECT_EQ(tesmora::BackupPathPolicy::placeOf(platform::JsonValue{{"path", 7}}, store).refusal, "the entry names no path");
}
