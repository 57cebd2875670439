// Backups against the Google and Drive stand-ins with a real sign-in: what is sent, the
// manifest on Drive and in the storage folder, failures, and the engine's run guard,
// poll and cancellation.
#include "SyncEngineFixture.h"

#include "platform/Crypto.h"
#include "scripts/drive/ManifestGenerator.h"
#include "scripts/events/NotificationEvent.h"
#include "support/Browser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sync_engine_test;
using testing_support::Browser;

namespace {

class SyncEngineBackup : public SyncEngineTest {
protected:
    Browser browser;

    void SetUp() override
    {
        SyncEngineTest::SetUp();
        signIn(browser.opened);
        // A storage folder as the program leaves it, with everything a backup leaves out.
        write("#data/saves.json", "[]");
        write("#data/alerts.json", "[{\"id\":1}]");
        write("#assets/covers/a.jpg", QByteArray(5000, 'a'));
        write("#assets/thumbs/a.jpg", QByteArray(700, 't'));
        write("consent.json", "{}");
        write("start", "");
        write("#assets/search_thumb/s.jpg", "s");
        write("logs/index.json", "{}");
        ASSERT_TRUE(QFile::exists(local("#data/user_tokens.json")));
    }

    const QStringList sentFiles = {"Tesmora/#assets/covers/a.jpg", "Tesmora/#assets/thumbs/a.jpg",
                                   "Tesmora/#data/alerts.json", "Tesmora/#data/saves.json"};

    QStringList drivePaths()
    {
        QStringList paths;
        for (const auto& [path, content] : driveFiles())
            paths << path;
        return paths;
    }
    JsonValue driveManifest() { return platform::parseJson(driveFiles().at("Tesmora/index.json")); }
    static QStringList manifestPaths(const JsonValue& manifest)
    {
        QStringList paths;
        for (const JsonValue& entry : manifest["files"])
            paths << platform::toQString(entry["path"]);
        return paths;
    }
};

} // namespace

TEST_F(SyncEngineBackup, FirstBackupSendsAllButTheExcludedThenTheManifest)
{
    const auto posted = runCore(false);
    EXPECT_EQ(finalText(posted), "COMPLETED Sync completes");
    ASSERT_GE(posted.size(), 4u);
    EXPECT_EQ(posted[0].phase, "Checking remote");
    EXPECT_EQ(posted[1].phase, "Generating manifest");
    const SyncProgressMessage& last = posted[posted.size() - 2];
    EXPECT_EQ(last.phase, "Upload in progress: 5/5");
    EXPECT_EQ(last.current, 5);
    EXPECT_EQ(last.total, 5);
    EXPECT_EQ(last.currentFile, "index.json");
    EXPECT_EQ(posted[2].currentFile, "a.jpg");

    EXPECT_EQ(drivePaths(), sentFiles + QStringList{"Tesmora/index.json"});
    EXPECT_EQ(driveFiles().at("Tesmora/#assets/covers/a.jpg"), QByteArray(5000, 'a'));
    // The manifest names every file, the left-out ones too, and is the local copy.
    const QByteArray manifestText = driveFiles().at("Tesmora/index.json");
    EXPECT_EQ(read("index.json"), manifestText);
    const JsonValue manifest = driveManifest();
    const QStringList listed = manifestPaths(manifest);
    for (const char* relative : {"#data/saves.json", "#data/user_tokens.json", "consent.json", "start",
                                 "#assets/search_thumb/s.jpg", "logs/index.json"})
        EXPECT_TRUE(listed.contains(local(relative))) << relative;
    EXPECT_EQ(manifest["app"], "Tesmora");
    EXPECT_EQ(manifest["schema"], 1);
    EXPECT_EQ(manifest["files"][0]["sha256"], platform::sha256Hex(QByteArray(5000, 'a')).toStdString());
}

TEST_F(SyncEngineBackup, LaterBackupsSendOnlyWhatChangedOrNothing)
{
    ASSERT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");

    size_t mark = server->requests().size();
    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Nothing to upload");
    EXPECT_EQ(uploadsSince(mark), 0);

    write("#data/saves.json", "[{\"_id\":\"x\"}]");
    write("#assets/search_thumb/t.jpg", "ignored");
    mark = server->requests().size();
    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    EXPECT_EQ(uploadsSince(mark), 2) << "the changed file and the manifest";
    EXPECT_EQ(driveFiles().at("Tesmora/#data/saves.json"), "[{\"_id\":\"x\"}]");

    // A deletion alone still records itself in the manifest.
    QFile::remove(local("#assets/thumbs/a.jpg"));
    mark = server->requests().size();
    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    EXPECT_EQ(uploadsSince(mark), 1);
    EXPECT_FALSE(manifestPaths(driveManifest()).contains(local("#assets/thumbs/a.jpg")));
    EXPECT_EQ(drivePaths().count("Tesmora/#data/saves.json"), 1);
}

TEST_F(SyncEngineBackup, ExclusionsLookOnlyInsideTheStorageFolder)
{
    const QString inStart = testing_support::makeTempDir(QStringLiteral("s")) + QStringLiteral("/start/Tesmora");
    platform::writeFileAtomic(inStart + QStringLiteral("/#data/saves.json"), "[1]");
    platform::writeFileAtomic(inStart + QStringLiteral("/consent.json"), "{}");
    EXPECT_EQ(finalText(runCore(false, {}, {}, inStart)), "COMPLETED Sync completes");
    EXPECT_EQ(drivePaths(), QStringList({"Tesmora/#data/saves.json", "Tesmora/index.json"}));
}

TEST_F(SyncEngineBackup, AFailedUploadIsReportedAndRetriedAlone)
{
    // The third upload (alerts.json, in path order) is refused once; a reply without an
    // id counts as a failure too.
    driveControl(JsonValue{{"fail", {{{"path", "/upload/drive/v3/files"}, {"method", "POST"}, {"status", 200},
                                      {"body", "{\"kind\":\"drive#file\"}"}, {"query", "multipart"}, {"count", 1}}}}});
    const auto first = runCore(false);
    EXPECT_EQ(finalText(first), "FAILED Upload failed: 1 of 5 files were not uploaded");
    const QString failedPath = local("#assets/covers/a.jpg");
    EXPECT_FALSE(manifestPaths(driveManifest()).contains(failedPath)) << "no earlier entry: none kept";
    EXPECT_EQ(read("index.json"), driveFiles().at("Tesmora/index.json"));

    const size_t mark = server->requests().size();
    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    EXPECT_EQ(uploadsSince(mark), 2) << "the file that failed and the manifest";
    EXPECT_EQ(driveFiles().at("Tesmora/#assets/covers/a.jpg"), QByteArray(5000, 'a'));
    EXPECT_TRUE(manifestPaths(driveManifest()).contains(failedPath));
}

TEST_F(SyncEngineBackup, AFileDriveWillNotTakeFailsAloneTheRunGoesOn)
{
    // Drive answers 403 for one file it refuses (or a rate limit): not a revoked sign-in.
    driveControl(JsonValue{{"fail", {{{"path", "/upload/drive/v3/files"}, {"method", "POST"}, {"status", 403},
                                      {"body", "{}"}, {"query", "multipart"}, {"count", 1}}}}});
    EXPECT_EQ(finalText(runCore(false)), "FAILED Upload failed: 1 of 5 files were not uploaded");
    EXPECT_EQ(drivePaths().size(), 4) << "everything but the refused file";
}

TEST_F(SyncEngineBackup, ARemoteManifestThatCannotBeFetchedStopsTheRun)
{
    // The first search (for the folder "Tesmora") fails: not "absent".
    driveControl(JsonValue{{"fail", {{{"path", "/drive/v3/files"}, {"method", "GET"}, {"status", 500},
                                      {"body", "{}"}, {"count", 1}}}}});
    const size_t mark = server->requests().size();
    const auto posted = runCore(false);
    EXPECT_TRUE(finalText(posted).startsWith("FAILED Upload failed: ")) << finalText(posted).toStdString();
    EXPECT_EQ(uploadsSince(mark), 0);
    EXPECT_FALSE(QFile::exists(local("index.json")));
}

TEST_F(SyncEngineBackup, AnUnreadableRemoteManifestCountsAsAbsent)
{
    for (const QByteArray& text : {QByteArray("not json {"), QByteArray("{\"files\": 3}")}) {
        driveControl(JsonValue{{"reset", true}});
        seedDrive({{"Tesmora/index.json", text}});
        google_auth_test::clearTraced();
        EXPECT_EQ(finalText(runCore(false)), "COMPLETED Sync completes") << text.toStdString();
        EXPECT_EQ(drivePaths(), sentFiles + QStringList{"Tesmora/index.json"});
        EXPECT_TRUE(google_auth_test::tracedContains("The Drive manifest"));
    }
}

TEST_F(SyncEngineBackup, AnExpiredTokenIsRenewedARevokedOneEndsTheRun)
{
    control(R"({"expire_access": true})");
    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    EXPECT_EQ(drivePaths().size(), 5);

    write("#data/saves.json", "[2]");
    control(R"({"expire_access": true, "revoke_refresh": true})");
    const size_t mark = server->requests().size();
    const auto posted = runCore(false);
    EXPECT_TRUE(finalText(posted).startsWith("FAILED Upload failed: ")) << finalText(posted).toStdString();
    EXPECT_EQ(uploadsSince(mark), 0);
    EXPECT_EQ(driveFiles().at("Tesmora/#data/saves.json"), "[]");
}

TEST_F(SyncEngineBackup, AFolderThatCannotBeListedFailsInsteadOfSendingNothing)
{
    // A path too long to open stops the walk, for root as for anybody.
    int fd = ::open(QFile::encodeName(storage).constData(), O_RDONLY | O_DIRECTORY);
    const std::string name(250, 'd');
    for (int i = 0; i < 20 && fd >= 0; ++i) {
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(::openat(fd, "deep.txt", O_CREAT | O_WRONLY, 0644));
    ::close(fd);
    const size_t mark = server->requests().size();
    const auto posted = runCore(false);
    EXPECT_TRUE(finalText(posted).startsWith("FAILED Upload failed: Cannot list")) << finalText(posted).toStdString();
    EXPECT_EQ(uploadsSince(mark), 0);
}

TEST_F(SyncEngineBackup, CancellingKeepsBothManifestsAsTheyWere)
{
    ASSERT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    const QByteArray before = read("index.json");
    write("#data/saves.json", "[3]");
    write("#data/alerts.json", "[3]");
    int asked = 0;
    const auto posted = runCore(false, [&] { return ++asked > 1; });
    EXPECT_EQ(finalText(posted), "FAILED Process cancelled");
    EXPECT_EQ(read("index.json"), before);
    EXPECT_EQ(driveFiles().at("Tesmora/index.json"), before);
    EXPECT_EQ(driveFiles().at("Tesmora/#data/alerts.json"), "[3]") << "the file in flight was finished";
    EXPECT_EQ(driveFiles().at("Tesmora/#data/saves.json"), "[]");
}

// ---- The engine around the core ----

TEST_F(SyncEngineBackup, EngineRunsOneBackupAtATimeAndOnlyWhenSignedIn)
{
    SyncEngine& engine = makeEngine();
    engine.backupToDrive();
    ASSERT_TRUE(engine.isRunning());
    const int toasts = area->numChildren();
    engine.backupToDrive(); // refused with an error toast; the run goes on
    engine.restoreFromDrive();
    EXPECT_EQ(area->numChildren(), toasts + 2);
    EXPECT_EQ(recorded.created, std::vector<bool>{false});
    EXPECT_EQ(finish().phase, "Sync completes");
    EXPECT_EQ(recorded.messages.back().phaseType, SyncProgressType::COMPLETED);
    EXPECT_EQ(drivePaths().size(), 5);
    // The poll stops with the run and the engine takes the next one.
    const size_t seen = recorded.messages.size();
    waitUntil([] { return false; }, 400);
    EXPECT_EQ(recorded.messages.size(), seen);
    engine.backupToDrive();
    EXPECT_EQ(finish().phase, "Nothing to upload");

    // Signed out: nothing at all.
    ASSERT_TRUE(auth->clearSavedAuth().ok());
    const size_t mark = server->requests().size();
    engine.backupToDrive();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(recorded.created.size(), 2u);
    EXPECT_EQ(server->requests().size(), mark);
}

TEST_F(SyncEngineBackup, ClosingTheToastCancelsTheRun)
{
    SyncEngine& engine = makeEngine();
    const size_t mark = server->requests().size();
    engine.backupToDrive();
    ASSERT_TRUE(recorded.lastView);
    // Closed at once: the worker is still asking Drive for the manifest, before any file.
    tesmora::NotificationEvent close(tesmora::NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM,
                                     tesmora::NotificationType::WORKING);
    recorded.lastView->dispatchEvent(close);
    EXPECT_TRUE(engine.isRunning()) << "until the worker has seen the request";
    const SyncProgressMessage last = finish();
    EXPECT_EQ(last.phaseType, SyncProgressType::FAILED);
    EXPECT_EQ(last.phase, "Process cancelled");
    EXPECT_EQ(uploadsSince(mark), 0);
    EXPECT_FALSE(QFile::exists(local("index.json")));
    // Closing after the end only detaches the listener.
    if (recorded.lastView)
        recorded.lastView->dispatchEvent(close);
    EXPECT_FALSE(engine.isRunning());
}


// A name that is not valid UTF-8 in the storage folder: the rest of the folder is backed
// up, and the file is counted as not uploaded at every run, until it is renamed.
TEST_F(SyncEngineBackup, AFileNamedInBytesThatAreNotUtf8IsCountedAndTheRestGoesOn)
{
    const QByteArray badName = QFile::encodeName(local("#data")) + "/\xff" "bad.txt";
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "bad", 3), 3);
    ::close(fd);

    const QString expected = "FAILED Upload failed: 1 of 6 files were not uploaded (1 with a name that is not valid UTF-8)";
    EXPECT_EQ(finalText(runCore(false)), expected);
    EXPECT_EQ(drivePaths(), sentFiles + QStringList{"Tesmora/index.json"});
    for (const QString& path : manifestPaths(driveManifest()))
        EXPECT_FALSE(path.contains(QChar(0xFFFD))) << path.toStdString();
    EXPECT_EQ(finalText(runCore(false)),
              "FAILED Upload failed: 1 of 1 files were not uploaded (1 with a name that is not valid UTF-8)")
        << "not \"Nothing to upload\" while the file is not backed up";

    ASSERT_EQ(::rename(badName.constData(), QFile::encodeName(local("#data/good.txt")).constData()), 0);
    EXPECT_EQ(finalText(runCore(false)), "COMPLETED Sync completes");
    EXPECT_EQ(driveFiles().at("Tesmora/#data/good.txt"), "bad");
}

// A backup makes no manifest a restore would refuse: one at the bounds is sent and the
// restore brings every file back; with one file more, or a text longer than the bound, no
// backup is made and nothing is sent, and the end says why.
TEST_F(SyncEngineBackup, SendsNoManifestARestoreWouldRefuse)
{
    const tesmora::BackupManifest planned = tesmora::ManifestGenerator::generateSync(storage);
    const qint64 files = qint64(planned.files.size());
    // The time of generation is written with as many digits as it needs: a few bytes either way.
    const qint64 bytes = planned.toJson().size();
    const struct {
        tesmora::ManifestBounds bounds;
        bool made;
        const char* why;
    } cases[] = {
        {{files - 1, bytes + 16}, false, "one file more than a restore reads"},
        {{files, bytes - 16}, false, "a text longer than a restore reads"},
        {{files, bytes + 16}, true, "at the bounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        manifestBounds = c.bounds;
        const QString end = finalText(runCore(false));
        if (!c.made) {
            EXPECT_EQ(end, "FAILED Upload failed: The storage folder holds more files than a restore could bring "
                           "back, so this backup was not made: move the files that are not Tesmora's out of it");
            EXPECT_TRUE(driveFiles().empty()) << "nothing sent";
            continue;
        }
        EXPECT_EQ(end, "COMPLETED Sync completes");
        QDir(local("#assets")).removeRecursively();
        QFile::remove(local("#data/saves.json"));
        EXPECT_EQ(finalText(runCore(true)), "COMPLETED Sync completes");
        EXPECT_EQ(read("#assets/covers/a.jpg"), QByteArray(5000, 'a'));
        EXPECT_EQ(read("#data/saves.json"), "[]");
    }
}
