// Restores against the Google and Drive stand-ins with a real sign-in: where each entry
// of a Drive manifest may go, what is never asked for, the failures counted, and the
// hand-over to the store (path rewrite, reloads, the reload offer, saves held).
#include "SyncEngineFixture.h"

#include "platform/Background.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/NotificationEvent.h"
#include "support/Browser.h"

#include <QDirIterator>
#include <QElapsedTimer>

using namespace sync_engine_test;
using tesmora::DataManagerEvent;
using testing_support::Browser;
using testing_support::fileContentsBelow;

namespace {

const QString kRestoredId = QStringLiteral("0A1B2C3D-0000-4000-8000-00005F5E1000");

QByteArray manifestText(const JsonValue& paths)
{
    JsonValue files = JsonValue::array();
    for (const JsonValue& path : paths)
        files.push_back({{"sha256", "00"}, {"path", path}, {"size", 1}});
    return platform::writeJson(JsonValue{{"app", "Tesmora"}, {"files", files}, {"schema", 1}, {"generatedAt", 1.5}},
                               platform::JsonIndent::Tab);
}

class SyncEngineRestore : public SyncEngineTest {
protected:
    Browser browser;
    int loads = 0;
    int rewrites = 0;
    int saves = 0;
    std::vector<kit::ListenerId> busListeners;

    void SetUp() override
    {
        SyncEngineTest::SetUp();
        signIn(browser.opened);
        auto* bus = tesmora::GlobalEventDispatcher::getInstance();
        busListeners.push_back(bus->addEventListener(DataManagerEvent::COLLECTION_LOADED, [this](kit::Event&) { ++loads; }));
        busListeners.push_back(bus->addEventListener(DataManagerEvent::PATHS_NORMALIZED, [this](kit::Event&) { ++rewrites; }));
        busListeners.push_back(bus->addEventListener(DataManagerEvent::ITEM_SAVED, [this](kit::Event&) { ++saves; }));
    }
    void TearDown() override
    {
        for (kit::ListenerId id : busListeners)
            tesmora::GlobalEventDispatcher::getInstance()->removeEventListener(id);
        SyncEngineTest::TearDown();
    }
    // A restore through the engine, up to the reload offer.
    SyncProgressMessage restore()
    {
        // The run's end and the path rewrite after it may reach the main thread in one
        // turn of the loop: what counts is the order, so the rewrites are read as the
        // offer is made.
        const int rewritesBefore = rewrites;
        std::optional<int> rewritesAtOffer;
        recorded.onReload = [&] { rewritesAtOffer = rewrites; };
        engine->restoreFromDrive();
        EXPECT_TRUE(engine->isRunning());
        const SyncProgressMessage last = finish();
        EXPECT_TRUE(waitUntil([&] { return recorded.reloads == 1; })) << "no reload offer";
        recorded.onReload = nullptr;
        EXPECT_EQ(rewritesAtOffer, rewritesBefore + 1) << "the reload is offered only after the path rewrite";
        return last;
    }
    QByteArray oneEntry() const { return platform::readFile(testing_support::testData("collections/one-entry.json")); }
};

} // namespace

TEST_F(SyncEngineRestore, MapsEachEntryIntoTheStorageFolderAndCountsWhatItCannotRestore)
{
    const QString outside = QFileInfo(storage).absolutePath();
    const QString planted = testing_support::makeTempDir(QStringLiteral("planted"));
    ASSERT_TRUE(QFile::link(planted, local("escape")));
    write("#data/saves.json", "[]");
    write("logs-old.txt", "untouched");
    const QByteArray tokens = read("#data/user_tokens.json");

    const JsonValue paths = {
        "C:\\Users\\Ann\\AppData\\Roaming\\Tesmora\\Tesmora\\#data\\saves.json",
        "/home/bob/.local/share/Tesmora/Tesmora/#assets/covers/A.jpg",
        "C:\\Tesmora\\logs\\new.txt",
        "C:\\Tesmora\\#data\\user_tokens.json",
        "C:\\Tesmora\\consent.json",
        "C:\\Tesmora\\#assets\\search_thumb\\s.jpg",
        "C:\\Tesmora\\sub\\index.json",
        "C:\\Tesmora\\index.json",
        "C:\\Tesmora\\..\\..\\outside.txt",
        "C:\\Users\\Ann\\MyTesmora.png",
        "D:\\elsewhere\\x.txt",
        "/x/Tesmora/escape/planted.txt",
        7,
        "C:\\Tesmora\\#data\\missing.json",
    };
    const QByteArray manifest = manifestText(paths);
    seedDrive({{"Tesmora/index.json", manifest},
               {"Tesmora/#data/saves.json", oneEntry()},
               {"Tesmora/#assets/covers/A.jpg", "cover"},
               {"Tesmora/logs/new.txt", "log"},
               {"Tesmora/#data/user_tokens.json", "someone else's tokens"},
               {"Tesmora/consent.json", "{}"},
               {"Tesmora/escape/planted.txt", "planted"},
               {"outside.txt", "outside"}});
    const auto outsideBefore = QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const size_t mark = server->requests().size();

    const auto posted = runCore(true);
    EXPECT_EQ(finalText(posted), "FAILED Download failed: 6 of 14 files were not restored (5 refused as outside the "
                                 "storage folder, 1 missing on Drive)");
    int perFile = 0;
    for (const auto& m : posted)
        perFile += m.total ? 1 : 0;
    EXPECT_EQ(perFile, 14) << "every entry is counted";
    EXPECT_EQ(posted[1].currentFile, platform::toQString(paths[0]));

    EXPECT_EQ(read("#data/saves.json"), oneEntry());
    EXPECT_EQ(read("#assets/covers/A.jpg"), "cover");
    EXPECT_EQ(read("logs/new.txt"), "log");
    EXPECT_EQ(read("index.json"), manifest);
    EXPECT_EQ(read("logs-old.txt"), "untouched");
    EXPECT_EQ(read("#data/user_tokens.json"), tokens);
    EXPECT_FALSE(QFile::exists(local("consent.json")));
    EXPECT_TRUE(QDir(planted).isEmpty());
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), outsideBefore);

    // What a backup never sends is never asked for.
    const auto all = server->requests();
    for (size_t i = mark; i < all.size(); ++i) {
        const QString query = QUrl::fromPercentEncoding(all[i].query.toUtf8());
        for (const char* name : {"user_tokens.json", "consent.json", "search_thumb", "MyTesmora", "planted"})
            EXPECT_FALSE(query.contains(QLatin1String(name))) << query.toStdString();
    }
}

// A storage folder set by hand has any name: a backup made from one comes back into
// another, byte for byte.
TEST_F(SyncEngineRestore, ABackupFromAFolderOfAnyNameRestoresIntoAnother)
{
    const QString from = testing_support::makeTempDir(QStringLiteral("records"));
    const QString into = testing_support::makeTempDir(QStringLiteral("elsewhere/mine"));
    const std::map<QString, QByteArray> files = {
        {"#data/saves.json", oneEntry()},
        {"#data/alerts.json", "[]"},
        {"#assets/covers/a b.png", QByteArray("\x89PNG\0\r\n", 8) + QByteArray(3000, '\xff')},
        {"notes/deep/x.txt", "x"},
    };
    for (const auto& [relative, content] : files)
        platform::writeFileAtomic(from + QLatin1Char('/') + relative, content);

    EXPECT_EQ(finalText(runCore(false, {}, {}, from)), "COMPLETED Sync completes");
    const JsonValue manifest = platform::parseJson(platform::readFile(from + QStringLiteral("/index.json")));
    EXPECT_EQ(platform::toQString(manifest["storageFolder"]), from);

    EXPECT_EQ(finalText(runCore(true, {}, {}, into)), "COMPLETED Sync completes");
    // The backup's own copy of the manifest was written after the listing: it is not in it.
    std::map<QString, QByteArray> backedUp = fileContentsBelow(from);
    EXPECT_EQ(backedUp.erase(QStringLiteral("index.json")), 1u);
    EXPECT_EQ(fileContentsBelow(into), backedUp);
    EXPECT_EQ(fileContentsBelow(into).size(), files.size());
}

TEST_F(SyncEngineRestore, EveryEndIsFollowedByTheRewriteAndBothReloads)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> manifest; // none: no manifest on Drive
        bool failFetch;
        QString expected; // a prefix of the final phase
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, false, "Manifest not found"},
        {"empty text", QByteArray(), false, "Manifest not found"},
        {"no entries", QByteArray("{\"files\": []}"), false, "Manifest is empty"},
        {"no files", QByteArray("{\"app\": \"Tesmora\"}"), false, "Manifest is empty"},
        {"files not a list", QByteArray("{\"files\": 3}"), false, "Manifest is empty"},
        {"not JSON", QByteArray("{\"files\": ["), false, "Download failed: "},
        {"fetch failing", QByteArray("{}"), true, "Download failed: "},
        {"complete", manifestText({"C:\\Tesmora\\#data\\saves.json"}), false, "Sync completes"},
    };
    makeEngine();
    for (const Case& c : cases) {
        driveControl(JsonValue{{"reset", true}});
        if (c.manifest)
            seedDrive({{"Tesmora/index.json", *c.manifest}, {"Tesmora/#data/saves.json", oneEntry()}});
        if (c.failFetch)
            driveControl(JsonValue{{"fail", {{{"path", "/drive/v3/files"}, {"method", "GET"}, {"status", 500}, {"body", "{}"}}}}});
        recorded = {};
        const int loadsBefore = loads;
        const int rewritesBefore = rewrites;
        const SyncProgressMessage last = restore();
        EXPECT_TRUE(last.phase.startsWith(c.expected)) << c.name << ": " << last.phase.toStdString();
        EXPECT_EQ(last.phaseType, c.expected == "Sync completes" ? SyncProgressType::COMPLETED : SyncProgressType::FAILED)
            << c.name;
        EXPECT_EQ(recorded.created, std::vector<bool>{true}) << c.name;
        EXPECT_EQ(rewrites, rewritesBefore + 1) << c.name;
        EXPECT_TRUE(waitUntil([&] { return loads == loadsBefore + 1; })) << c.name;
        EXPECT_FALSE(store->savesHeld()) << c.name;
    }
    // The last restore brought the entry in, with its picture moved to this machine.
    EXPECT_EQ(store->itemIDs(), QStringList{kRestoredId});
    EXPECT_TRUE(read("#data/saves.json").contains(local("#assets/covers/A.jpg").toUtf8()));
}

TEST_F(SyncEngineRestore, ASaveDuringTheRestoreDoesNotOverwriteTheRestoredCollection)
{
    write("#data/saves.json", "[]");
    store->loadCollection();
    ASSERT_TRUE(waitUntil([&] { return loads == 1; }));
    seedDrive({{"Tesmora/index.json", manifestText({"C:\\Tesmora\\#data\\saves.json", "C:\\Tesmora\\#assets\\big.bin"})},
               {"Tesmora/#data/saves.json", oneEntry()},
               {"Tesmora/#assets/big.bin", QByteArray(4000, 'b')}});
    makeEngine();
    driveControl(JsonValue{{"slow_download", 0.15}});
    engine->restoreFromDrive();
    // The collection file is restored while the run goes on; the user saves meanwhile.
    ASSERT_TRUE(waitUntil([&] { return read("#data/saves.json") == oneEntry(); }, 20000));
    ASSERT_TRUE(engine->isRunning());
    store->saveCollection();
    EXPECT_EQ(saves, 0) << "the save waits";
    EXPECT_EQ(read("#data/saves.json"), oneEntry()) << "the save waits";
    EXPECT_EQ(finish().phase, "Sync completes");
    driveControl(JsonValue{{"slow_download", 0}});
    ASSERT_TRUE(waitUntil([&] { return recorded.reloads == 1; }));
    ASSERT_TRUE(waitUntil([&] { return store->itemIDs() == QStringList{kRestoredId}; }));
    // The waiting save runs once the restored file is loaded, and writes what it holds.
    ASSERT_TRUE(waitUntil([&] { return saves >= 1; }));
    EXPECT_TRUE(read("#data/saves.json").contains(kRestoredId.toUtf8()));
}

TEST_F(SyncEngineRestore, AReminderSavedDuringTheRestoreIsKeptOverTheRestoredAlerts)
{
    alerts->loadAlerts();
    const QByteArray restored = "[\n  {\n    \"id\": \"restored\",\n    \"date\": \"2020-01-01 00:00:00\"\n  }\n]";
    seedDrive({{"Tesmora/index.json",
                manifestText({"C:\\Tesmora\\#data\\alerts.json", "C:\\Tesmora\\#assets\\big.bin"})},
               {"Tesmora/#data/alerts.json", restored},
               {"Tesmora/#assets/big.bin", QByteArray(4000, 'b')}});
    makeEngine();
    driveControl(JsonValue{{"slow_download", 0.15}});
    engine->restoreFromDrive();
    // The alerts file is restored while the run goes on; a reminder is saved meanwhile.
    ASSERT_TRUE(waitUntil([&] { return read("#data/alerts.json") == restored; }, 20000));
    ASSERT_TRUE(engine->isRunning());
    alerts->saveAlert(QStringLiteral("2030-01-01 00:00:00"), QStringLiteral("saved-meanwhile"));
    EXPECT_EQ(read("#data/alerts.json"), restored) << "the save waits";
    EXPECT_EQ(finish().phase, "Sync completes");
    driveControl(JsonValue{{"slow_download", 0}});
    ASSERT_TRUE(waitUntil([&] { return recorded.reloads == 1; }));
    // The restored reminders and the one saved meanwhile, in memory and on disk; saves go on.
    const QByteArray merged = "[\n  {\n    \"id\": \"restored\",\n    \"date\": \"2020-01-01 00:00:00\"\n  },\n"
                              "  {\n    \"id\": \"saved-meanwhile\",\n    \"date\": \"2030-01-01 00:00:00\"\n  }\n]";
    EXPECT_EQ(read("#data/alerts.json"), merged);
    ASSERT_EQ(alerts->getAllAlerts().size(), 2u);
    EXPECT_EQ(alerts->getAllAlerts()[0]["id"], "restored");
    EXPECT_EQ(alerts->getAllAlerts()[1]["id"], "saved-meanwhile");
    alerts->saveAlert(QStringLiteral("2030-01-01 00:00:00"), QStringLiteral("after"));
    EXPECT_TRUE(read("#data/alerts.json").contains("\"after\""));
}

TEST_F(SyncEngineRestore, CancellingLeavesEveryFileOldOrNew)
{
    const std::vector<QString> names = {"#data/a.json", "#data/b.json", "#data/c.json", "#data/d.json"};
    std::vector<std::pair<QString, QByteArray>> onDrive;
    JsonValue paths = JsonValue::array();
    for (const QString& name : names) {
        write(name, "old " + name.toUtf8());
        onDrive.push_back({"Tesmora/" + name, QByteArray(2000, 'n') + name.toUtf8()});
        paths.push_back(("C:\\Tesmora\\" + QString(name).replace('/', '\\')).toStdString());
    }
    onDrive.push_back({"Tesmora/index.json", manifestText(paths)});
    seedDrive(onDrive);
    makeEngine();
    driveControl(JsonValue{{"slow_download", 0.1}});
    engine->restoreFromDrive();
    ASSERT_TRUE(waitUntil([&] { return !recorded.messages.empty() && recorded.messages.back().total; }, 20000));
    tesmora::NotificationEvent close(tesmora::NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM,
                                     tesmora::NotificationType::WORKING);
    recorded.lastView->dispatchEvent(close);
    const SyncProgressMessage last = finish();
    driveControl(JsonValue{{"slow_download", 0}});
    EXPECT_EQ(last.phase, "Process cancelled");
    int replaced = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const QByteArray now = read(names[i]);
        EXPECT_TRUE(now == "old " + names[i].toUtf8() || now == onDrive[i].second) << names[i].toStdString();
        replaced += now == onDrive[i].second ? 1 : 0;
    }
    EXPECT_LT(replaced, int(names.size()));
    EXPECT_TRUE(waitUntil([&] { return recorded.reloads == 1; }));
    for (const auto& [relative, content] : fileContentsBelow(storage))
        EXPECT_FALSE(relative.contains(".tmp-")) << relative.toStdString();
}

// The program's exit ends the engine while a file is coming down slowly: the transfer in
// flight is cut off, not waited out, and every file is still whole (old or new).
TEST_F(SyncEngineRestore, EndingTheEngineCutsOffTheTransferInFlight)
{
    write("#data/a.json", "old a");
    const QByteArray fresh = QByteArray(2000, 'n');
    seedDrive({{"Tesmora/#data/a.json", fresh}, {"Tesmora/index.json", manifestText({"/home/u/Tesmora/#data/a.json"})}});
    makeEngine();
    // Four pieces 20 s apart: a download that would take a minute.
    driveControl(JsonValue{{"slow_download", 20}});
    const size_t mark = server->requests().size();
    engine->restoreFromDrive();
    // The manifest's own download is the first to come down slowly.
    ASSERT_TRUE(testing_support::waitForRequest(*server, mark, [](const testing_support::RecordedRequest& r) {
        return r.query.contains(QStringLiteral("alt=media"));
    }));
    QElapsedTimer ended;
    ended.start();
    engine.reset();
    const qint64 tookMs = ended.elapsed();
    driveControl(JsonValue{{"slow_download", 0}});
    EXPECT_LT(tookMs, platform::kExitBound.count()) << "the engine gave up waiting for its worker";
    const QByteArray now = read("#data/a.json");
    EXPECT_TRUE(now == "old a" || now == fresh);
    for (const auto& [relative, content] : fileContentsBelow(storage))
        EXPECT_FALSE(relative.contains(".tmp-")) << relative.toStdString();
}


// What a restore says of the entries it could not bring back: how many of each kind, and,
// in the trace, which entry and why.
TEST_F(SyncEngineRestore, CountsEachKindOfEntryNotRestoredAndTracesWhich)
{
    // A folder where a restored file is to go: its write fails.
    ASSERT_TRUE(QDir().mkpath(local("#data/blocked.json/inside")));
    const JsonValue paths = {
        "C:\\Tesmora\\#data\\saves.json",   // restored
        "C:\\Tesmora\\..\\outside.txt",     // refused: a ".." part
        "D:\\elsewhere\\x.txt",             // refused: no folder it came from
        "C:\\Tesmora\\#data\\missing.json", // not on Drive
        "C:\\Tesmora\\#data\\blocked.json", // cannot be written
    };
    seedDrive({{"Tesmora/index.json", manifestText(paths)},
               {"Tesmora/#data/saves.json", "[]"},
               {"Tesmora/#data/blocked.json", "blocked"},
               {"outside.txt", "outside"}});
    google_auth_test::clearTraced();

    EXPECT_EQ(finalText(runCore(true)), "FAILED Download failed: 4 of 5 files were not restored "
                                        "(2 refused as outside the storage folder, 1 missing on Drive, "
                                        "1 could not be saved)");
    EXPECT_EQ(read("#data/saves.json"), "[]");

    // Each entry not restored is named with the reason.
    const struct {
        const char* entry;
        const char* why;
    } lines[] = {
        {"C:\\Tesmora\\..\\outside.txt", "\"..\""},
        {"D:\\elsewhere\\x.txt", "no folder \"Tesmora\""},
        {"Tesmora/#data/missing.json", "File not found"},
        {"Tesmora/#data/blocked.json", "Failed to save"},
    };
    const QStringList traced = google_auth_test::traced();
    for (const auto& line : lines) {
        const bool named = std::any_of(traced.begin(), traced.end(), [&](const QString& l) {
            return l.contains(QLatin1String(line.entry)) && l.contains(QLatin1String(line.why));
        });
        EXPECT_TRUE(named) << line.entry << " with " << line.why << " in:\n" << traced.join('\n').toStdString();
    }
}

TEST_F(SyncEngineRestore, NamesOnlyTheKindsThatHappened)
{
    seedDrive({{"Tesmora/index.json", manifestText({"C:\\Tesmora\\a.txt", "C:\\Tesmora\\gone.txt"})},
               {"Tesmora/a.txt", "a"}});
    EXPECT_EQ(finalText(runCore(true)), "FAILED Download failed: 1 of 2 files were not restored (1 missing on Drive)");
}

// A file Drive could not hand out just now (the service failing, asking to wait, a
// connection that broke off) is not missing on Drive: another try may well bring it, and
// the end says so.
TEST_F(SyncEngineRestore, AFileThatCouldNotBeFetchedIsItsOwnKind)
{
    seedDrive({{"Tesmora/index.json",
                manifestText({"C:\\Tesmora\\a.txt", "C:\\Tesmora\\busy.txt", "C:\\Tesmora\\wait.txt",
                              "C:\\Tesmora\\cut.txt", "C:\\Tesmora\\gone.txt", "C:\\Tesmora\\z.txt"})},
               {"Tesmora/a.txt", "a"},
               {"Tesmora/busy.txt", "b"},
               {"Tesmora/wait.txt", "w"},
               {"Tesmora/cut.txt", "c"},
               {"Tesmora/z.txt", "z"}});
    driveControl(JsonValue{{"fail",
                            {{{"query", "name='busy.txt'"}, {"status", 503}, {"body", "{}"}},
                             {{"query", "name='wait.txt'"}, {"status", 429}, {"body", "{}"}},
                             {{"query", "name='cut.txt'"}, {"hang_up", true}}}}});
    EXPECT_EQ(finalText(runCore(true)),
              "FAILED Download failed: 4 of 6 files were not restored (1 missing on Drive, "
              "3 could not be fetched: check the connection and try again)");
    EXPECT_EQ(read("a.txt"), "a");
    EXPECT_EQ(read("z.txt"), "z") << "one file that could not be fetched does not end the run";
    EXPECT_FALSE(QFile::exists(local("busy.txt")));
}

// A file a backup sends comes back whatever the http_max_reply_mb setting says, up to the
// largest the program writes itself (a collection file may take 1 GiB); one larger than
// that is its own kind at the end, which names the setting to raise and the file.
TEST_F(SyncEngineRestore, AFileOverTheDownloadBoundIsNamedWithTheSettingToRaise)
{
    qputenv("TESMORA_HTTP_MAX_REPLY_MB", "1");
    const QByteArray collection = "[" + QByteArray(3 << 20, ' ') + "]";
    seedDrive({{"Tesmora/index.json", manifestText({"C:\\Tesmora\\huge.bin", "C:\\Tesmora\\#data\\saves.json",
                                                    "C:\\Tesmora\\a.txt"})},
               {"Tesmora/huge.bin", "h"}, // seed3: the folder and the manifest come first
               {"Tesmora/#data/saves.json", collection},
               {"Tesmora/a.txt", "a"}});
    driveControl(JsonValue{{"fail", {{{"path", "/drive/v3/files/seed3"}, {"announce", (qint64(1) << 30) + 1}}}}});
    const QString end = finalText(runCore(true));
    qunsetenv("TESMORA_HTTP_MAX_REPLY_MB");
    EXPECT_EQ(end, "FAILED Download failed: 1 of 3 files were not restored (1 larger than the http_max_reply_mb "
                   "setting lets a download be, huge.bin: raise the setting and restore again)");
    EXPECT_TRUE(read("#data/saves.json") == collection) << "over the setting, but a collection file: restored whole";
    EXPECT_EQ(read("a.txt"), "a");
    EXPECT_FALSE(QFile::exists(local("huge.bin")));
    EXPECT_TRUE(google_auth_test::tracedContains(QStringLiteral("Larger than a download may be: Tesmora/huge.bin")));
}

// Once the connection is plainly gone, the run ends at once with that sentence instead of
// waiting out a failure for every file left; the entries left are counted by what they
// would have been (one refused stays refused, one a backup never sends is not counted).
TEST_F(SyncEngineRestore, EndsOnceTheConnectionIsPlainlyGone)
{
    QStringList names;
    JsonValue paths = JsonValue::array();
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 1; i <= 6; ++i) {
        names << QStringLiteral("f%1.txt").arg(i);
        paths.push_back(QStringLiteral("C:\\Tesmora\\f%1.txt").arg(i).toStdString());
        files.emplace_back(QStringLiteral("Tesmora/f%1.txt").arg(i), "f");
    }
    paths.push_back("C:\\Tesmora\\#data\\user_tokens.json"); // never backed up
    paths.push_back("D:\\elsewhere\\x.txt");                 // refused
    files.emplace_back(QStringLiteral("Tesmora/index.json"), manifestText(paths));
    seedDrive(files);
    driveControl(JsonValue{{"fail", {{{"query", "name='f"}, {"hang_up", true}, {"count", 100}}}}});
    const size_t mark = server->requests().size();

    EXPECT_EQ(finalText(runCore(true)),
              "FAILED Download failed: 7 of 8 files were not restored (1 refused as outside the storage folder, "
              "6 could not be fetched: check the connection and try again)");
    int asked = 0;
    const auto all = server->requests();
    for (size_t i = mark; i < all.size(); ++i)
        asked += QUrl::fromPercentEncoding(all[i].query.toUtf8()).contains(QLatin1String("name='f")) ? 1 : 0;
    EXPECT_EQ(asked, 2) << "the files after the second lost connection are not asked for";
    for (const QString& name : names)
        EXPECT_FALSE(QFile::exists(local(name))) << name.toStdString();
}
