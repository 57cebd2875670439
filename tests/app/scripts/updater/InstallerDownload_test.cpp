// The download worker on its own, without an updater or frames: what it posts for each
// way its work can end, and the kind of failure its core gives against the stand-in.
#include "scripts/updater/InstallerDownload.h"

#include "platform/FileIO.h"
#include "platform/HttpRequest.h"
#include "platform/Zip.h"
#include "scripts/updater/ApplicationUpdateEvent.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <stdexcept>

#include <sys/resource.h>

using namespace tesmora;

namespace {

using DownloadKind = platform::FailureKind;

// The 42 is an arbitrary byte count, the same one reportingThen() passes on; these rows look at
// the folder only.
InstallerOutcome readyAt(const char* folder)
{
    return InstallerReady{QString::fromLatin1(folder), 42};
}
InstallerOutcome failedWith(DownloadKind kind, const char* sentence)
{
    return platform::Failure{kind, QString::fromLatin1(sentence), 0};
}

// Everything a queue holds, in order.
std::vector<UpdaterMessage> drain(UpdaterQueue& queue)
{
    // take() gives nothing once the queue is empty, which ends the loop. The messages are moved
    // out, so a second call on the same queue finds none.
    std::vector<UpdaterMessage> messages;
    while (std::optional<UpdaterMessage> message = queue.take())
        messages.push_back(std::move(*message));
    return messages;
}

// report() is run with made-up cores in place of a real download, so each way to end can be
// produced without a server. It has to turn a returned outcome or a thrown error into one final
// message.
TEST(InstallerDownloadWorker, EveryWayOutPostsExactlyOneOutcome)
{
    struct Row {
        const char* why;
        InstallerDownload::Core core;
        bool progress;       // a progress message comes first
        const char* outcome; // the type of the last message
        const char* text;    // part of its text
        const char* hidden;  // never in it (an exception's own words)
    };
    // The error is captured with its own type, so a ZipError is thrown as a ZipError and meets the
    // handler meant for it. The return type is spelled out because the body returns nothing it
    // could be deduced from.
    const auto throwing = [](auto error) {
        return InstallerDownload::Core([error](const InstallerDownload::Progress&) -> InstallerOutcome { throw error; });
    };
    // Puts one progress report in front of another core, which may itself be a throwing one; that
    // is how the last row is built.
    const auto reportingThen = [](InstallerDownload::Core then) {
        return InstallerDownload::Core([then](const InstallerDownload::Progress& progress) {
            progress(100.0, 42);
            return then(progress);
        });
    };
    // A failure that is returned keeps its sentence, while an exception's text is replaced: "Not a
    // zip archive" becomes a message that the download is damaged. The last column makes sure
    // paths and internal names do not reach the person.
    const Row rows[] = {
        {"ready", [](const auto&) { return readyAt("/tmp/x"); }, false,
         "event-installer-ready", "/tmp/x", nullptr},
        {"a failure it returns", [](const auto&) { return failedWith(DownloadKind::Transport, "Http Error #404"); },
         false, "download-file-error", "Http Error #404", nullptr},
        {"cancelled", [](const auto&) { return failedWith(DownloadKind::Cancelled, "The download was cancelled"); },
         false, "download-file-error", "cancelled", nullptr},
        {"a damaged archive", throwing(platform::ZipError(QStringLiteral("Not a zip archive"))), false,
         "download-file-error", "the download is damaged", "Not a zip archive"},
        {"a file error", throwing(platform::IoError(QStringLiteral("Cannot write /x: No space left on device"))), false,
         "download-file-error", "make room on the disk", "/x"},
        {"any other error", throwing(std::runtime_error("vector::_M_range_check")), false, "download-file-error",
         "could not be", "_M_range_check"},
        {"out of memory", throwing(std::bad_alloc()), false, "download-file-error", "memory", "bad_alloc"},
        {"not even an exception class", throwing(7), false, "download-file-error", "could not be", nullptr},
        {"progress, then ready", reportingThen([](const auto&) { return readyAt("/tmp/y"); }),
         true, "event-installer-ready", "/tmp/y", nullptr},
        {"progress, then an error", reportingThen(throwing(std::logic_error("invariant"))), true, "download-file-error",
         "could not be", "invariant"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new queue for each row, so the exact count below cannot include messages of the row
        // before.
        UpdaterQueue queue;
        // The row that throws 7 is the strictest: an int is not a std::exception, so a handler for
        // that class alone would let it out.
        EXPECT_NO_THROW(InstallerDownload::report(queue, row.core));
        const std::vector<UpdaterMessage> messages = drain(queue);
        // The exact count matters: no message would leave the updater waiting, and a second
        // outcome would contradict the first.
        ASSERT_EQ(messages.size(), row.progress ? 2u : 1u);
        if (row.progress) {
            EXPECT_EQ(messages.front().type, ApplicationUpdateEvent::DOWNLOAD_PROGRESS);
            EXPECT_DOUBLE_EQ(messages.front().number, 100.0);
        }
        const UpdaterMessage& last = messages.back();
        EXPECT_EQ(last.type, QLatin1String(row.outcome));
        EXPECT_TRUE(last.text.contains(QLatin1String(row.text))) << last.text.toStdString();
        if (row.hidden) {
            EXPECT_FALSE(last.text.contains(QLatin1String(row.hidden))) << last.text.toStdString();
        }
    }
}

// While it lives, no file of this process may grow beyond limit bytes: a write past it
// fails as on a full disk.
class DownloadFileSizeLimit {
public:
    explicit DownloadFileSizeLimit(rlim_t limit)
    {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error the download can handle, so it is set before the limit is
        // lowered.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        rlimit narrow = _old;
        // Only the soft limit is lowered. The hard one stays as it was, because a process without
        // special rights could not raise it again in the destructor.
        narrow.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &narrow);
    }
    ~DownloadFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        // Comes after the limit is back, so there is no moment with the narrow limit and the
        // default, fatal handling together.
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    // The limit and the handler belong to the whole process, every thread included, so an object
    // of this class should live just as long as the download it is for.
    rlimit _old {};
    void (*_oldHandler)(int) = nullptr;
};

// The shared server and a download that is known to work. Tests change one thing in that download,
// then call fetch() for the outcome itself or run() for the messages and the tidying up.
class InstallerDownloadCore : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new testing_support::FakeServer({QStringLiteral("http"), QStringLiteral("https")},
                                                 {QStringLiteral("updater")});
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
        server->trustTestCa();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // A download of the stand-in's good archive into a fresh folder, its size and digest
    // checked.
    static InstallerDownload goodDownload(const QString& path = QStringLiteral("/updater/archive/good.zip"))
    {
        // The size and digest are taken from the archive as served, so both checks pass until a
        // test alters a field. Each call makes a new folder, which keeps one row's files out of
        // the next row's checks.
        InstallerDownload download;
        download.url = server->url(path, QStringLiteral("https"));
        download.folder = testing_support::makeTempDir(QStringLiteral("download"));
        download.file = download.folder + QStringLiteral("/good.zip");
        download.expectedSize = goodBytes();
        download.sha256 = goodDigest();
        return download;
    }
    // The good archive as the stand-in serves it.
    static const QByteArray& goodArchive()
    {
        // Fetched at the first call and kept for the rest of the process, so the server must be
        // running by then; later calls make no request.
        static const QByteArray bytes =
            platform::HttpRequest(server->url(QStringLiteral("/updater/archive/good.zip"), QStringLiteral("https"))).send().body;
        return bytes;
    }
    static qint64 goodBytes() { return goodArchive().size(); }
    static QString goodDigest()
    {
        // SHA-256 gives 32 bytes, which become the 64 lower-case hex digits a feed would carry.
        return QString::fromLatin1(QCryptographicHash::hash(goodArchive(), QCryptographicHash::Sha256).toHex());
    }

    static inline testing_support::FakeServer* server = nullptr;
};

TEST_F(InstallerDownloadCore, EachFailureHasItsKindAndLeavesNoInstaller)
{
    const QString notAFolder = testing_support::makeTempDir(QStringLiteral("plain")) + QStringLiteral("/file");
    platform::writeFileAtomic(notAFolder, "a file where the installer folder should be");
    struct Row {
        const char* why;
        // Applied to a download that is otherwise right, so the failure can be put down to this
        // one change.
        std::function<void(InstallerDownload&)> change;
        rlim_t fileSizeLimit; // 0: none
        platform::FailureKind kind;
        const char* sentence; // part of it
    };
    // Doubling expectedSize leaves the digest correct, so that row fails on the length alone. The
    // row with the full disk changes nothing in the download: its limit of 64 bytes stops the file
    // soon after it is begun.
    const Row rows[] = {
        {"plain http", [](InstallerDownload& d) { d.url.replace(QStringLiteral("https:"), QStringLiteral("http:")); }, 0,
         platform::FailureKind::Refused, "https"},
        {"no such archive", [](InstallerDownload& d) { d.url.replace(QStringLiteral("good.zip"), QStringLiteral("none.zip")); },
         0, platform::FailureKind::NotFound, "no longer offers it"},
        {"a digest that does not match", [](InstallerDownload& d) { d.sha256 = QString(64, QLatin1Char('0')); }, 0,
         platform::FailureKind::Damaged, "the download is damaged"},
        {"shorter than announced", [](InstallerDownload& d) { d.expectedSize *= 2; }, 0, platform::FailureKind::Damaged,
         "the download is damaged"},
        {"the disk fills up", [](InstallerDownload&) {}, 64, platform::FailureKind::Disk, "make room on the disk"},
        {"the folder cannot be written",
         [&](InstallerDownload& d) {
             d.folder = notAFolder;
             d.file = notAFolder + QStringLiteral("/good.zip");
         },
         0, platform::FailureKind::Disk, "make room on the disk"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        InstallerDownload download = goodDownload();
        row.change(download);
        // Declared outside the inner block so that the result outlives the limit on file sizes.
        std::optional<InstallerOutcome> outcome;
        {
            // Created only when the row asks for it, since a limit of 0 would forbid writing
            // altogether. It ends with this block, before the checks, whose own output might be
            // going to a file.
            std::optional<DownloadFileSizeLimit> limit;
            if (row.fileSizeLimit)
                limit.emplace(row.fileSizeLimit);
            outcome.emplace(download.fetch());
        }
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->failure().kind, row.kind) << platform::failureKindName(outcome->failure().kind);
        EXPECT_TRUE(outcome->failure().sentence.contains(QLatin1String(row.sentence)))
            << outcome->failure().sentence.toStdString();
        EXPECT_FALSE(QFileInfo::exists(download.folder + QStringLiteral("/Tesmora.exe")));
    }
    // The control for the table: without it, a mistake in goodDownload() could make the rows fail
    // for a reason other than their change.
    InstallerDownload good = goodDownload();
    const InstallerOutcome ready = good.fetch();
    ASSERT_TRUE(ready.ok()) << ready.failure().sentence.toStdString();
    EXPECT_EQ(ready.value().folder, good.folder);
    EXPECT_EQ(ready.value().bytes, goodBytes());
    EXPECT_TRUE(QFileInfo::exists(good.folder + QStringLiteral("/Tesmora.exe"))) << "the same download, unchanged, works";
}

// An installer that trickles in (a byte every 100 ms) is stopped within the lowest rate's
// window, and the person reads that the maker's server was too slow.
TEST_F(InstallerDownloadCore, ADownloadThatTricklesIsStoppedAndSaidToBeTooSlow)
{
    // Given a name so that it lives until the test ends; an unnamed temporary would be gone before
    // the transfer starts.
    const testing_support::ShortRateWindow window;
    InstallerDownload download = goodDownload();
    // At one byte every 100 ms the 100000 bytes would take 10000 seconds, close to three hours, so
    // an end within 8 seconds can only come from the transfer being stopped.
    download.url = server->url(QStringLiteral("/drip/100000?every=100"), QStringLiteral("https"));
    download.expectedSize = 100000;
    QElapsedTimer clock;
    clock.start();
    const InstallerOutcome outcome = download.fetch();
    EXPECT_LT(clock.elapsed(), 8000);
    ASSERT_FALSE(outcome.ok());
    // The kind is Transport and not Damaged, although the file is short: the cause is the
    // connection, and trying again may help.
    EXPECT_EQ(outcome.failure().kind, platform::FailureKind::Transport) << platform::failureKindName(outcome.failure().kind);
    EXPECT_EQ(outcome.failure().sentence,
              QStringLiteral("The update could not be downloaded: the maker's server sent it too slowly. Check the "
                             "internet connection and try again."));
    EXPECT_FALSE(QFileInfo::exists(download.folder + QStringLiteral("/Tesmora.exe")));
}

// The feed says how large the archive is: a reply that goes on past that (or announces
// more) stops at the announced size and a small margin, not at the client's general cap,
// and what the failed download wrote is removed before the failure is told.
TEST_F(InstallerDownloadCore, TheTransferStopsAtTheAnnouncedSizeAndLeavesNothing)
{
    // The first two rows have no end to wait for, so the limit must act while bytes arrive. The
    // third announces 5000000 bytes against 1000. The last has no size from the feed, which leaves
    // MAX_DOWNLOAD_BYTES as the limit and exceeds it by a single byte.
    const struct {
        const char* why;
        QString path;
        qint64 announced; // by the feed; 0: no size
        const char* sentence;
    } rows[] = {
        {"an endless reply, 1000 bytes announced", QStringLiteral("/updater/endless/update.zip"), 1000,
         "larger than announced"},
        {"an endless reply, 1 MiB announced", QStringLiteral("/updater/endless/update.zip"), 1 << 20,
         "larger than announced"},
        {"a reply announcing more than the feed", QStringLiteral("/updater/announced/5000000/update.zip"), 1000,
         "larger than announced"},
        {"no size in the feed, a reply announcing more than any update",
         QStringLiteral("/updater/announced/%1/update.zip").arg(InstallerDownload::MAX_DOWNLOAD_BYTES + 1), 0,
         "larger than any update"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        InstallerDownload download;
        download.url = server->url(row.path, QStringLiteral("https"));
        download.folder = testing_support::makeTempDir(QStringLiteral("endless"));
        download.file = download.folder + QStringLiteral("/update.zip");
        download.expectedSize = row.announced;
        UpdaterQueue queue;
        {
            // Far above the announced sizes, far below the client's own cap of 512 MiB.
            DownloadFileSizeLimit limit(16 << 20);
            // The file limit is 16777216 bytes. A transfer that ran on past the announced size
            // would hit it and fail as a full disk, with another sentence than the one expected.
            // run() is used here because it posts the failure and removes the folder.
            download.run(queue);
        }
        const std::vector<UpdaterMessage> messages = drain(queue);
        // Guards the calls to back() below, which must not be made on an empty vector.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().type, ApplicationUpdateEvent::DOWNLOAD_ERROR);
        EXPECT_TRUE(messages.back().text.contains(QLatin1String(row.sentence))) << messages.back().text.toStdString();
        // The folder itself has to be gone, not just the installer in it, and this is checked
        // after run() has returned.
        EXPECT_FALSE(QFileInfo::exists(download.folder)) << "nothing of the download is left";
    }
}

TEST_F(InstallerDownloadCore, CancellingStopsATransferUnderWayAtOnce)
{
    // The stand-in sends the first half, then waits a minute before the rest.
    const InstallerDownload download = goodDownload(QStringLiteral("/updater/slow-archive/60000/good.zip"));
    // Written by the worker and read by the test without a lock, which works because the test
    // reads it only after waitFinished() has succeeded.
    std::optional<InstallerOutcome> outcome;
    platform::BackgroundJob job = platform::startInBackground(
        [&](const platform::CancelToken& token) { outcome.emplace(download.fetch(token)); });
    // However the test ends, the worker is gone before what it writes to.
    const std::shared_ptr<void> joined(nullptr, [&](void*) {
        // A shared_ptr runs its deleter even for a null pointer, so this happens on every way out
        // of the test. Being declared last, it is destroyed first, while the download, the outcome
        // and the job still exist. The cancel precedes the wait, or the wait could last as long as
        // the server's pause.
        job.cancel();
        job.waitFinished(std::chrono::seconds(20));
    });
    // Bytes in the file prove that the transfer has begun; a cancel before that would test a
    // download that had not started.
    ASSERT_TRUE(testing_support::spinUntil([&] { return QFileInfo(download.file).size() > 0; }, 20000))
        << "the first half arrives";
    QElapsedTimer clock;
    clock.start();
    job.cancel();
    ASSERT_TRUE(job.waitFinished(std::chrono::seconds(20)));
    EXPECT_LT(clock.elapsed(), 10000) << "not after the rest of the transfer";
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(outcome->ok());
    // The broken transfer must be told apart from a failing connection, so the kind is Cancelled
    // and not Transport.
    EXPECT_EQ(outcome->failure().kind, platform::FailureKind::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(download.folder + QStringLiteral("/Tesmora.exe")));
}

TEST_F(InstallerDownloadCore, TheFeedCoreSaysWhyItHasNoFeed)
{
    // Cancelled before any fetch begins, for the row whose feed and address are otherwise fine:
    // the token alone must be enough to end it.
    const platform::CancelToken cancelled;
    cancelled.cancel();
    struct Row {
        const char* why;
        const char* feed;
        const char* listener;
        bool cancel;
        std::optional<platform::FailureKind> kind; // none: the feed's bytes
    };
    const Row rows[] = {
        {"a feed", "good", "https", false, std::nullopt},
        {"plain http", "good", "http", false, platform::FailureKind::Refused},
        {"2 MB, over the limit", "padded-2m", "https", false, platform::FailureKind::Refused},
        {"no such feed", "no-such-feed", "https", false, platform::FailureKind::NotFound},
        {"the owner went away", "good", "https", true, platform::FailureKind::Cancelled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QString url = server->url(QStringLiteral("/updater/feed/%1.xml").arg(QLatin1String(row.feed)),
                                        QLatin1String(row.listener));
        // The other rows get a new token that nobody cancels.
        const platform::Outcome<QByteArray> feed = fetchUpdateFeed(url, row.cancel ? cancelled : platform::CancelToken());
        ASSERT_EQ(feed.ok(), !row.kind.has_value());
        // Turns the outcome into the message a check reads from its queue: type "data" with the
        // feed's text, or type "error" with the failure's sentence.
        const UpdaterMessage message = feedMessage(feed);
        if (feed) {
            // A quick sign that this is the XML document and not some other reply.
            EXPECT_TRUE(feed.value().startsWith("<")) << feed.value().left(80).toStdString();
            EXPECT_EQ(message.type, QStringLiteral("data"));
            EXPECT_EQ(message.text, QString::fromUtf8(feed.value()));
        } else {
            EXPECT_EQ(feed.failure().kind, *row.kind) << platform::failureKindName(feed.failure().kind);
            EXPECT_EQ(message.type, QStringLiteral("error"));
            // The sentence is kept up to this message; the updater's own event for a failed check
            // then carries no value, as its tests expect.
            EXPECT_EQ(message.text, feed.failure().sentence);
            EXPECT_FALSE(message.text.isEmpty());
        }
    }
}

} // namespace
