// The search-thumbnail queue against the stand-in: cache hits, pacing, retries, time-outs,
// cancelling, replies that are no picture, a missing cache folder and failing callbacks.
#include "scripts/utils/DiscogsThumbnailLoader.h"

#include "../services/DiscogsStandIn.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "scripts/data/Constants.h"
#include "scripts/data/UserAgent.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

using Loader = tesmora::DiscogsThumbnailLoader;
using testing_support::FakeServer;
using testing_support::waitUntil;

namespace {

// What one request heard.
struct Heard {
    QStringList paths;
    int errors = 0;
    qint64 lastCallMs = 0;
    // The returned function holds this, so a Heard must stay in place and outlive its request, or
    // the request must be cancelled first. The same goes for onError().
    std::function<void(const QString&)> onSuccess()
    {
        return [this](const QString& p) {
            paths << p;
            lastCallMs = QDateTime::currentMSecsSinceEpoch();
        };
    }
    std::function<void()> onError()
    {
        return [this] {
            ++errors;
            lastCallMs = QDateTime::currentMSecsSinceEpoch();
        };
    }
    // Counts both outcomes together, so waiting for exactly 1 ends on success or failure alike and
    // the test then says which it was.
    int calls() const { return static_cast<int>(paths.size()) + errors; }
};

// The loader's queue, limits and running state are static and carry over from test to test. SetUp
// and TearDown therefore have to put all of it back.
struct ThumbnailLoaderTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        discogs_testing::startForSuite(server);
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    void SetUp() override
    {
        // A short pause keeps the tests quick. The test about pacing sets its own.
        Loader::THROTTLE_DELAY_MS = 50;
        Loader::LOAD_TIMEOUT_MS = 5000;
        cache = tesmora::Constants::getSearchThumbCachePath();
        // A file left by an earlier test would be a cache hit and skip the download under test.
        QDir(cache).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(cache));
        discogs_testing::traces().clear();
        platform::setTraceSink(discogs_testing::collectTrace);
    }
    void TearDown() override
    {
        // Waiting requests are dropped first, then the running one is left to end. Only after that
        // may the sink and the limits change, or its last steps would fall into the next test.
        // Three attempts of 5000 ms each still fit into the 20000 ms allowed.
        Loader::clearQueue();
        EXPECT_TRUE(waitUntil([] { return !Loader::isProcessing(); }, 20000)) << "the queue comes to rest";
        platform::setTraceSink(nullptr);
        Loader::THROTTLE_DELAY_MS = 1000;
        Loader::LOAD_TIMEOUT_MS = 15000;
    }
    static QString picture(const QString& kindAndName) { return server->url("/discogs/picture/" + kindAndName, "https"); }
    static int asked(const QString& kindAndName) { return discogs_testing::requestsTo(*server, "/discogs/picture/" + kindAndName); }
    // Arrival times (ms since the epoch) of the requests for one picture.
    static QList<qint64> arrivals(const QString& kindAndName)
    {
        QList<qint64> out;
        for (const auto& r : server->requests())
            if (r.path == "/discogs/picture/" + kindAndName)
                out << static_cast<qint64>(r.time * 1000);
        return out;
    }
    // Counts lines, so a line holding the text twice counts once.
    static int tracesWith(const QString& text)
    {
        int n = 0;
        for (const QString& line : discogs_testing::traces())
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    static inline FakeServer* server = nullptr;
    QString cache;
};

} // namespace

TEST_F(ThumbnailLoaderTest, CachePathIsTheFolderAndTheLowerCaseMd5OfTheAddress)
{
    const QString url = QStringLiteral("https://img.example.org/thumb/é 1.jpg");
    // The address is hashed as UTF-8, where the é takes two bytes; another encoding would give a
    // different file name.
    EXPECT_EQ(Loader::getCachePath(url), cache + "/" + platform::md5Hex(url.toUtf8()) + ".jpg");
    // The well-known MD5 of abc, written out so that the check does not lean on the same hash
    // function as the line above.
    EXPECT_EQ(Loader::getCachePath("abc"), cache + "/900150983cd24fb0d6963f7d28e17f72.jpg");
}

TEST_F(ThumbnailLoaderTest, AnEmptyAddressFailsAndACachedOneSucceedsBeforeReturning)
{
    Heard empty;
    // A null result means the request was settled before returning, so there is nothing left to
    // cancel.
    EXPECT_EQ(Loader::requestThumbnail({}, empty.onSuccess(), empty.onError()), nullptr);
    EXPECT_EQ(empty.errors, 1);
    EXPECT_EQ(Loader::queueLength(), 0);
    EXPECT_FALSE(Loader::isProcessing());

    const QString url = picture("ok/cached.jpg");
    // These bytes are no picture, yet the request below succeeds: a hit is judged by the file
    // being there, not by its content.
    platform::writeFileAtomic(Loader::getCachePath(url), "cached bytes");
    Heard hit;
    EXPECT_EQ(Loader::requestThumbnail(url, hit.onSuccess(), hit.onError()), nullptr);
    EXPECT_EQ(hit.paths, QStringList{Loader::getCachePath(url)});
    // Gives a request that should not be sent 200 ms to show up at the server before the count.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(asked("ok/cached.jpg"), 0);
    EXPECT_EQ(hit.calls(), 1);
}

TEST_F(ThumbnailLoaderTest, AnAddressThatIsNotHttpsFailsAtOnceAndNothingIsSent)
{
    const QString plain = server->url("/discogs/picture/ok/plain.jpg", "http");
    struct Case {
        QString url;
        // The first two rows lead to the same server path, so the single count after the loop
        // covers both.
        const char* why;
    } cases[] = {
        {plain, "plain http to the loopback stand-in"},
        {QString(plain).replace(0, 4, "HTTP"), "the scheme in capitals"},
        {"ftp://localhost/discogs/picture/ok/ftp.jpg", "another scheme"},
        {"//localhost/discogs/picture/ok/relative.jpg", "no scheme at all"},
    };
    for (const Case& c : cases) {
        Heard heard;
        const auto request = Loader::requestThumbnail(c.url, heard.onSuccess(), heard.onError());
        EXPECT_EQ(request, nullptr) << c.why;
        // The result is null when the check above holds, and cancelling null does nothing. Were a
        // request returned after all, this drops its callbacks before heard is destroyed.
        Loader::cancelRequest(request); // heard goes with this pass
        EXPECT_EQ(heard.errors, 1) << c.why;
        EXPECT_TRUE(heard.paths.isEmpty()) << c.why;
        EXPECT_EQ(Loader::queueLength(), 0) << c.why;
        EXPECT_FALSE(Loader::isProcessing()) << c.why;
        EXPECT_FALSE(QFile::exists(Loader::getCachePath(c.url))) << c.why;
    }
    EXPECT_EQ(asked("ok/plain.jpg"), 0);

    // The scheme is matched without regard to case, as the cover popup matches it.
    Heard upper;
    // Replaces the five letters of https. The cache path is then worked out from the address as
    // written, so this spelling gets a file of its own.
    const QString shouting = QString(picture("ok/upper.jpg")).replace(0, 5, "HTTPS");
    ASSERT_NE(Loader::requestThumbnail(shouting, upper.onSuccess(), upper.onError()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return upper.calls() == 1; }));
    EXPECT_EQ(upper.paths, QStringList{Loader::getCachePath(shouting)});
}

TEST_F(ThumbnailLoaderTest, DownloadsOneAtATimeAThousandMillisecondsApartWithOneUserAgent)
{
    // Set before the first request, replacing the 50 ms from SetUp.
    Loader::THROTTLE_DELAY_MS = 1000;
    Heard first;
    Heard second;
    const auto a = Loader::requestThumbnail(picture("ok/gap-1.jpg"), first.onSuccess(), first.onError());
    ASSERT_NE(a, nullptr);
    // The first request finds the queue idle and starts inside the call. The second one then has
    // to wait, which is why the length goes from 0 to 1.
    EXPECT_TRUE(Loader::isProcessing()) << "started before returning";
    EXPECT_EQ(Loader::queueLength(), 0) << "taken from the queue at once";
    Loader::requestThumbnail(picture("ok/gap-2.jpg"), second.onSuccess(), second.onError());
    EXPECT_EQ(Loader::queueLength(), 1);
    ASSERT_TRUE(waitUntil([&] { return second.calls() == 1; }));
    ASSERT_EQ(first.paths.size(), 1);
    EXPECT_TRUE(QFile::exists(first.paths[0]));
    EXPECT_EQ(platform::readFile(first.paths[0]).left(4), QByteArray("\x89PNG"));
    // The pause is counted from the end of the first download, not from its start. The 2 ms of
    // slack cover times cut to whole milliseconds on both sides.
    EXPECT_GE(arrivals("ok/gap-2.jpg").value(0), first.lastCallMs + 1000 - 2) << "the next starts 1000 ms after the end";
    const auto seen = server->lastRequest("/discogs/picture/ok/gap-1.jpg");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->headerValues("User-Agent"), QList<QByteArray>{tesmora::UserAgent::value().toUtf8()});
}

// A failed attempt goes behind the requests already waiting, so one bad address does not hold up
// the others for all its tries.
TEST_F(ThumbnailLoaderTest, RetriesJoinTheBackOfTheQueueAtMostThreeAttempts)
{
    Heard flaky;
    Heard broken;
    Heard other1;
    Heard other2;
    Loader::requestThumbnail(picture("flaky/2/f.jpg"), flaky.onSuccess(), flaky.onError());
    Loader::requestThumbnail(picture("missing/m.jpg"), broken.onSuccess(), broken.onError());
    Loader::requestThumbnail(picture("ok/o1.jpg"), other1.onSuccess(), other1.onError());
    Loader::requestThumbnail(picture("ok/o2.jpg"), other2.onSuccess(), other2.onError());
    ASSERT_TRUE(waitUntil([&] { return flaky.calls() && broken.calls() && other1.calls() && other2.calls(); }, 15000));
    waitUntil([] { return !Loader::isProcessing(); });

    EXPECT_EQ(flaky.paths.size(), 1) << "failing twice, then served";
    EXPECT_EQ(flaky.errors, 0);
    // Two failures and the success make three requests, so the last permitted attempt still
    // counts.
    EXPECT_EQ(asked("flaky/2/f.jpg"), 3);
    EXPECT_EQ(broken.errors, 1);
    EXPECT_TRUE(broken.paths.isEmpty());
    EXPECT_EQ(asked("missing/m.jpg"), 3);
    EXPECT_FALSE(QFile::exists(Loader::getCachePath(picture("missing/m.jpg"))));
    // The give-up message comes once per request, while the I/O error is traced for every attempt.
    EXPECT_EQ(tracesWith("DiscogsThumbnailLoader: Failed after 3 retries: " + picture("missing/m.jpg")), 1);
    EXPECT_EQ(tracesWith("DiscogsThumbnailLoader: IO error for: " + picture("missing/m.jpg")), 3);

    // Served in order, repeats behind what was waiting: f m o1 o2 f m f m.
    QStringList order;
    // The requests are matched in the order the server got them and cut to the part after the last
    // slash, so flaky/2/f.jpg becomes f.jpg.
    for (const auto& r : server->requests())
        for (const char* name : {"flaky/2/f.jpg", "missing/m.jpg", "ok/o1.jpg", "ok/o2.jpg"})
            if (r.path == QStringLiteral("/discogs/picture/") + name)
                order << QString(name).section('/', -1);
    EXPECT_EQ(order, QStringList({"f.jpg", "m.jpg", "o1.jpg", "o2.jpg", "f.jpg", "m.jpg", "f.jpg", "m.jpg"}));
}

TEST_F(ThumbnailLoaderTest, RepliesThatAreNoPictureNeverReachTheCache)
{
    struct Case {
        const char* kind;
        const char* why;
    } cases[] = {
        {"redirect/r.jpg", "a 302 completes in the kit loader but is no picture"},
        {"empty/e.jpg", "an empty 200"},
    };
    for (const Case& c : cases) {
        Heard heard;
        Loader::requestThumbnail(picture(c.kind), heard.onSuccess(), heard.onError());
        ASSERT_TRUE(waitUntil([&] { return heard.calls() == 1; }, 10000)) << c.why;
        EXPECT_EQ(heard.errors, 1) << c.why;
        // A reply without a picture counts as a failed attempt and is tried again like an I/O
        // error, and the caller hears one error at the end.
        EXPECT_EQ(asked(c.kind), 3) << c.why;
        EXPECT_FALSE(QFile::exists(Loader::getCachePath(picture(c.kind)))) << c.why;
        // Lists the whole folder, so a partial file under another name would be found as well.
        EXPECT_EQ(QDir(cache).entryList(QDir::Files), QStringList()) << c.why;
    }
    // A reply over the 5 MiB cap is an I/O error, not a picture in memory or on disk.
    Heard huge;
    // 5 MiB are 5242880 bytes, so 6000000 is over the cap.
    const QString url = server->url("/bytes/6000000", "https");
    Loader::requestThumbnail(url, huge.onSuccess(), huge.onError());
    ASSERT_TRUE(waitUntil([&] { return huge.calls() == 1; }, 15000));
    EXPECT_EQ(huge.errors, 1);
    EXPECT_EQ(tracesWith("DiscogsThumbnailLoader: IO error for: " + url), 3);
    EXPECT_EQ(QDir(cache).entryList(QDir::Files), QStringList());
}

TEST_F(ThumbnailLoaderTest, AHungDownloadTimesOutAndALateReplyChangesNothing)
{
    // Three attempts of 300 ms end in about a second, well within the wait below.
    Loader::LOAD_TIMEOUT_MS = 300;
    Heard hung;
    Heard next;
    Loader::requestThumbnail(picture("hang/h.jpg"), hung.onSuccess(), hung.onError());
    Loader::requestThumbnail(picture("ok/after-hang.jpg"), next.onSuccess(), next.onError());
    ASSERT_TRUE(waitUntil([&] { return hung.calls() == 1 && next.calls() == 1; }, 10000));
    EXPECT_EQ(hung.errors, 1);
    // A time-out uses up an attempt like other failures and leads to a retry, hence three lines
    // for one error.
    EXPECT_EQ(tracesWith("DiscogsThumbnailLoader: Timeout loading: " + picture("hang/h.jpg")), 3);
    EXPECT_EQ(next.paths.size(), 1) << "the queue goes on";
    EXPECT_FALSE(QFile::exists(Loader::getCachePath(picture("hang/h.jpg"))));
}

TEST_F(ThumbnailLoaderTest, CancelledRequestsHearNothing)
{
    Heard downloading;
    Heard waiting;
    Heard after;
    const auto a = Loader::requestThumbnail(picture("ok/c1.jpg"), downloading.onSuccess(), downloading.onError());
    const auto b = Loader::requestThumbnail(picture("ok/c2.jpg"), waiting.onSuccess(), waiting.onError());
    // The first request is already downloading and the second still waits, so the two calls cover
    // both states. Null is accepted as well, as requestThumbnail() may return it.
    Loader::cancelRequest(a);
    Loader::cancelRequest(b);
    Loader::cancelRequest(nullptr);
    EXPECT_TRUE(a->cancelled);
    EXPECT_FALSE(a->onSuccess) << "cancelling drops the callbacks";
    // This request is the signal that the queue has moved past both cancelled ones. Without it the
    // zero counts below might just be taken too early.
    Loader::requestThumbnail(picture("ok/c3.jpg"), after.onSuccess(), after.onError());
    ASSERT_TRUE(waitUntil([&] { return after.calls() == 1; }));
    EXPECT_EQ(downloading.calls(), 0);
    EXPECT_EQ(waiting.calls(), 0);
    EXPECT_EQ(asked("ok/c1.jpg"), 1) << "the running attempt ran to its end";
    EXPECT_EQ(asked("ok/c2.jpg"), 0) << "a waiting one is dropped";
    // The download that ran on is thrown away: a cancelled picture is not saved to the cache
    // either.
    EXPECT_FALSE(QFile::exists(Loader::getCachePath(picture("ok/c1.jpg"))));
}

TEST_F(ThumbnailLoaderTest, ClearQueueDropsTheWaitingAndLetsTheRunningOneFinish)
{
    Heard running;
    Heard waiting1;
    Heard waiting2;
    Loader::requestThumbnail(picture("ok/q1.jpg"), running.onSuccess(), running.onError());
    const auto w1 = Loader::requestThumbnail(picture("ok/q2.jpg"), waiting1.onSuccess(), waiting1.onError());
    Loader::requestThumbnail(picture("ok/q3.jpg"), waiting2.onSuccess(), waiting2.onError());
    // Unlike cancelRequest() on the running request, this leaves its callbacks in place, so it
    // still reports its picture.
    Loader::clearQueue();
    EXPECT_EQ(Loader::queueLength(), 0);
    EXPECT_TRUE(w1->cancelled);
    ASSERT_TRUE(waitUntil([&] { return running.calls() == 1; }));
    // The counts below mean something only once the queue is idle, since a request that wrongly
    // survived could start later.
    EXPECT_TRUE(waitUntil([] { return !Loader::isProcessing(); }));
    EXPECT_EQ(running.paths.size(), 1);
    EXPECT_EQ(waiting1.calls() + waiting2.calls(), 0);
    EXPECT_EQ(asked("ok/q2.jpg") + asked("ok/q3.jpg"), 0);
}

// The cache is looked at when a request is made, not when its turn comes. The second request joins
// before the first file exists, so it downloads again and both end with the same path.
TEST_F(ThumbnailLoaderTest, OneAddressAskedTwiceIsDownloadedTwice)
{
    Heard one;
    Heard two;
    Loader::requestThumbnail(picture("ok/twice.jpg"), one.onSuccess(), one.onError());
    Loader::requestThumbnail(picture("ok/twice.jpg"), two.onSuccess(), two.onError());
    ASSERT_TRUE(waitUntil([&] { return one.calls() && two.calls(); }));
    EXPECT_EQ(asked("ok/twice.jpg"), 2);
    EXPECT_EQ(one.paths, two.paths);
}

TEST_F(ThumbnailLoaderTest, AFailedSaveOrAThrowingCallbackGivesOneErrorAndNoRetry)
{
    // A missing cache folder is not made again: the cache lives only while the program keeps it.
    QDir(cache).removeRecursively();
    Heard noFolder;
    Heard next;
    Loader::requestThumbnail(picture("ok/nofolder.jpg"), noFolder.onSuccess(), noFolder.onError());
    Loader::requestThumbnail(picture("ok/nofolder-2.jpg"), next.onSuccess(), next.onError());
    ASSERT_TRUE(waitUntil([&] { return noFolder.calls() && next.calls(); }));
    // A picture that cannot be saved ends its request at once. Another download would meet the
    // same missing folder, so the server sees one request and not three.
    EXPECT_EQ(noFolder.errors, 1);
    EXPECT_EQ(next.errors, 1) << "the queue goes on";
    EXPECT_EQ(asked("ok/nofolder.jpg"), 1);
    // One line for each of the two requests.
    EXPECT_EQ(tracesWith("DiscogsThumbnailLoader: Cache save failed: "), 2);
    EXPECT_FALSE(QDir(cache).exists());

    // The folder is needed again here, or the save would fail first and the success callback would
    // never be reached.
    ASSERT_TRUE(QDir().mkpath(cache));
    discogs_testing::traces().clear();
    int errors = 0;
    Loader::requestThumbnail(
        picture("ok/throws.jpg"), [](const QString&) { throw std::runtime_error("cell is gone"); },
        [&] { ++errors; });
    // The exception from the success callback is caught and turned into the error callback, so
    // this one request calls both. The queue survives, and the exception's text ends up in the
    // trace.
    ASSERT_TRUE(waitUntil([&] { return errors == 1; }));
    EXPECT_EQ(tracesWith("DiscogsThumbnailLoader: Cache save failed: cell is gone"), 1);
    EXPECT_EQ(asked("ok/throws.jpg"), 1);
}
