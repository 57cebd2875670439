// Every view that shows a picture, given a plain http address (an import keeps a service's
// address even when its download was refused; a restored file can hold any address):
// nothing is sent, and the view shows its failed state. The stand-in logs every request.
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/PopUpManager.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"
#include "scripts/utils/ThumbnailProcessor.h"
#include "scripts/vos/AlertItem.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"
#include "themes/StageFixture.h"
#include "ui/BorderedThumbnail.h"
#include "ui/CoverBrowser.h"
#include "ui/CoverImagePopup.h"
#include "ui/ThumbHolder.h"
#include "views/renderers/TitleDescAlertColumnRenderer.h"
#include "views/renderers/TitleDescDiscogsColumnRenderer.h"
#include "views/renderers/TitleDescLargeGridViewColumnRenderer.h"

#include <functional>

using namespace tesmora;
using testing_support::FakeServer;
using testing_support::waitUntil;

namespace {

struct PlainHttpPicturesTest : test::StageFixture {
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        testing_support::startForSuite(server, {"http"}, {"pictures"});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }
    void SetUp() override
    {
        root = new kit::LayoutGroup();
        root->set_autoSizeMode(kit::AutoSizeMode::STAGE);
        stage->addChild(root);
        kit::PopUpManager::set_topLevelApplication(root);
    }
    void TearDown() override { kit::PopUpManager::set_topLevelApplication(nullptr); }

    static bool failed(const BorderedThumbnail* t) { return t && t->loadState() == BorderedThumbnail::STATE_ERROR; }
    static std::shared_ptr<TesmoraItem> entry(const QString& thumb)
    {
        auto e = std::make_shared<TesmoraItem>();
        e->set_title(QStringLiteral("Title"));
        e->set_thumbImage(thumb);
        e->set_coverImage(thumb);
        return e;
    }

    static FakeServer* server;
    kit::LayoutGroup* root = nullptr;
};

FakeServer* PlainHttpPicturesTest::server = nullptr;

} // namespace

TEST_F(PlainHttpPicturesTest, NoOwnerSendsAnythingAndEachShowsItsFailedState)
{
    // Each owner is given its own address and answers whether it shows its failed state.
    struct Owner {
        const char* name;
        std::function<std::function<bool()>(const QString&)> show;
    };
    const std::vector<Owner> owners = {
        {"collection grid cell",
         [&](const QString& address) -> std::function<bool()> {
             auto* c = place(new TitleDescLargeGridViewColumnRenderer);
             c->set_data(std::any(entry(address)));
             stage->validateNow();
             return [c] { return failed(c->alThumb()); };
         }},
        {"Discogs result cell",
         [&](const QString& address) -> std::function<bool()> {
             auto* c = new TitleDescDiscogsColumnRenderer;
             c->setSize(700, 170);
             root->addChild(c);
             auto result = std::make_shared<DiscogsResultsItem>();
             result->set_thumb(address);
             result->set_cover_image(address);
             c->set_data(result);
             stage->validateNow();
             return [c] { return failed(c->alThumb()); };
         }},
        {"cleaning-alert row",
         [&](const QString& address) -> std::function<bool()> {
             auto* c = place(new TitleDescAlertColumnRenderer);
             auto alert = std::make_shared<AlertItem>();
             alert->set_kestoItem(entry(address));
             c->set_data(std::any(alert));
             stage->validateNow();
             return [c] { return failed(c->alThumb()); };
         }},
        {"form cover preview",
         [&](const QString& address) -> std::function<bool()> {
             auto* browser = place(new CoverBrowser);
             browser->set_source(address);
             stage->validateNow();
             return [browser] { return failed(browser->alThumb()) && browser->alThumb()->visible(); };
         }},
        {"cover popup",
         [&](const QString& address) -> std::function<bool()> {
             auto* popup = new CoverImagePopup(address);
             popup->setSize(600, 500);
             kit::PopUpManager::addPopUp(popup, root, true, true);
             stage->validateNow();
             return [popup] {
                 return popup->keysLabel()->text() == CoverImagePopup::STATUS_FAILED && !popup->image()->content();
             };
         }},
        {"thumbnail holder",
         [&](const QString& address) -> std::function<bool()> {
             auto* holder = place(new ThumbHolder(100));
             holder->set_path(address);
             stage->validateNow();
             // The holder has no failed look of its own: it stays empty.
             return [holder] { return testing_support::waitForBackgroundWork() && !holder->thumb()->content(); };
         }},
        {"bordered thumbnail, source set directly",
         [&](const QString& address) -> std::function<bool()> {
             auto* t = place(new BorderedThumbnail);
             t->setSize(100, 100);
             t->set_source(address);
             return [t] { return failed(t); };
         }},
        {"kit picture loader",
         [&](const QString& address) -> std::function<bool()> {
             auto* loader = place(new kit::AssetLoader);
             auto heard = std::make_shared<bool>(false);
             loader->addEventListener(kit::ErrorEvent::IO_ERROR, [heard](kit::Event&) { *heard = true; });
             loader->set_source(address);
             return [heard, loader] { return *heard && !loader->content(); };
         }},
    };
    for (size_t i = 0; i < owners.size(); ++i) {
        const QString address = server->url(QStringLiteral("/picture/40x30.png?owner=%1").arg(i));
        const auto showsFailure = owners[i].show(address);
        EXPECT_TRUE(waitUntil(showsFailure, 5000)) << owners[i].name << ": its failed state";
    }
    // Whatever would still be on its way has had a turn to arrive.
    ASSERT_TRUE(testing_support::waitForBackgroundWork());
    for (const auto& request : server->requests())
        ADD_FAILURE() << "sent: " << request.path.toStdString() << "?" << request.query.toStdString();
}
