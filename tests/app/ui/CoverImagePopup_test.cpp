// The cover zoom popup: sizes, status texts, local and downloaded pictures with the cache,
// refusals and failures, closing, and that nothing reaches a popup that is gone.
#include "ui/CoverImagePopup.h"
#include "support/ServiceViews.h"

#include "app/ui/UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/display/Shape.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/PopUpManager.h"
#include "kit/testing/Screenshot.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"
#include "scripts/data/Constants.h"
#include "scripts/data/UserAgent.h"
#include "scripts/utils/AppUtils.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

using tesmora::AppUtils;
using tesmora::CoverImagePopup;
using testing_support::FakeServer;
using testing_support::waitUntil;

namespace {

// The tests read the popup's state from the text a user sees in its status row; settled() is built
// on this as well.
QString status(const CoverImagePopup& p)
{
    return p.keysLabel()->text();
}

// Compares the path without its query: a request for "/picture/480x640.png?color=aa3366" counts
// under "/picture/480x640.png". The count covers the server's whole life, not one test, so a test
// whose path was already asked for has to compare with a count taken before.
int requestsTo(const FakeServer& server, const QString& path)
{
    int n = 0;
    for (const auto& r : server.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

// One fake server serves the whole suite, while each test gets its own window, stage, root group
// and empty thumbnail cache. Tests open popups through zoom(), wait with the helpers below, and
// compare the stage's listener counts with those SetUp() recorded before any popup existed.
struct CoverImagePopupTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        testing_support::startForSuite(server, {"http", "https"}, {"pictures"});
        testing_support::giveZoomItsPopup();
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    void SetUp() override
    {
        kit::WindowAttributes a;
        a.width = 900;
        a.height = 700;
        a.background = 0xEDEDF5;
        window = std::make_unique<kit::Window>(a);
        stage = window->stage();
        window->activateWindow();
        // A failure here ends SetUp() with handle and root still null; GoogleTest then skips the
        // test body but still runs TearDown(), which uses neither.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        handle = window->windowHandle();
        root = new kit::LayoutGroup;
        root->set_autoSizeMode(kit::AutoSizeMode::STAGE);
        stage->addChild(root);
        kit::PopUpManager::set_topLevelApplication(root);
        // A cover cached by an earlier test or run would be shown without a request, and the
        // request counts and the checks for absent cache files would then be wrong.
        QDir(tesmora::Constants::getSearchThumbCachePath()).removeRecursively();
        // Counted last, after the window, the root and the popup manager are set up, so that
        // listeners belonging to them are part of the baseline and only a popup's own can make a
        // difference.
        clickListeners = stage->listenerCount(kit::MouseEvent::CLICK);
        keyListeners = stage->listenerCount(kit::KeyboardEvent::KEY_DOWN);
    }
    void TearDown() override
    {
        // Cleared before the window goes, so that the popup manager does not keep pointing at a
        // root whose window is destroyed.
        kit::PopUpManager::set_topLevelApplication(nullptr);
        window.reset();
    }

    // Opens the popup the way the program does, through AppUtils, and lays it out at once so that
    // sizes and bounds can be read. It does not wait for the picture: on return the status is
    // normally still the loading text. A test that takes the popup off the screen itself also has
    // to delete it.
    CoverImagePopup* zoom(const QString& source)
    {
        CoverImagePopup* popup = AppUtils::zoomImage(source);
        EXPECT_NE(popup, nullptr);
        stage->validateNow();
        return popup;
    }
    // Any text other than the loading one counts, so a failure ends the wait just as success does;
    // tests check afterwards which of the two it was.
    bool settled(const CoverImagePopup& p) const { return status(p) != CoverImagePopup::STATUS_LOADING; }
    // In stage coordinates, which the simulated mouse clicks use as well. The layout must be up to
    // date, so validate the stage after the picture has loaded and before calling this.
    QPoint centreOfPicture(const CoverImagePopup& p) const
    {
        const kit::Rectangle r = p.image()->getBounds(stage);
        return QPoint(int(r.x + r.width / 2), int(r.y + r.height / 2));
    }
    // Waits until the close listeners are on the stage (200 ms after the popup was built).
    void waitForCloseListeners(const CoverImagePopup& p)
    {
        // An ASSERT in a helper leaves only the helper: after a timeout the calling test carries
        // on, with the failure recorded.
        ASSERT_TRUE(waitUntil([&] { return p.listensForClose(); }));
    }
    // Waits for a timeout of delayMs set now: a popup's timeout of the same delay, set
    // before, has run (or was cleared) by then, since equal delays run in the order set.
    static void waitForTimeoutsSetBefore(double delayMs)
    {
        // Shared with the callback, because a wait that gives up returns while the timeout is
        // still pending; a plain local would then be written after its life had ended.
        auto ran = std::make_shared<bool>(false);
        kit::setTimeout([ran] { *ran = true; }, delayMs);
        ASSERT_TRUE(waitUntil([ran] { return *ran; }));
    }
    // Waits until every download and picture load has ended and what it reported has been
    // delivered, a picture loader's failure included (it comes a turn later).
    static void waitForLoadsToEnd()
    {
        // The order matters: the zero-delay timeout must be set after the background work has
        // ended, or it could run ahead of a failure report that this work queues.
        ASSERT_TRUE(testing_support::waitForBackgroundWork());
        waitForTimeoutsSetBefore(0);
    }
    bool listenersAsBefore() const
    {
        return stage->listenerCount(kit::MouseEvent::CLICK) == clickListeners &&
               stage->listenerCount(kit::KeyboardEvent::KEY_DOWN) == keyListeners;
    }
    // Writes a JPEG with a centred ellipse over 60% of each side: at 1200 x 1200 it starts at 240
    // and is 720 across. The same name used twice overwrites the earlier file.
    static QString localPicture(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0x22, 0x2A, 0x3A));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xE0, 0xA5, 0x26));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(size.width() * 0.2, size.height() * 0.2, size.width() * 0.6, size.height() * 0.6));
        p.end();
        // Made once and shared by all calls. The "#" in its name is deliberate: read as a URL, the
        // path would be cut off there as a fragment, so these pictures also prove that local paths
        // are taken literally.
        static const QString dir = testing_support::makeTempDir(QStringLiteral("#assets"));
        const QString path = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }

    // Static because the suite's static set-up and tear-down start and stop it; its request log
    // therefore grows from test to test.
    static FakeServer* server;
    std::unique_ptr<kit::Window> window;
    kit::Stage* stage = nullptr;
    QWindow* handle = nullptr;
    kit::LayoutGroup* root = nullptr;
    int clickListeners = 0;
    int keyListeners = 0;
};

FakeServer* CoverImagePopupTest::server = nullptr;

} // namespace

TEST_F(CoverImagePopupTest, ALocalCoverFillsMostOfTheScreenAndSaysHowToClose)
{
    const QString path = localPicture("front.jpg", QSize(1200, 1200));
    ASSERT_TRUE(path.contains('#'));
    CoverImagePopup* popup = zoom(path);
    const kit::Rectangle screen = kit::System::mainScreenBounds();
    EXPECT_DOUBLE_EQ(popup->width(), 0.8 * screen.width);
    EXPECT_DOUBLE_EQ(popup->height(), 0.8 * screen.height);
    // The two limits multiply: the picture may take 0.9 x 0.8 = 0.72 of the screen. On a screen
    // 1000 high the popup is 800 high and the picture at most 720.
    EXPECT_DOUBLE_EQ(popup->image()->maxWidth(), 0.9 * popup->width());
    EXPECT_DOUBLE_EQ(popup->image()->maxHeight(), 0.9 * popup->height());
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
    // Checked before any wait, so even a local picture is still reported as loading.
    EXPECT_EQ(status(*popup), QStringLiteral("Loading.."));

    ASSERT_TRUE(waitUntil([&] { return settled(*popup); }));
    EXPECT_EQ(status(*popup), QStringLiteral("Disappear"));
    stage->validateNow();
    // Half a pixel of tolerance leaves room for rounding in the layout.
    EXPECT_LE(popup->image()->width(), 0.9 * popup->width() + 0.5);
    EXPECT_LE(popup->image()->height(), 0.9 * popup->height() + 0.5);
    EXPECT_GT(popup->image()->height(), 0.85 * popup->height()) << "a large picture takes the room it has";
    kit::test::saveScreenshot(*stage, QStringLiteral("cover-image-popup"));
}

TEST_F(CoverImagePopupTest, AnHttpsCoverIsDownloadedOnceWithTheUserAgentAndCached)
{
    const QString path = QStringLiteral("/picture/480x640.png");
    const QString url = server->url(path + QStringLiteral("?color=aa3366"), "https");
    // A guarded pointer, since the popup deletes itself after closing; it turns null then, which
    // is what the wait further down looks for.
    QPointer<CoverImagePopup> first = zoom(url);
    EXPECT_TRUE(first->isDownloading());
    ASSERT_TRUE(waitUntil([&] { return settled(*first); }));
    EXPECT_EQ(status(*first), QStringLiteral("Disappear"));
    ASSERT_EQ(requestsTo(*server, path), 1);
    const auto seen = server->lastRequest(path);
    ASSERT_TRUE(seen);
    // Comparing the whole list also proves that the header was sent exactly once.
    EXPECT_EQ(seen->headerValues("User-Agent"), QList<QByteArray>{tesmora::UserAgent::value().toUtf8()});
    EXPECT_TRUE(tesmora::UserAgent::value().startsWith("Tesmora/1.0 +https://"));

    const QString cached = CoverImagePopup::cachePathFor(url);
    EXPECT_EQ(QFileInfo(cached).fileName().size(), 32 + 4) << "MD5 of the address, .jpg";
    EXPECT_EQ(first->image()->source(), cached);
    EXPECT_EQ(QImage(cached).size(), QSize(480, 640));

    // Escape does nothing until the listeners are attached, so a key sent earlier would leave the
    // wait below to time out.
    waitForCloseListeners(*first);
    QTest::keyClick(handle, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));

    CoverImagePopup* second = zoom(url);
    EXPECT_FALSE(second->isDownloading()) << "shown from the cache";
    ASSERT_TRUE(waitUntil([&] { return settled(*second); }));
    EXPECT_EQ(status(*second), QStringLiteral("Disappear"));
    EXPECT_EQ(requestsTo(*server, path), 1) << "no second request";
}

TEST_F(CoverImagePopupTest, AnotherSpellingOfTheSchemeGoesToThePictureLoaderUncached)
{
    const QString path = QStringLiteral("/picture/40x60.png");
    QString url = server->url(path + QStringLiteral("?color=3366aa"), "https");
    ASSERT_TRUE(url.startsWith(QLatin1String("https://")));
    // Replaces just the five letters of the scheme; "://" and the rest stay as they were, so the
    // address still leads to the same server and path.
    url.replace(0, 5, QStringLiteral("HTTPS"));
    CoverImagePopup* popup = zoom(url);
    EXPECT_FALSE(popup->isDownloading()) << "not the popup's own cached download";
    ASSERT_TRUE(waitUntil([&] { return settled(*popup); }));
    EXPECT_EQ(status(*popup), QStringLiteral("Disappear"));
    EXPECT_EQ(popup->image()->source(), url) << "handed over unchanged";
    EXPECT_EQ(requestsTo(*server, path), 1);
    EXPECT_FALSE(QFileInfo::exists(CoverImagePopup::cachePathFor(url))) << "nothing cached";
}

TEST_F(CoverImagePopupTest, RefusedAndFailedSourcesSayFailedToLoadAndLeaveNoCacheFile)
{
    struct Case {
        const char* why;
        QString source;
        QString requestPath; // what reaches the server; empty when nothing may
    };
    // One byte above the cap, the smallest size that must be refused.
    const QString overCap = QStringLiteral("/bytes/%1").arg(CoverImagePopup::MAX_DOWNLOAD_BYTES + 1);
    const Case cases[] = {
        {"plain http is refused", server->url("/picture/20x20.png"), {}},
        {"a missing page", server->url("/status/404", "https"), "/status/404"},
        {"more than the cap", server->url(overCap, "https"), overCap},
        {"bytes that are no picture", server->url("/not-a-picture.png", "https"), "/not-a-picture.png"},
        {"a cover that trickles in, a byte every 100 ms", server->url("/drip/100000?every=100", "https"),
         "/drip/100000"},
        {"a local file that is not there", QStringLiteral("/no/such/folder/cover.jpg"), {}},
        {"nothing at all", QString(), {}},
    };
    // A second's window for the lowest rate, which every other source here passes by far.
    const testing_support::ShortRateWindow window;
    for (const Case& k : cases) {
        // Both counts are taken before the zoom because the server's log is shared: the checks
        // below look at the increase, and a refused source must not add a request to any path.
        const int before = k.requestPath.isEmpty() ? 0 : requestsTo(*server, k.requestPath);
        const int all = int(server->requests().size());
        CoverImagePopup* popup = zoom(k.source);
        ASSERT_TRUE(waitUntil([&] { return settled(*popup); })) << k.why;
        EXPECT_EQ(status(*popup), QStringLiteral("Failed to load")) << k.why;
        if (k.requestPath.isEmpty()) {
            EXPECT_EQ(int(server->requests().size()), all) << k.why << ": no request";
        } else {
            EXPECT_EQ(requestsTo(*server, k.requestPath), before + 1) << k.why;
        }
        if (!k.source.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(CoverImagePopup::cachePathFor(k.source))) << k.why;
        }
        // Removing a popup from the manager does not delete it, so both steps are needed. Doing
        // them in each round also keeps one case's popup from lying over the next.
        kit::PopUpManager::removePopUp(popup);
        delete popup;
    }

    // A failed download is tried again by the next zoom.
    const QString missing = server->url("/status/404", "https");
    // The loop above has already asked for this path, so the check is for one request more, not
    // for a total of one.
    const int before = requestsTo(*server, "/status/404");
    CoverImagePopup* again = zoom(missing);
    ASSERT_TRUE(waitUntil([&] { return settled(*again); }));
    EXPECT_EQ(requestsTo(*server, "/status/404"), before + 1);
}

TEST_F(CoverImagePopupTest, ClosesOnAClickOutsideThePictureOrEscapeOnly)
{
    const QString path = localPicture("close.jpg", QSize(400, 300));
    QPointer<CoverImagePopup> popup = zoom(path);

    // During the first 200 ms nothing closes it (the opening click must not).
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(handle, Qt::Key_Escape);
    // Fatal, because the lines after it dereference the pointer.
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
    ASSERT_TRUE(waitUntil([&] { return settled(*popup); }));
    stage->validateNow();

    waitForCloseListeners(*popup);
    QTest::mouseClick(handle, Qt::LeftButton, {}, centreOfPicture(*popup));
    QTest::keyClick(handle, Qt::Key_A);
    // Asks the popup manager rather than the guarded pointer: a closed popup is deleted a little
    // later, so the pointer could still be set just after a wrong close.
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup)) << "a click on the picture and other keys keep it";

    // The status row lies outside the picture: a click there closes.
    const kit::Rectangle row = popup->keysLabel()->getBounds(stage);
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(int(row.x + row.width / 2), int(row.y + row.height / 2)));
    // Checked without waiting: the listeners must be gone as soon as the click is handled,
    // although the deletion itself comes later.
    EXPECT_TRUE(listenersAsBefore()) << "its stage listeners go with it";
    ASSERT_TRUE(waitUntil([&] { return popup.isNull(); })) << "a closed popup deletes itself";

    QPointer<CoverImagePopup> escaped = zoom(path);
    waitForCloseListeners(*escaped);
    QTest::keyClick(handle, Qt::Key_Escape);
    EXPECT_TRUE(listenersAsBefore());
    ASSERT_TRUE(waitUntil([&] { return escaped.isNull(); }));
}

TEST_F(CoverImagePopupTest, NothingReachesAPopupThatWasRemovedOrDisposed)
{
    // Removed before its close listeners were attached: they never are.
    const QString local = localPicture("early.jpg", QSize(200, 200));
    CoverImagePopup* early = zoom(local);
    kit::PopUpManager::removePopUp(early);
    // Nothing signals that listeners were not attached, so the test waits past the moment when
    // they would have been. The popup is kept alive until then so that it can be asked.
    waitForTimeoutsSetBefore(CoverImagePopup::CLOSE_LISTENER_DELAY_MS);
    EXPECT_FALSE(early->listensForClose());
    EXPECT_TRUE(listenersAsBefore());
    delete early;

    // Removed with the listeners on the stage: they go, and a later click or key is harmless.
    CoverImagePopup* shown = zoom(local);
    waitForCloseListeners(*shown);
    kit::PopUpManager::removePopUp(shown);
    EXPECT_TRUE(listenersAsBefore());
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(handle, Qt::Key_Escape);
    delete shown;

    // Disposed while shown: the same.
    CoverImagePopup* disposed = zoom(local);
    waitForCloseListeners(*disposed);
    disposed->dispose();
    // Checked before removePopUp(), so it is disposing alone that has to take the listeners away.
    EXPECT_TRUE(listenersAsBefore());
    kit::PopUpManager::removePopUp(disposed);
    delete disposed;

    // Removed mid-download: the download is cancelled and its end never touches the popup.
    const QString slow = server->url("/slow/5000?delay=400", "https");
    CoverImagePopup* downloading = zoom(slow);
    ASSERT_TRUE(downloading->isDownloading());
    // Waits until the request has reached the server, so that the removal interrupts a transfer
    // under way and not one that has yet to start.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(*server, "/slow/5000") == 1; }));
    kit::PopUpManager::removePopUp(downloading);
    EXPECT_FALSE(downloading->isDownloading());
    waitForLoadsToEnd();
    // A cancelled download reports neither success nor failure, so the text stays as it was when
    // the popup was removed.
    EXPECT_EQ(status(*downloading), QStringLiteral("Loading.."));
    EXPECT_FALSE(QFileInfo::exists(CoverImagePopup::cachePathFor(slow)));
    delete downloading;

    // Deleted mid-download: no callback into freed memory (the sanitizer would tell).
    CoverImagePopup* deleted = zoom(server->url("/slow/5000?delay=300&n=2", "https"));
    ASSERT_TRUE(deleted->isDownloading());
    kit::PopUpManager::removePopUp(deleted);
    delete deleted;
    // The wait comes after the delete on purpose: a late callback would have to arrive while this
    // test is still running for the sanitizer to catch it here.
    waitForLoadsToEnd();
}

namespace {

// Relative luminance from 0 for black to 1 for white. Each channel is first turned from its sRGB
// value into linear light, and the three weights add up to 1.
double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the colours does not matter, as the lighter one always goes on top. The result runs
// from 1 for equal colours to 21 for black on white: 1.05 / 0.05.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST_F(CoverImagePopupTest, TheStatusReadsOnItsVeilWhileLoadingLoadedAndFailed)
{
    // The worst screen beneath: white.
    auto* sheet = new kit::Shape;
    // Covers the whole 900 x 700 window. It is added to the root before any popup opens, so that
    // each popup's veil is drawn over it.
    sheet->graphics().beginFill(0xFFFFFF);
    sheet->graphics().drawRect(0, 0, 900, 700);
    sheet->graphics().endFill();
    root->addChild(sheet);

    struct Case {
        const char* name;
        QString source;
        QString status;
    };
    const Case cases[] = {
        {"cover-image-popup-loading", server->url("/slow/5000?delay=2000", "https"), CoverImagePopup::STATUS_LOADING},
        {"cover-image-popup-failed", server->url("/picture/20x20.png"), CoverImagePopup::STATUS_FAILED},
        {"cover-image-popup-wide", localPicture("wide.jpg", QSize(1000, 420)), CoverImagePopup::STATUS_LOADED},
    };
    for (const Case& k : cases) {
        CoverImagePopup* popup = zoom(k.source);
        // The loading case must not be waited for: its server delay of 2000 ms is there to keep
        // the popup in that state while it is checked and drawn.
        if (k.status != CoverImagePopup::STATUS_LOADING) {
            ASSERT_TRUE(waitUntil([&] { return settled(*popup); })) << k.name;
        }
        EXPECT_EQ(status(*popup), k.status) << k.name;
        // The status text may have changed since zoom() laid the popup out, and with it the row's
        // width; the sample point below depends on the new bounds.
        stage->validateNow();

        // Beside the status row, below where the picture ends: the veil itself.
        // Left of the whole hint row (its key pictures included), at the text's height.
        const kit::Rectangle text = popup->keysLabel()->getBounds(stage);
        const kit::Rectangle row = popup->keysLabel()->parent()->getBounds(stage);
        const QImage shot = kit::test::renderToImage(*stage);
        const QPoint veil(int(row.x - 20), int(text.y + text.height / 2));
        // Keeps the sample inside the picture, since a pixel outside it gives an invalid colour
        // and the contrast would mean nothing.
        ASSERT_TRUE(shot.rect().contains(veil)) << k.name;
        // The light colour has a luminance of about 0.85, so the veil may reach about 0.15 at
        // most: (0.85 + 0.05) / (0.15 + 0.05) = 4.5. A more transparent veil would let the white
        // sheet through and fail here.
        EXPECT_GE(contrast(QColor(0xED, 0xED, 0xF5), shot.pixelColor(veil)), 4.5) << k.name;
        kit::test::saveScreenshot(*stage, QString::fromLatin1(k.name));
        // In the loading case the download is still running at this point; removing the popup
        // cancels it before the delete.
        kit::PopUpManager::removePopUp(popup);
        delete popup;
    }
}
