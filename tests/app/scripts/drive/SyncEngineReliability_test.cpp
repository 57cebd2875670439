// Backups and restores when the connection fails them: a dropped upload, a network gone
// for the rest of a run, a restore killed midway. Nothing is lost, nothing is doubled.
#include "SyncEngineFixture.h"
#include "platform/HttpCancelToken.h"
#include "scripts/drive/RemoteManifest.h"
#include "support/Browser.h"

#include <QElapsedTimer>
#include <QProcess>

using namespace sync_engine_test;
using testing_support::Browser;

namespace {

class SyncEngineReliability : public SyncEngineTest {
protected:
    Browser browser;

    void SetUp() override
    {
        SyncEngineTest::SetUp();
        signIn(browser.opened);
        write("#data/saves.json", "[]");
        write("#data/alerts.json", "[]");
        write("#assets/covers/a.jpg", QByteArray(20000, 'a'));
        write("#assets/covers/b.jpg", QByteArray(20000, 'b'));
    }
    static QStringList pathsOn(const std::map<QString, QByteArray>& files)
    {
        QStringList paths;
        for (const auto& [path, content] : files)
            paths << path;
        return paths;
    }
    const QStringList everything = {"Tesmora/#assets/covers/a.jpg", "Tesmora/#assets/covers/b.jpg",
                                    "Tesmora/#data/alerts.json", "Tesmora/#data/saves.json", "Tesmora/index.json"};
};

} // namespace

TEST_F(SyncEngineReliability, AnUploadDroppedMidBodyIsCountedAndSentAgainAlone)
{
    driveControl(JsonValue{{"drop_upload", true}});
    EXPECT_EQ(finalText(runCore(false)), "FAILED Upload failed: 1 of 5 files were not uploaded");
    const auto first = driveFiles();
    EXPECT_EQ(first.count("Tesmora/#assets/covers/a.jpg"), 0u);

    const size_t mark = server->requests().size();
    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    EXPECT_EQ(uploadsSince(mark), 2);
    const auto files = driveFiles(); // also fails on any path held twice
    EXPECT_EQ(pathsOn(files), everything);
    EXPECT_EQ(files.at("Tesmora/#assets/covers/a.jpg"), QByteArray(20000, 'a'));
}

TEST_F(SyncEngineReliability, AfterTheNetworkWentAwayTheNextRunLeavesEveryPathOnce)
{
    // The connection goes after the second file.
    const auto posted = runCore(false, {}, [](const SyncProgressMessage& m) {
        if (m.current == 3)
            driveControl(JsonValue{{"offline", true}});
    });
    driveControl(JsonValue{{"offline", false}});
    EXPECT_EQ(finalText(posted), "FAILED Upload failed: 3 of 5 files were not uploaded");
    EXPECT_EQ(driveFiles().size(), 2u);

    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    const auto files = driveFiles();
    EXPECT_EQ(pathsOn(files), everything);
    EXPECT_EQ(files.at("Tesmora/#data/saves.json"), "[]");
    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Nothing to upload");
}

TEST_F(SyncEngineReliability, ARestoreKilledMidwayLeavesEveryFileOldOrNew)
{
    ASSERT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    const auto onDrive = driveFiles();
    // The machine's files have moved on since the backup; the restore brings the backup back.
    std::map<QString, QByteArray> old;
    for (const auto& [drivePath, content] : onDrive) {
        const QString relative = drivePath.mid(QStringLiteral("Tesmora/").size());
        old[relative] = "local " + relative.toUtf8();
        write(relative, old[relative]);
    }
    driveControl(JsonValue{{"tokens", {"restore-once-token"}}, {"slow_download", 0.1}});

    QProcess child;
    child.start(QStringLiteral(TESMORA_BUILD_DIR "/restore_once"), {storage, QStringLiteral("restore-once-token")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(waitUntil(
        [&] {
            out += child.readAllStandardOutput();
            return out.contains("Download in progress: 3/");
        },
        30000))
        << out.toStdString();
    child.kill(); // SIGKILL: no chance to tidy up
    ASSERT_TRUE(child.waitForFinished());
    driveControl(JsonValue{{"slow_download", 0}});

    int restored = 0;
    for (const auto& [relative, before] : old) {
        const QByteArray now = read(relative);
        const QByteArray backedUp = onDrive.at("Tesmora/" + relative);
        EXPECT_TRUE(now == before || now == backedUp) << relative.toStdString();
        restored += now == backedUp && now != before ? 1 : 0;
    }
    EXPECT_GE(restored, 1);
    EXPECT_LT(restored, int(old.size()));
}


// The program's exit while a run renews its access token: the renewal is cut off with the
// run, not waited out, and the sign-in can end at once after.
TEST_F(SyncEngineReliability, EndingTheEngineDuringATokenRenewalCutsItOff)
{
    makeEngine();
    driveControl(JsonValue{{"expire", true}}); // Drive refuses the token held: the run renews it
    control(R"({"delay": {"/token": 30}})");
    const size_t mark = server->requests().size();
    engine->backupToDrive();
    ASSERT_TRUE(testing_support::waitForRequest(*server, mark, [](const testing_support::RecordedRequest& r) {
        return r.path == QStringLiteral("/token");
    }));
    QElapsedTimer ended;
    ended.start();
    engine.reset();
    EXPECT_LT(ended.elapsed(), platform::kExitBound.count()) << "the engine gave up waiting for its worker";
    auth.reset();
    control(R"({"delay": {}})");
}

// A request cut off by the run's own cancellation (the program's exit) ends the run as the
// user's stop does: not as files that failed one after another, nor with the request's text.
TEST_F(SyncEngineReliability, ARequestCancelledWithTheRunEndsItAsCancelled)
{
    ASSERT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    write("#data/saves.json", "[1]");
    write("#data/alerts.json", "[1]");
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore" : "backup");
        tesmora::DriveManager drive(auth->accessToken());
        auto token = std::make_shared<platform::HttpCancelToken>();
        drive.setCancelToken(token);
        SyncEngine::Run run;
        run.drive = &drive;
        run.storageFolder = storage;
        run.pauses = false;
        std::vector<SyncProgressMessage> posted;
        run.post = [&](const SyncProgressMessage& m) {
            posted.push_back(m);
            if (m.total > 0) // the first file's message: its request is the one cut off
                token->cancel();
        };
        run.cancelled = [] { return false; };
        const size_t mark = server->requests().size();
        if (restore)
            SyncEngine::restoreSync(run);
        else
            SyncEngine::backupSync(run);
        EXPECT_EQ(finalText(posted), "FAILED Process cancelled");
        EXPECT_EQ(uploadsSince(mark), 0);
    }
    EXPECT_EQ(read("#data/saves.json"), "[1]") << "nothing was restored over it";
}

// ---- Failures read as the person reads them ----

namespace {

// The stand-in's control setting that fails the next matching request.
JsonValue failingNext(const std::string& path, const std::string& method, int status, const std::string& body)
{
    return JsonValue{{"fail", {{{"path", path}, {"method", method}, {"status", status}, {"body", body}}}}};
}

// A sentence for a person says what failed and what to do: no status code, parser text,
// exception name or path (those go to the trace).
void expectForAPerson(const QString& sentence, const QString& storage)
{
    EXPECT_FALSE(sentence.isEmpty());
    for (const char* technical : {"Http Error", "HTTP", "JSON", "json", "Error #", "exception", "std::",
                                  "runtime_error", "IoError", "JsonError", "ListingError", "line 1", "column"})
        EXPECT_FALSE(sentence.contains(QLatin1String(technical))) << sentence.toStdString();
    EXPECT_FALSE(sentence.contains(QLatin1Char('/'))) << "a path: " << sentence.toStdString();
    EXPECT_FALSE(sentence.contains(storage)) << sentence.toStdString();
}

} // namespace

TEST_F(SyncEngineReliability, EachFailureOfARequestIsASentenceForAPerson)
{
    seedDrive({{"Tesmora/a.txt", "a"}});
    const struct {
        const char* what;
        std::function<void()> arrange;
        platform::FailureKind kind;
        const char* sentence; // the whole sentence; empty: only plain
        bool badToken = false;
    } cases[] = {
        {"a sign-in Drive no longer accepts", [] {}, platform::FailureKind::Unauthorised,
         "Google Drive no longer accepts this sign-in: sign in again", true},
        {"a refusal of one request", [] { driveControl(failingNext("/drive/v3/files", "GET", 403, "{}")); },
         platform::FailureKind::Unauthorised, ""},
        {"a rate limit", [] { driveControl(failingNext("/drive/v3/files", "GET", 429, "{}")); }, platform::FailureKind::Transport,
         "Google Drive asks to wait: try again in a minute"},
        {"the service failing", [] { driveControl(failingNext("/drive/v3/files", "GET", 500, "{}")); }, platform::FailureKind::Transport,
         "Google Drive is not answering properly right now: try again later"},
        {"an answer that is not JSON", [] { driveControl(failingNext("/drive/v3/files", "GET", 200, "<html/>")); },
         platform::FailureKind::Damaged, "Google Drive sent an answer that could not be used: try again later"},
        {"an answer without \"files\"", [] { driveControl(failingNext("/drive/v3/files", "GET", 200, "{}")); },
         platform::FailureKind::Damaged, "Google Drive sent an answer that could not be used: try again later"},
        {"no network", [] { driveControl(JsonValue{{"offline", true}}); }, platform::FailureKind::Damaged, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        tesmora::DriveTransport transport(c.badToken ? QStringLiteral("not-a-token") : auth->accessToken());
        tesmora::DriveItems items(transport);
        const auto read = items.readByPath(QStringLiteral("Tesmora/a.txt"));
        driveControl(JsonValue{{"offline", false}});
        ASSERT_FALSE(read);
        if (c.kind != platform::FailureKind::Damaged || *c.sentence)
            EXPECT_EQ(read.failure().kind, c.kind) << platform::failureKindName(read.failure().kind);
        if (*c.sentence)
            EXPECT_EQ(read.failure().sentence, QLatin1String(c.sentence));
        expectForAPerson(read.failure().sentence, storage);
        EXPECT_FALSE(transport.detail().isEmpty()) << "the detail is kept for the trace";
    }

    // A request cut off, and an address that is not https.
    tesmora::DriveTransport transport(auth->accessToken());
    auto stop = std::make_shared<platform::HttpCancelToken>();
    stop->cancel();
    transport.setCancelToken(stop);
    const auto cancelled = tesmora::DriveItems(transport).readByPath(QStringLiteral("Tesmora/a.txt"));
    ASSERT_FALSE(cancelled);
    expectForAPerson(cancelled.failure().sentence, storage);

    const QByteArray host = qgetenv("TESMORA_GOOGLE_API_HOST");
    qputenv("TESMORA_GOOGLE_API_HOST", "http://127.0.0.1:1");
    tesmora::DriveTransport plain(auth->accessToken());
    const auto refused = tesmora::DriveItems(plain).readByPath(QStringLiteral("Tesmora/a.txt"));
    qputenv("TESMORA_GOOGLE_API_HOST", host);
    ASSERT_FALSE(refused);
    expectForAPerson(refused.failure().sentence, storage);
}

TEST_F(SyncEngineReliability, ARunEndsWithASentenceForAPerson)
{
    const struct {
        const char* what;
        bool restore;
        std::function<void()> arrange;
        const char* expected;
    } cases[] = {
        {"a damaged manifest", true, [] { seedDrive({{"Tesmora/index.json", "{\"files\": ["}}); },
         "FAILED Download failed: The backup on Drive is damaged and cannot be restored"},
        {"the service failing", true, [] { driveControl(failingNext("/drive/v3/files", "GET", 500, "{}")); },
         "FAILED Download failed: Google Drive is not answering properly right now: try again later"},
        // Last: the sign-in stays revoked.
        {"a sign-in Drive no longer accepts", false,
         [] {
             control(R"({"expire_access": true, "revoke_refresh": true})");
         },
         "FAILED Upload failed: Google Drive no longer accepts this sign-in: sign in again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driveControl(JsonValue{{"reset", true}});
        c.arrange();
        const QString text = finalText(runCore(c.restore));
        EXPECT_EQ(text, QLatin1String(c.expected));
        expectForAPerson(text, storage);
    }
}

// A reply that trickles (a byte every 100 ms, on a body or as endless one-byte chunks)
// ends the run within the lowest rate's window, with a sentence that says Drive was too
// slow rather than unreachable.
TEST_F(SyncEngineReliability, ARestoreWhoseDownloadTricklesEndsSayingDriveWasTooSlow)
{
    const testing_support::ShortRateWindow window;
    for (const bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless chunks" : "a body");
        driveControl(JsonValue{{"reset", true}});
        seedDrive({{"Tesmora/index.json", QByteArray(100000, ' ') + "{\"files\": []}"}});
        driveControl(JsonValue{{"drip", {{"every", 0.1}, {"endless", endless}}}});
        QElapsedTimer clock;
        clock.start();
        const QString text = finalText(runCore(true));
        EXPECT_LT(clock.elapsed(), 8000);
        EXPECT_EQ(text, QStringLiteral("FAILED Download failed: The transfer with Google Drive went too slowly, so it "
                                       "was stopped: check the connection and try again"));
    }
}

// ---- Each kind of answer has a bound of its own ----

// An answer just over its kind's bound is refused unread with a sentence, one at the bound
// is read: a search, a listing, the manifest of a restore (which ends the run) and of a
// backup (which then counts as none, as an unreadable one does, and the full backup that
// follows replaces it).
TEST_F(SyncEngineReliability, EachKindOfAnswerHasABoundOfItsOwn)
{
    using tesmora::DriveReply;
    using tesmora::DriveTransport;
    const qint64 searchBound = DriveTransport::replyBound(DriveReply::Search);
    const qint64 listingBound = DriveTransport::replyBound(DriveReply::Listing);
    const qint64 manifestBound = DriveTransport::replyBound(DriveReply::Manifest);
    EXPECT_EQ(manifestBound, tesmora::ManifestBounds::program().textBytes) << "what a backup may write";
    const QString tooLarge = QStringLiteral(
        "Google Drive's answer was far larger than any it sends for this request, so it was not read: try again later");
    const auto padded = [](qint64 size, const std::string& body) {
        return JsonValue{{"fail", {{{"query", "name='a.txt'"}, {"body", body}, {"pad", size - qint64(body.size())}}}}};
    };
    seedDrive({{"Tesmora/a.txt", "a"}, {"Tesmora/index.json", "{}"}});
    tesmora::DriveTransport transport(auth->accessToken());
    tesmora::DriveItems items(transport);

    const std::string noMatch = R"({"files": []})";
    driveControl(padded(searchBound, noMatch));
    const auto atBound = items.findFile(QStringLiteral("a.txt"), std::nullopt);
    ASSERT_TRUE(atBound) << atBound.failure().sentence.toStdString();
    EXPECT_EQ(atBound.value(), std::nullopt);
    driveControl(padded(searchBound + 1, noMatch));
    const auto overSearch = items.findFile(QStringLiteral("a.txt"), std::nullopt);
    ASSERT_FALSE(overSearch);
    EXPECT_EQ(overSearch.failure().kind, platform::FailureKind::Refused);
    EXPECT_EQ(overSearch.failure().sentence, tooLarge);
    EXPECT_TRUE(transport.answerTooLarge());

    driveControl(JsonValue{{"fail", {{{"query", "trashed=false and 'root' in parents"}, {"body", noMatch},
                                      {"pad", listingBound + 1 - qint64(noMatch.size())}}}}});
    const auto overListing = items.listFolder(std::nullopt);
    ASSERT_FALSE(overListing);
    EXPECT_EQ(overListing.failure().sentence, tooLarge);

    // The manifest, through the runs; announced, as sending it would take long.
    const auto overManifest = [&] {
        driveControl(JsonValue{{"fail", {{{"query", "alt=media"}, {"announce", manifestBound + 1}}}}});
    };
    overManifest();
    EXPECT_EQ(finalText(runCore(true)),
              "FAILED Download failed: The list of backed-up files on Google Drive is larger than this program "
              "reads, so nothing was restored: a new backup replaces it");
    overManifest();
    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    QStringList sent = everything + QStringList{"Tesmora/a.txt"};
    sent.sort();
    EXPECT_EQ(pathsOn(driveFiles()), sent) << "every file sent";
}

// A manifest within its bytes that lists more entries than any backup would is refused
// before its entries are walked.
TEST_F(SyncEngineReliability, AManifestOfTooManyEntriesIsRefused)
{
    const qint64 bound = tesmora::ManifestBounds::program().files;
    QByteArray text = R"({"files": [)";
    text.reserve(3 * bound + 16);
    for (qint64 i = 0; i <= bound; ++i)
        text += i ? ",{}" : "{}";
    text += "]}";
    seedDrive({{"Tesmora/index.json", text}});
    EXPECT_EQ(finalText(runCore(true)),
              "FAILED Download failed: The list of backed-up files on Google Drive names more files than this "
              "program restores, so nothing was restored: a new backup replaces it");
}
