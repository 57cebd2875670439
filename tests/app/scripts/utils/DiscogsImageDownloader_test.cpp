// Copying an imported entry's two remote pictures into the storage folder: both, either or
// neither succeeding, certificate errors, a body that is no picture, the folders made, one save, and the downloader
// living on its own until both downloads ended.
#include "scripts/utils/DiscogsImageDownloader.h"

#include "../services/DiscogsStandIn.h"
#include "AppStores.h"
#include "platform/FileIO.h"
#include "platform/Storage.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DataManager.h"
#include "scripts/data/UIDUtil.h"
#include "scripts/data/UserAgent.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using tesmora::DiscogsImageDownloader;
using tesmora::TesmoraItem;
using testing_support::FakeServer;
using testing_support::waitUntil;

namespace {

// One server serves the whole suite, while each test gets its own stores, its own listener and an
// empty saved list.
struct ImageDownloaderTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        discogs_testing::startForSuite(server);
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    void SetUp() override
    {
        // The dispatcher outlives the test and this handler holds the fixture's this. TearDown has
        // to remove it, or a later save would call into a destroyed fixture.
        listener = tesmora::GlobalEventDispatcher::getInstance()->addEventListener(
            tesmora::DataManagerEvent::ITEM_SAVED, [this](kit::Event& e) {
                const auto* event = e.as<tesmora::DataManagerEvent>();
                // Inside the handler a failed ASSERT leaves only the handler, so the test itself
                // goes on and may then wait in vain for saved to fill.
                ASSERT_NE(event, nullptr);
                saved << event->value();
            });
    }
    void TearDown() override { tesmora::GlobalEventDispatcher::getInstance()->removeEventListener(listener); }

    // The first part of the name picks the kind of reply, such as ok, missing, empty or redirect.
    // The second argument picks the server's listener, and with it plain http or a certificate
    // that is not accepted.
    static QString picture(const QString& kindAndName, const QString& listener = QStringLiteral("https"))
    {
        return server->url("/discogs/picture/" + kindAndName, listener);
    }
    static std::shared_ptr<TesmoraItem> entry(const QString& cover, const QString& thumb)
    {
        auto item = std::make_shared<TesmoraItem>();
        item->set_id(tesmora::UIDUtil::createUID());
        item->set_coverImage(cover);
        item->set_thumbImage(thumb);
        return item;
    }
    static QString folder(const QString& relative) { return platform::storageDirectory() + relative; }

    // Static because the suite set-up fills it before a fixture object exists.
    static inline FakeServer* server = nullptr;
    tesmora::AppStores program; // whose store the downloader saves through
    kit::ListenerId listener;
    QList<std::shared_ptr<TesmoraItem>> saved;
};

} // namespace

TEST_F(ImageDownloaderTest, EachPictureEndsLocalOrKeepsItsAddressAndTheCollectionIsSavedOnce)
{
    // The two flags of a row are independent: a failed picture must neither undo nor hold up the
    // other one. The row with two failures still expects a save.
    struct Case {
        QString cover, thumb;
        bool coverLocal, thumbLocal;
        const char* why;
    } cases[] = {
        {picture("ok/both-c.jpg"), picture("ok/both-t.jpg"), true, true, "both succeed"},
        {picture("missing/c.jpg"), picture("ok/t1.jpg"), false, true, "the cover fails, the thumbnail does not"},
        {picture("ok/c2.jpg"), picture("missing/t.jpg"), true, false, "the reverse"},
        {picture("ok/c3.jpg", "https-unknown-ca"), picture("ok/t3.jpg"), false, true, "a certificate error"},
        {picture("empty/c4.jpg"), picture("redirect/t4.jpg"), false, false, "an empty body and a redirect"},
        {picture("page/c5.jpg"), picture("ok/t5.jpg"), false, true, "a web page in place of the cover"},
    };
    for (const Case& c : cases) {
        saved.clear();
        const auto item = entry(c.cover, c.thumb);
        // Kept as a weak pointer so that the test owns nothing. Expiry then shows that the
        // downloader let go of itself.
        std::weak_ptr<DiscogsImageDownloader> alive = DiscogsImageDownloader::start(item);
        ASSERT_FALSE(alive.expired()) << "it keeps itself alive: " << c.why;
        // The name is read now because the object is gone later. The pointer from lock() ends with
        // this statement; keeping it would stop the downloader from ever expiring.
        const QString name = alive.lock()->imageName();
        EXPECT_TRUE(name.endsWith(".jpg")) << c.why;
        ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }, 15000)) << c.why;
        ASSERT_TRUE(waitUntil([&] { return alive.expired(); })) << "gone once both ended: " << c.why;
        // The condition is never true, so this just runs for 100 ms and gives an unwanted second
        // save time to arrive before the count.
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(saved.size(), 1) << c.why;
        // value(0) gives a null pointer on an empty list, so a missing save fails the check
        // without a crash.
        EXPECT_EQ(saved.value(0), item) << c.why;

        // Both pictures share one file name and are told apart by their folder alone.
        const QString coverFile = folder(tesmora::Constants::CACHE_PATH_COVER) + "/" + name;
        const QString thumbFile = folder(tesmora::Constants::CACHE_PATH_THUMB) + "/" + name;
        EXPECT_EQ(item->coverImage(), c.coverLocal ? coverFile : c.cover) << c.why;
        EXPECT_EQ(item->thumbImage(), c.thumbLocal ? thumbFile : c.thumb) << c.why;
        EXPECT_EQ(QFile::exists(coverFile), c.coverLocal) << c.why;
        EXPECT_EQ(QFile::exists(thumbFile), c.thumbLocal) << c.why;
        if (c.coverLocal) {
            // The file is named .jpg but still starts with the PNG signature, so the bytes were
            // stored without being encoded again.
            EXPECT_EQ(platform::readFile(coverFile).left(4), QByteArray("\x89PNG")) << "bytes as received: " << c.why;
        }
    }
}

TEST_F(ImageDownloaderTest, MissingFoldersAreMadeAndEachRequestCarriesOneUserAgent)
{
    // Earlier tests may have made these folders, so they are removed to show that the downloader
    // makes them itself.
    QDir(folder(tesmora::Constants::CACHE_PATH_COVER)).removeRecursively();
    QDir(folder(tesmora::Constants::CACHE_PATH_THUMB)).removeRecursively();
    const auto item = entry(picture("ok/ua-c.jpg"), picture("ok/ua-t.jpg"));
    DiscogsImageDownloader::start(item);
    // Checked with no wait after start(), so the folders have to exist before it returns.
    EXPECT_TRUE(QDir(folder(tesmora::Constants::CACHE_PATH_COVER)).exists());
    EXPECT_TRUE(QDir(folder(tesmora::Constants::CACHE_PATH_THUMB)).exists());
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }, 15000));
    // This holds only once the entry carries a local path; a remote address would not exist as a
    // file.
    EXPECT_TRUE(QFile::exists(item->coverImage()));
    EXPECT_TRUE(QFile::exists(item->thumbImage()));
    for (const char* path : {"/discogs/picture/ok/ua-c.jpg", "/discogs/picture/ok/ua-t.jpg"}) {
        const auto seen = server->lastRequest(path);
        ASSERT_TRUE(seen) << path;
        // Comparing with a list of one value also fails if the header is sent twice.
        EXPECT_EQ(seen->headerValues("User-Agent"), QList<QByteArray>{tesmora::UserAgent::value().toUtf8()}) << path;
    }
}

TEST_F(ImageDownloaderTest, APictureAddressThatIsNotHttpsIsNeverFetched)
{
    const auto item = entry(picture("ok/plain-c.jpg", "http"), picture("ok/plain-t.jpg"));
    // The downloader changes the entry in place, so the address is copied before the start.
    const QString plainCover = item->coverImage();
    std::weak_ptr<DiscogsImageDownloader> alive = DiscogsImageDownloader::start(item);
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }, 15000));
    // A refused picture has to count as ended too, or the downloader would never let go of itself.
    ASSERT_TRUE(waitUntil([&] { return alive.expired(); }));
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(item->coverImage(), plainCover) << "the refused picture keeps its address";
    EXPECT_TRUE(QFile::exists(item->thumbImage())) << "the other picture is still copied";
    // This picture name is used by no other test here, so an earlier request cannot be mistaken
    // for this one.
    EXPECT_FALSE(server->lastRequest("/discogs/picture/ok/plain-c.jpg")) << "nothing reached the loopback";
}
