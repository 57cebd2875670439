// The bordered thumbnail: its idle, loading, loaded and failed looks, and the retry click.
#include "ui/BorderedThumbnail.h"

#include "app/ui/UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/events/MouseEvent.h"
#include "kit/testing/Screenshot.h"
#include "scripts/data/UserAgent.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

using tesmora::BorderedThumbnail;
using testing_support::waitUntil;

namespace {

const QString MISSING = QStringLiteral("/no/such/folder/cover.png");
const QString ASSET = QStringLiteral("images/icoVinyl.png");

struct BorderedThumbnailTest : ui_test::WindowTest {
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }
    BorderedThumbnail* add(BorderedThumbnail* t = new BorderedThumbnail)
    {
        t->setSize(100, 100);
        t->setPosition(20, 20);
        stage->addChild(t);
        stage->validateNow();
        return t;
    }
    void clickOn(BorderedThumbnail& t, double x = 80, double y = 20)
    {
        click(stagePoint(t, x, y));
        stage->validateNow();
    }
    static bool failed(const BorderedThumbnail& t) { return t.loadState() == BorderedThumbnail::STATE_ERROR; }
};

} // namespace

// A new cell has no picture and loads nothing: the empty frame, as after cancelLoad. The
// hourglass shows, centred, only once a load runs.
TEST_F(BorderedThumbnailTest, ANewCellShowsTheEmptyFrameAndTheHourglassOnlyWhileLoading)
{
    BorderedThumbnail* t = add();
    EXPECT_EQ(t->loadState(), BorderedThumbnail::STATE_IDLE);
    EXPECT_FALSE(t->imgLoading()->visible()) << "no load runs";
    const QImage idle = kit::test::renderToImage(*t);
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(idle, *t, 0, 50), QColor(0x66, 0x66, 0x66), 20)) << "frame";
    kit::test::saveScreenshot(*t, QStringLiteral("bordered-thumbnail-idle"));

    t->showLoading();
    stage->validateNow();
    ASSERT_TRUE(t->imgLoading()->visible());
    EXPECT_EQ(t->imgLoading()->x(), (100 - t->imgLoading()->width()) / 2);
    EXPECT_EQ(t->imgLoading()->y(), (100 - t->imgLoading()->height()) / 2);
    EXPECT_GT(t->imgLoading()->width(), 0);
    EXPECT_NE(kit::test::renderToImage(*t), idle) << "the hourglass is drawn";

    t->cancelLoad();
    stage->validateNow();
    EXPECT_EQ(kit::test::renderToImage(*t), idle) << "back to the new cell's look";
}

TEST_F(BorderedThumbnailTest, LoadThumbnailStatesForAssetsEmptyTextsAndRepeats)
{
    BorderedThumbnail* t = add();
    t->loadThumbnail(ASSET);
    EXPECT_EQ(t->loadState(), BorderedThumbnail::STATE_LOADED) << "an asset at hand completes during the call";
    EXPECT_FALSE(t->imgLoading()->visible());
    ASSERT_NE(t->content(), nullptr);
    stage->validateNow();
    kit::test::saveScreenshot(*t, QStringLiteral("bordered-thumbnail-loaded"));

    int completions = 0;
    t->addEventListener(kit::Event::COMPLETE, [&](kit::Event&) { ++completions; });
    t->loadThumbnail(ASSET);
    EXPECT_EQ(completions, 1) << "the same address loads again";

    t->loadThumbnail(QString(""));
    EXPECT_EQ(t->currentUrl(), QString(""));
    EXPECT_EQ(t->content(), nullptr);
    EXPECT_FALSE(t->imgLoading()->visible());
    EXPECT_EQ(t->loadState(), BorderedThumbnail::STATE_IDLE);

    // The constructor's address and listener.
    int heard = 0;
    auto* built = new BorderedThumbnail(ASSET, [&](kit::Event&) { ++heard; });
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(built->loadState(), BorderedThumbnail::STATE_LOADED);
    delete built;
}

TEST_F(BorderedThumbnailTest, AFailedLoadShowsTheCrossAndAClickRetries)
{
    BorderedThumbnail* t = add();
    t->loadThumbnail(MISSING);
    EXPECT_EQ(t->loadState(), BorderedThumbnail::STATE_LOADING);
    EXPECT_TRUE(t->imgLoading()->visible());
    kit::test::saveScreenshot(*t, QStringLiteral("bordered-thumbnail-loading"));
    ASSERT_TRUE(waitUntil([&] { return failed(*t); }));
    stage->validateNow();
    EXPECT_TRUE(t->showsHandCursor());
    EXPECT_FALSE(t->imgLoading()->visible());
    const QImage shot = kit::test::renderToImage(*t);
    for (auto [x, y] : std::vector<std::pair<double, double>>{{36.0, 36.0}, {64.0, 64.0}, {64.0, 36.0}, {36.0, 64.0}, {50.0, 50.0}})
        EXPECT_TRUE(ui_test::near(ui_test::colourAt(shot, *t, x, y), QColor(0xCC, 0x33, 0x33), 40)) << x << "," << y;
    EXPECT_FALSE(ui_test::near(ui_test::colourAt(shot, *t, 30, 30), QColor(0xCC, 0x33, 0x33), 40))
        << "the cross spans 30 pixels";
    kit::test::saveScreenshot(*t, QStringLiteral("bordered-thumbnail-error"));

    // Without a callback a click loads currentUrl again; a second failure brings the cross back.
    // The reload may fail before the click returns, so the failures are counted, not the state sampled.
    int failures = 0;
    kit::ScopedListeners counting;
    counting.add(t, kit::ErrorEvent::IO_ERROR, [&](kit::Event&) { ++failures; });
    clickOn(*t);
    ASSERT_TRUE(waitUntil([&] { return failures == 1; })) << "the click loaded the picture again";
    EXPECT_TRUE(failed(*t));
    counting.clear();

    // With a callback the click runs it, and only it.
    int retries = 0;
    t->set_onRetryRequest([&] { ++retries; });
    clickOn(*t);
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(failed(*t)) << "the owner's callback decides what happens";

    // Repeated state changes never stack click listeners.
    for (int i = 0; i < 3; ++i) {
        t->showError();
        t->showLoading();
        t->showError();
    }
    EXPECT_EQ(t->listenerCount(kit::MouseEvent::CLICK), 1);
    clickOn(*t);
    EXPECT_EQ(retries, 2);

    // cancelLoad: the cross, the hand and the click handler go; the old callback is not called.
    t->cancelLoad();
    stage->validateNow();
    EXPECT_EQ(t->loadState(), BorderedThumbnail::STATE_IDLE);
    EXPECT_FALSE(t->showsHandCursor());
    EXPECT_EQ(t->listenerCount(kit::MouseEvent::CLICK), 0);
    clickOn(*t);
    EXPECT_EQ(retries, 2);
    EXPECT_TRUE(t->currentUrl().isNull());
}

TEST_F(BorderedThumbnailTest, ShowErrorWithNothingToRetryAndADirectSource)
{
    BorderedThumbnail* t = add();
    t->showError();
    clickOn(*t);
    EXPECT_TRUE(failed(*t)) << "no address, no callback: a click does nothing";

    // An owner that sets the source directly: loaded and failed looks without the loading one.
    t->set_source(ASSET);
    EXPECT_EQ(t->loadState(), BorderedThumbnail::STATE_LOADED);
    t->set_source(MISSING);
    ASSERT_TRUE(waitUntil([&] { return failed(*t); }));
    clickOn(*t);
    EXPECT_TRUE(failed(*t)) << "nothing to retry for a source set directly";
}

TEST_F(BorderedThumbnailTest, ARemotePictureIsFetchedWithTheProgramsUserAgentOnce)
{
    testing_support::FakeServer server({"https"}, {"pictures"});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    server.trustTestCa();
    auto* t = add();
    t->loadThumbnail(server.url("/picture/40x30.png", QStringLiteral("https")));
    ASSERT_TRUE(waitUntil([&] { return t->loadState() == BorderedThumbnail::STATE_LOADED; }));
    const auto seen = server.lastRequest("/picture/40x30.png");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->headerValues("User-Agent"), QList<QByteArray>{tesmora::UserAgent::value().toUtf8()});
}

TEST_F(BorderedThumbnailTest, APlainHttpPictureIsNeverRequested)
{
    // A stored entry's thumbnail can be an address an import took from a service's answer.
    testing_support::FakeServer server({"http"}, {"pictures"});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    auto* t = add();
    t->loadThumbnail(server.url("/picture/40x30.png"));
    EXPECT_TRUE(failed(*t)) << "refused at once, with the cross";
    EXPECT_EQ(t->currentUrl(), server.url("/picture/40x30.png")) << "kept for what the owner shows";
    // A local picture afterwards still loads: the refusal leaves nothing behind.
    t->loadThumbnail(ASSET);
    EXPECT_EQ(t->loadState(), BorderedThumbnail::STATE_LOADED);
    EXPECT_FALSE(server.lastRequest("/picture/40x30.png")) << "nothing was sent";
}
