// The updater against the stand-in feed and archives: what a check answers, what a
// download leaves in its folder or why it fails, that each operation reads only its own
// messages, and how the installer is started.
#include "scripts/updater/ApplicationUpdater.h"

#include "kit/core/Application.h"
#include "kit/core/ExitEvent.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "platform/FileIO.h"
#include "scripts/updater/ApplicationUpdateEvent.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tesmora;
using testing_support::FakeServer;
using testing_support::makeTempDir;
using testing_support::treeBelow;
using testing_support::waitUntil;

namespace {

// One event as the listener recorded it. The value is an invalid QVariant when the event is not an
// ApplicationUpdateEvent, so isNull() covers that case as well as an event that carries nothing.
struct Seen {
    QString type;
    QVariant value;
};

class ApplicationUpdaterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Two listeners offer the same paths, so a test can ask for one feed or archive over plain
        // http and over https and see that the scheme alone decides.
        testing_support::startForSuite(server, {QStringLiteral("http"), QStringLiteral("https")}, {QStringLiteral("updater")});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }

    void SetUp() override
    {
        kit::WindowAttributes attributes;
        attributes.width = 200;
        attributes.height = 100;
        attributes.hidden = true;
        window = std::make_unique<kit::Window>(attributes);
        source = new kit::Sprite;
        window->stage()->addChild(source);
        // Installer folders go to a temporary folder of this test alone, so that what lies
        // beside them can be checked.
        tmp = makeTempDir(QStringLiteral("tmp"));
        // Has to be set before a download starts, because downloadUpdate() looks up the temporary
        // folder during the call.
        qputenv("TMPDIR", tmp.toUtf8());
        updater = std::make_unique<ApplicationUpdater>(source);
        // The version feeds are compared with unless a test sets another one; against it the feed
        // "newer", with 0.0.4, counts as an update.
        updater->currentVersion = QStringLiteral("0.0.3");
        for (const QString& type : {ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE, ApplicationUpdateEvent::UPDATE_ERROR,
                                    ApplicationUpdateEvent::DOWNLOAD_PROGRESS, ApplicationUpdateEvent::DOWNLOAD_ERROR,
                                    ApplicationUpdateEvent::INSTALLER_READY})
            updater->addEventListener(type, [this](kit::Event& e) {
                // The conversion can give null, hence the test before value() is called.
                const auto* typed = e.as<ApplicationUpdateEvent>();
                seen.push_back({e.type(), typed ? typed->value() : QVariant()});
            });
    }
    void TearDown() override
    {
        // The updater goes before the window, the reverse of SetUp, since it was built on a sprite
        // that sits on the window's stage.
        updater.reset();
        window.reset();
        qunsetenv("TMPDIR");
        // One test alone sets this, but environment variables outlive the fixture, so it is
        // cleared here even when that test stops early at a failed assertion.
        qunsetenv("TESMORA_TEST_INSTALLER_MARKER");
    }

    static QString feedUrl(const QString& name, const QString& listener = QStringLiteral("https"))
    {
        return server->url(QStringLiteral("/updater/feed/%1.xml").arg(name), listener);
    }
    // The name is appended as it is, so an empty one gives an address ending in /archive/ and ".."
    // stays a last segment of its own; the failure rows depend on both.
    static QString archiveUrl(const QString& name, const QString& listener = QStringLiteral("https"))
    {
        return server->url(QStringLiteral("/updater/archive/") + name, listener);
    }
    // The server keeps its list across the tests of the suite, so the number includes earlier
    // requests. Callers take it before and after an operation and compare the two.
    static int requestsTo(const QString& prefix)
    {
        int n = 0;
        for (const auto& r : server->requests())
            n += r.path.startsWith(prefix) ? 1 : 0;
        return n;
    }

    bool seenType(const QString& type) const
    {
        return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.type == type; });
    }
    // Runs frames until an event of one of the types arrives.
    bool waitFor(const QStringList& types, int timeoutMs = 20000)
    {
        // An event that is already in seen satisfies this at once. Clear seen before starting an
        // operation, or the wait ends on the answer to the previous one.
        return waitUntil([&] { return std::any_of(types.begin(), types.end(), [&](const QString& t) { return seenType(t); }); },
                         timeoutMs);
    }
    bool waitForDownloadEnd()
    {
        // Progress is left out on purpose: it may come before either of these two, and it does not
        // end a download.
        return waitFor({ApplicationUpdateEvent::INSTALLER_READY, ApplicationUpdateEvent::DOWNLOAD_ERROR});
    }
    // Reads the named feed into the updater, as a check does.
    void checkFeed(const QString& name)
    {
        updater->updateCheckURL = feedUrl(name);
        updater->check();
        // A failed assertion here leaves this helper only, not the test that called it; the caller
        // then carries on with seen still holding what came in.
        ASSERT_TRUE(waitFor({ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE, ApplicationUpdateEvent::UPDATE_ERROR}));
        // With the check's answer dropped, the list a test compares later starts with the first
        // event of its download.
        seen.clear();
    }
    QStringList types() const
    {
        QStringList list;
        for (const Seen& s : seen)
            list << s.type;
        return list;
    }

    // Static because the suite's set-up and tear-down run without a fixture object; inline lets it
    // be defined inside the class.
    static inline FakeServer* server = nullptr;
    std::unique_ptr<kit::Window> window;
    kit::Sprite* source = nullptr;
    QString tmp;
    // Held by pointer so that a test can destroy it in the middle of a download.
    std::unique_ptr<ApplicationUpdater> updater;
    // One list for all five event types, in order of arrival, so comparing types() checks the
    // order and the absence of extra events together.
    std::vector<Seen> seen;
};

// Each row runs a complete check with the same updater, so the rows also show that an error leaves
// it able to check again.
TEST_F(ApplicationUpdaterTest, CheckAnswersWhetherTheFeedsVersionIsNewer)
{
    struct Row {
        const char* feed;
        const char* listener;
        const char* running;
        const char* outcome; // "true", "false" or "error"
        const char* why;
    };
    // In the row patch-ten a comparison of texts would go wrong: "10" sorts before "9" because '1'
    // is less than '9'. As numbers 10 is greater, so the answer is true.
    const Row rows[] = {
        {"equal", "https", "0.0.3", "false", "the same version"},
        {"newer", "https", "0.0.3", "true", "0.0.4 against 0.0.3"},
        {"patch-ten", "https", "0.0.9", "true", "numbers, not texts: 10 after 9"},
        {"three-part", "https", "1.2", "false", "a missing patch is never smaller"},
        {"malformed", "https", "0.0.3", "error", "not well-formed"},
        {"missing-field", "https", "0.0.3", "error", "no description"},
        {"nested", "https", "0.0.3", "error", "a field holding an element"},
        {"bad-sha256", "https", "0.0.3", "error", "a digest that is not 64 hex digits"},
        {"wrong-root", "https", "0.0.3", "error", "no update element"},
        {"newer", "http", "0.0.3", "error", "a plain http feed is not fetched"},
        {"no-such-feed", "https", "0.0.3", "error", "404"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.feed) + " over " + row.listener + ": " + row.why);
        seen.clear();
        updater->currentVersion = QString::fromLatin1(row.running);
        updater->updateCheckURL = feedUrl(QString::fromLatin1(row.feed), QString::fromLatin1(row.listener));
        // The https row for the same feed has already added to this count, so only the difference
        // across this one check tells whether the http row reached the server.
        const int httpRequests = requestsTo(QStringLiteral("/updater/feed/newer"));
        updater->check();
        // check() must return before it reports, even for an address it refuses without a request.
        // A caller can therefore rely on the answer not arriving inside its own call.
        EXPECT_TRUE(seen.empty()) << "events come on a later frame";
        ASSERT_TRUE(waitFor({ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE, ApplicationUpdateEvent::UPDATE_ERROR}));
        ASSERT_EQ(seen.size(), 1u);
        const QString outcome = QString::fromLatin1(row.outcome);
        if (outcome == QLatin1String("error")) {
            EXPECT_EQ(seen[0].type, ApplicationUpdateEvent::UPDATE_ERROR);
            EXPECT_TRUE(seen[0].value.isNull()) << "the error text is not passed on";
        } else {
            EXPECT_EQ(seen[0].type, ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE);
            // The answer is a bool inside the event's value: false is a successful check that
            // found nothing newer, which is different from UPDATE_ERROR.
            EXPECT_EQ(seen[0].value, QVariant(outcome == QLatin1String("true")));
        }
        if (QLatin1String(row.listener) == QLatin1String("http")) {
            EXPECT_EQ(requestsTo(QStringLiteral("/updater/feed/newer")), httpRequests) << "nothing fetched";
        }
        EXPECT_FALSE(updater->isChecking());
    }
    // An empty address is the one case here that gives no event to wait for, so the state is read
    // straight after the call.
    updater->updateCheckURL.clear();
    seen.clear();
    updater->check();
    EXPECT_FALSE(updater->isChecking()) << "no address, no check";
}

TEST_F(ApplicationUpdaterTest, AFeedIsReadOnlyWhenItIsSmall)
{
    // The two sizes enclose the limit from both sides: 600 kB must pass and 2 MB must not, so the
    // limit can move between them without touching this test.
    const struct {
        const char* feed;
        const char* outcome;
        const char* why;
    } rows[] = {
        {"padded-600k", "update-status-available", "600 kB: far more than a feed needs, still read"},
        {"padded-2m", "update-check-error", "2 MB: refused, not held in memory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        seen.clear();
        updater->updateCheckURL = feedUrl(QString::fromLatin1(row.feed));
        updater->check();
        ASSERT_TRUE(waitFor({ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE, ApplicationUpdateEvent::UPDATE_ERROR}));
        // The expected types are written out as texts here, which also pins the strings behind the
        // two constants.
        EXPECT_EQ(types(), QStringList{QString::fromLatin1(row.outcome)});
    }
}

TEST_F(ApplicationUpdaterTest, GoodArchiveLeavesTheInstallerAndWhatItNeedsBesideTheDownload)
{
    checkFeed(QStringLiteral("good"));
    // The total comes from the size in the feed. Without it no percentage can be worked out, and
    // the progress event expected below would be missing.
    ASSERT_GT(updater->totalBytes, 0);
    updater->downloadUpdate();
    ASSERT_TRUE(waitForDownloadEnd());
    // A single progress event, sent once the whole archive is in, then readiness; 100 is the
    // number of bytes received over the number announced.
    ASSERT_EQ(types(), QStringList({ApplicationUpdateEvent::DOWNLOAD_PROGRESS, ApplicationUpdateEvent::INSTALLER_READY}));
    EXPECT_DOUBLE_EQ(seen[0].value.toDouble(), 100.0);
    EXPECT_EQ(updater->downloadedBytes, updater->totalBytes);

    ASSERT_TRUE(updater->downloadedInstallerDirectory);
    const QString folder = updater->downloadedInstallerDirectory->nativePath();
    EXPECT_EQ(QFileInfo(folder).absolutePath(), tmp) << "in the system's temporary folder";
    // Hidden entries are counted too, so a leftover whose name begins with a dot would make this
    // more than one.
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask keeps the nine permission bits; 0700 lets the owner alone list, enter or change the
    // folder that a program will be started from.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a private folder";
    // The archive is unpacked into the folder it was downloaded to, which is why good.zip is in
    // the list. Folders carry a trailing slash, and sub/ was made for the file in it.
    EXPECT_EQ(treeBelow(folder), QStringList({"Tesmora.exe", "good.zip", "sub/", "sub/plain.txt"}))
        << "resource forks, ._ files and folder entries are skipped";
    EXPECT_EQ(updater->downloadedFile->nativePath(), folder + QStringLiteral("/good.zip"));
    EXPECT_EQ(platform::readFile(folder + QStringLiteral("/sub/plain.txt")), QByteArray("plain file\n"));
    EXPECT_FALSE(updater->isDownloading());
}

TEST_F(ApplicationUpdaterTest, FeedDetailsThatChangeWhatADownloadReports)
{
    struct Row {
        const char* feed;
        QStringList types;
        double progress;
        const char* why;
    };
    // A size that is not a number does not stop the download; it only takes away the percentage.
    // The second row shows that a digest is trimmed and compared without regard to case.
    const Row rows[] = {
        {"size-abc", {ApplicationUpdateEvent::INSTALLER_READY}, 0, "no size: no progress"},
        {"good-upper-sha", {ApplicationUpdateEvent::DOWNLOAD_PROGRESS, ApplicationUpdateEvent::INSTALLER_READY}, 100,
         "digest in upper case with white space around it"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.feed) + ": " + row.why);
        checkFeed(QString::fromLatin1(row.feed));
        updater->downloadUpdate();
        ASSERT_TRUE(waitForDownloadEnd());
        EXPECT_EQ(types(), row.types);
        if (row.progress > 0) {
            EXPECT_DOUBLE_EQ(seen[0].value.toDouble(), row.progress);
        }
    }
}

TEST_F(ApplicationUpdaterTest, EveryDownloadFailureSaysWhatFailedAndNeverReportsReady)
{
    // The path is that of an ordinary file, so creating a folder below it fails whatever rights
    // the user running the tests has.
    const QString notAFolder = makeTempDir(QStringLiteral("plain")) + QStringLiteral("/file");
    platform::writeFileAtomic(notAFolder, "a file where the temporary folder should be");
    struct Row {
        const char* feed;    // read first, when set
        QString url;         // else the address downloaded, with no size or digest
        QString tmpdir;      // TMPDIR for this row, when set
        double progress;     // 0: none expected
        const char* message; // part of the error text
        bool fetched;
        const char* why;
    };
    // The progress column tells how far a row gets. With double-size the feed announces twice the
    // real length, so the transfer ends at 50 percent. The rows with 100 receive everything and
    // fail on the digest or in the archive. The rows with 0 fail before any archive has arrived.
    const Row rows[] = {
        {"missing-archive", {}, {}, 0, "no longer offers it", true, "a 404"},
        {nullptr, archiveUrl(QStringLiteral("good.zip"), QStringLiteral("http")), {}, 0, "secure (https)", false, "plain http"},
        {nullptr, archiveUrl(QString()), {}, 0, "(https) address of a file", false, "an empty last segment"},
        {nullptr, archiveUrl(QStringLiteral(".")), {}, 0, "(https) address of a file", false, "a last segment ."},
        {nullptr, archiveUrl(QStringLiteral("..")), {}, 0, "(https) address of a file", false, "a last segment .."},
        {"double-size", {}, {}, 50, "the download is damaged", true, "shorter than announced"},
        {"wrong-sha", {}, {}, 100, "the download is damaged", true, "a digest mismatch"},
        {"not-zip", {}, {}, 100, "the download is damaged", true, "no zip"},
        {"bzip2", {}, {}, 100, "the download is damaged", true, "an unsupported entry"},
        {"no-installer", {}, {}, 100, "the download is damaged", true, "the installer only in a subfolder"},
        {nullptr, archiveUrl(QStringLiteral("good.zip")), notAFolder, 0, "make room on the disk", false,
         "the folder cannot be made"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        if (row.feed) {
            checkFeed(QString::fromLatin1(row.feed));
        } else {
            // The address is put in directly, as though a feed had named it, because these rows
            // are about the download's own checks and not about reading a feed.
            updater->updateInfo = {row.url, QString(), QStringLiteral("0.0.0"), QString()};
            // Otherwise the size read from an earlier row's feed would still apply to this
            // address.
            updater->totalBytes = 0;
        }
        if (!row.tmpdir.isEmpty())
            qputenv("TMPDIR", row.tmpdir.toUtf8());
        // checkFeed() has done this already, but rows without a feed would still hold the events
        // of the row before.
        seen.clear();
        const int archiveRequests = requestsTo(QStringLiteral("/updater/archive/"));
        updater->downloadUpdate();
        // Restored straight after the call, since the folder has been chosen by then; the checks
        // below look into the usual temporary folder.
        qputenv("TMPDIR", tmp.toUtf8());
        ASSERT_TRUE(waitForDownloadEnd());

        QStringList expected;
        if (row.progress > 0)
            expected << ApplicationUpdateEvent::DOWNLOAD_PROGRESS;
        expected << ApplicationUpdateEvent::DOWNLOAD_ERROR;
        // The condition is never true, so this simply runs frames for 100 ms and gives a late
        // event time to show up in the comparison below.
        waitUntil([] { return false; }, 100); // nothing may follow the error
        ASSERT_EQ(types(), expected);
        if (row.progress > 0) {
            EXPECT_DOUBLE_EQ(seen[0].value.toDouble(), row.progress);
        }
        EXPECT_TRUE(seen.back().value.toString().contains(QLatin1String(row.message)))
            << seen.back().value.toString().toStdString();
        // A row that fetches makes exactly one request, so there is no second try after a failure;
        // a refused address makes none.
        EXPECT_EQ(requestsTo(QStringLiteral("/updater/archive/")) - archiveRequests, row.fetched ? 1 : 0);
        EXPECT_FALSE(updater->downloadedInstallerDirectory);
        EXPECT_EQ(treeBelow(tmp), QStringList()) << "a failed download leaves nothing in the temporary folder";
    }
}

TEST_F(ApplicationUpdaterTest, AnArchiveBeyondTheLimitsLeavesNothing)
{
    // Both archives arrive whole and pass the checks on the transfer, as the progress event shows;
    // it is the unpacking that turns them down.
    const struct {
        const char* feed;
        const char* message;
        const char* why;
    } rows[] = {
        {"lying-sizes", "the download is damaged", "647 bytes that claim 1.2 GB, no entry over the limit of one"},
        {"many-entries", "the download is damaged", "10 001 entries, one more than an installer may hold"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        checkFeed(QString::fromLatin1(row.feed));
        updater->downloadUpdate();
        ASSERT_TRUE(waitForDownloadEnd());
        ASSERT_EQ(types(), QStringList({ApplicationUpdateEvent::DOWNLOAD_PROGRESS, ApplicationUpdateEvent::DOWNLOAD_ERROR}));
        EXPECT_TRUE(seen.back().value.toString().contains(QLatin1String(row.message)))
            << seen.back().value.toString().toStdString();
        // downloadedFile keeps its path after a failure, which is how the folder that was removed
        // can still be named here.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(updater->downloadedFile->nativePath()).absolutePath()))
            << "not even the raw download stays";
        EXPECT_EQ(treeBelow(tmp), QStringList());
    }
}

TEST_F(ApplicationUpdaterTest, HostileNamesWriteNothingOutsideTheFolder)
{
    // The archive mixes entries that point outside the folder with a proper installer. Such
    // entries are left out one by one, and the download as a whole still ends in readiness.
    checkFeed(QStringLiteral("hostile"));
    updater->downloadUpdate();
    ASSERT_TRUE(waitForDownloadEnd());
    ASSERT_TRUE(seenType(ApplicationUpdateEvent::INSTALLER_READY));
    const QString folder = updater->downloadedInstallerDirectory->nativePath();
    EXPECT_EQ(treeBelow(folder), QStringList({"Tesmora.exe", "hostile.zip", "link/", "link/through-link.txt"}))
        << "the link entry was refused, so link/ is an ordinary folder";
    // The tree below tmp holds the installer folder itself and its contents: four entries inside
    // make five in all. A sixth would be something written beside the folder.
    EXPECT_EQ(treeBelow(tmp).size(), treeBelow(folder).size() + 1) << "nothing beside the installer folder";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs-escape.txt")));
    // The file would be here if the link entry had been created and the next entry written through
    // it.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/through-link.txt")));
}

TEST_F(ApplicationUpdaterTest, ACancelledDownloadsMessagesAreDroppedWhileItsWorkerFinishes)
{
    checkFeed(QStringLiteral("good"));
    updater->downloadUpdate();
    // Taken before the cancel and the second download, which gets a folder of its own and replaces
    // downloadedFile.
    const QString firstFolder = QFileInfo(updater->downloadedFile->nativePath()).absolutePath();
    // Cancelling makes the updater stop listening to this download; the worker itself goes on,
    // unlike when the updater is destroyed.
    updater->cancelUpdate();
    EXPECT_FALSE(updater->isDownloading());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(firstFolder + QStringLiteral("/Tesmora.exe")); }))
        << "the worker still completes the transfer and the unpacking";

    // This feed is chosen because its outcome differs in every event from the first download's: 50
    // and an error against 100 and readiness. A stray message from the first would be visible at
    // once.
    checkFeed(QStringLiteral("double-size"));
    updater->downloadUpdate();
    ASSERT_TRUE(waitForDownloadEnd());
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(types(), QStringList({ApplicationUpdateEvent::DOWNLOAD_PROGRESS, ApplicationUpdateEvent::DOWNLOAD_ERROR}))
        << "only the second download's events: none of the first one's progress or readiness";
    EXPECT_DOUBLE_EQ(seen[0].value.toDouble(), 50.0);
}

TEST_F(ApplicationUpdaterTest, DestroyingTheUpdaterStopsADownloadUnderWayAtOnce)
{
    // The stand-in sends the first half, then waits a minute before the rest.
    updater->updateInfo = {archiveUrl(QStringLiteral("good.zip")).replace(QStringLiteral("/archive/"),
                                                                         QStringLiteral("/slow-archive/60000/")),
                           QString(), QStringLiteral("0.0.0"), QString()};
    updater->totalBytes = 0;
    // Work left over from before has to be finished first, so that the wait after the reset
    // measures this download alone.
    ASSERT_TRUE(testing_support::waitForBackgroundWork());
    updater->downloadUpdate();
    // Copied now, because the updater that could name the file is gone when the folder is checked.
    const QString raw = updater->downloadedFile->nativePath();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(raw).size() > 0; }, 20000)) << "the first half arrives";
    QElapsedTimer clock;
    clock.start();
    updater.reset();
    ASSERT_TRUE(testing_support::waitForBackgroundWork(20000));
    // The limit of 10 seconds lies far from both outcomes: a stopped transfer ends almost
    // immediately, one that is waited for takes the full 60.
    EXPECT_LT(clock.elapsed(), 10000) << "not after the rest of the transfer";
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(raw).absolutePath())) << "the cancelled download's folder is removed";
    EXPECT_EQ(treeBelow(tmp), QStringList());
}

TEST_F(ApplicationUpdaterTest, ACheckDuringADownloadGetsItsOwnAnswer)
{
    checkFeed(QStringLiteral("good"));
    updater->downloadUpdate();
    updater->updateCheckURL = feedUrl(QStringLiteral("newer"));
    updater->check();
    // The two operations run side by side and may finish in either order, so the test waits for
    // both and then looks events up by type, not by position.
    ASSERT_TRUE(waitUntil([&] {
        return seenType(ApplicationUpdateEvent::INSTALLER_READY) &&
               seenType(ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE);
    }, 20000)) << types().join(QLatin1Char(' ')).toStdString();
    const auto status = std::find_if(seen.begin(), seen.end(), [](const Seen& s) {
        return s.type == ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE;
    });
    // The feed "good" was checked earlier and its answer cleared, so this true belongs to "newer":
    // 0.0.4 against the running 0.0.3.
    EXPECT_EQ(status->value, QVariant(true));
    EXPECT_FALSE(seenType(ApplicationUpdateEvent::UPDATE_ERROR));
    EXPECT_EQ(types().count(ApplicationUpdateEvent::INSTALLER_READY), 1);
}

TEST_F(ApplicationUpdaterTest, InstallerStartsDetachedFromItsFolderAndTheProgramExitsWithZero)
{
    checkFeed(QStringLiteral("good"));
    updater->downloadUpdate();
    ASSERT_TRUE(waitForDownloadEnd());
    ASSERT_TRUE(updater->downloadedInstallerDirectory);
    const QString folder = updater->downloadedInstallerDirectory->nativePath();
    const QString installer = folder + QStringLiteral("/Tesmora.exe");
    EXPECT_FALSE(QFileInfo(installer).permissions() & QFile::ExeOwner) << "archives carry no execute bit";
    const QString marker = makeTempDir(QStringLiteral("marker")) + QStringLiteral("/started");
    // The started program takes over the environment as it is at that moment, so the marker's path
    // must be set before startInstall().
    qputenv("TESMORA_TEST_INSTALLER_MARKER", marker.toUtf8());

    kit::Application application;
    std::vector<int> exitCodes;
    // The listener records every exit code, so the comparison below also fails if the program asks
    // to exit twice.
    application.addEventListener(kit::ExitEvent::EXIT,
                                 [&](kit::Event& e) { exitCodes.push_back(static_cast<kit::ExitEvent&>(e).exitCode()); });
    QString error;
    ASSERT_TRUE(updater->startInstall(&error)) << error.toStdString();
    // startInstall() has to add the execute bit itself before starting the file, given that
    // unpacking leaves it off.
    EXPECT_TRUE(QFileInfo(installer).permissions() & QFile::ExeOwner);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_FALSE(QFileInfo::exists(marker)) << "started, not waited for";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(marker); }, 10000));
    // The installer writes its working folder on the first line and a process id on the second.
    // Dropping empty parts removes the piece after the final line break.
    const QStringList lines = QString::fromUtf8(platform::readFile(marker)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], folder) << "run from its folder";
    EXPECT_NE(lines[1].toLongLong(), qint64(::getpid())) << "not our child: it outlives the program";
}

TEST_F(ApplicationUpdaterTest, AMissingOrUnstartableInstallerKeepsTheProgramRunning)
{
    struct Row {
        const char* feed;
        bool removeInstaller;
        const char* why;
    };
    // Both archives unpack and report readiness; the trouble shows only when the installer is
    // started, so startInstall() has to report it.
    const Row rows[] = {
        {"good", true, "the installer is gone"},
        {"not-a-program", false, "the installer is no program"},
    };
    kit::Application application;
    // Counted across both rows and expected to stay 0: exiting without a running installer would
    // leave the person with neither program.
    int exits = 0;
    application.addEventListener(kit::ExitEvent::EXIT, [&](kit::Event&) { ++exits; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        checkFeed(QString::fromLatin1(row.feed));
        updater->downloadUpdate();
        ASSERT_TRUE(waitForDownloadEnd());
        ASSERT_TRUE(updater->downloadedInstallerDirectory);
        if (row.removeInstaller)
            QFile::remove(updater->downloadedInstallerDirectory->nativePath() + QStringLiteral("/Tesmora.exe"));
        QString error;
        EXPECT_FALSE(updater->startInstall(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(exits, 0);
    }
}

} // namespace
