// The user area's header: what Enter in the search box sends (trimmed text, scope, the
// Discogs search at the stand-in), the box's width, and the popups of the right side.
#include "views/listing/UserAreaHeader.h"

#include "../../scripts/services/DiscogsStandIn.h"
#include "app/views/core/PopupFixture.h"
#include "kit/assets/Assets.h"
#include "kit/controls/PopUpListView.h"
#include "kit/events/Keyboard.h"
#include "kit/events/MouseEvent.h"
#include "scripts/events/SearchEvent.h"
#include "scripts/services/DiscogsSearchManager.h"
#include "ui/SearchTextInput.h"
#include "views/components/AboutPopup.h"
#include "views/intro/AuthViewGoogle.h"

#include "kit/core/FocusOrder.h"
#include "kit/core/System.h"
#include "kit/events/KeyboardEvent.h"

using namespace tesmora;
using testing_support::waitUntil;

namespace {

// Drives a real header on a stage by dispatching key and mouse events to its controls, then checks
// what comes out: the search events a listener recorded, the requests counted at a local server,
// and the popups found below the stage. Each fixture test gets its own search manager and header,
// while the server lives for the whole suite. Its request count therefore carries over between
// tests, and a test that checks it takes the count first and compares against that.
struct Heard {
    QString value;
    QString scope;
    // True if the search manager already had an agent when the event arrived, meaning the search
    // began before listeners were told.
    bool searchStartedBefore = false;
};

struct UserAreaHeaderTest : test::PopupFixture {
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        DiscogsSearchManager::getInstance();
        // release() hands ownership to the static raw pointer, so TearDownTestSuite has to delete
        // it.
        server = discogs_testing::startStandIn().release();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    UserAreaHeaderTest()
    {
        search = std::make_unique<DiscogsSearchManager>();
        header = new UserAreaHeader(search.get());
        header->set_width(1000);
        top->addChild(header);
        stage->validateNow();
        // The agent is read inside the listener, at the moment of dispatch; read after enter()
        // returns, it could not tell which came first, the event or the search.
        header->addEventListener(SearchEvent::SEARCH_INITIATES, [this](kit::Event& e) {
            const auto* s = e.as<SearchEvent>();
            heard.push_back({s->value(), s->searchType(), search->agent() != nullptr});
        });
    }
    // The header was given a raw pointer to the search manager, so it is taken off the stage and
    // deleted before the manager is reset.
    ~UserAreaHeaderTest() override
    {
        top->removeChild(header);
        delete header;
        search.reset();
    }
    // Sets the text directly and sends one key-down to the box itself; the default 13 is Enter,
    // and another code shows that the key matters and not just the text.
    void enter(const QString& text, int key = 13)
    {
        header->txtSearch()->set_text(text);
        kit::KeyboardEvent down(kit::KeyboardEvent::KEY_DOWN, key);
        header->txtSearch()->dispatchEvent(down);
    }
    int searchesAtStandIn() const { return discogs_testing::requestsTo(*server, "/database/search"); }

    std::unique_ptr<DiscogsSearchManager> search;
    UserAreaHeader* header = nullptr;
    std::vector<Heard> heard;
    static inline testing_support::FakeServer* server = nullptr;
};

TEST(UserAreaHeaderTexts, TrimsTabsLineBreaksAndBlanksOnly)
{
    const struct {
        const char* in;
        QString out;
    } cases[] = {
        {"  title  ", QStringLiteral("title")},
        {"\t\n\v\f\r title \r\n", QStringLiteral("title")},
        {"\xC2\xA0title\xC2\xA0", QStringLiteral("\u00A0title\u00A0")}, // a no-break space is kept
        {"   ", QString()},
        {"a  b", QStringLiteral("a  b")},
    };
    // fromUtf8 turns the bytes C2 A0 into the single character U+00A0, which must survive at both
    // ends. For the blanks-only case a null and an empty QString compare equal, so either result
    // passes.
    for (const auto& c : cases)
        EXPECT_EQ(UserAreaHeader::trimSearchText(QString::fromUtf8(c.in)), c.out) << c.in;
    // The order of the scopes matters, because the tests below choose "On Discogs" by index 1.
    EXPECT_EQ(SearchType::values()->length(), 2);
    EXPECT_EQ(SearchType::values()->get(0), QStringLiteral("In Collection"));
    EXPECT_EQ(SearchType::values()->get(1), QStringLiteral("On Discogs"));
}

TEST_F(UserAreaHeaderTest, EnterOnNothingOrBlanksAndOtherKeysSendNothing)
{
    // With the server down the count could not rise, and an unchanged count would prove nothing.
    ASSERT_TRUE(server->isRunning());
    const int before = searchesAtStandIn();
    // Uses the scope that does send requests, so the silence can only come from the text or the
    // key.
    header->ddlSearchType()->set_selectedIndex(1);
    enter(QString());
    enter(QStringLiteral(" \t  "));
    // Valid text with key 65, the letter A, leaves the key as the only reason to send nothing.
    enter(QStringLiteral("title"), 65);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(search->agent(), nullptr) << "no search started";
    // The condition is never true, so this waits the full 200 ms and gives a late request time to
    // reach the server before the count is compared.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(searchesAtStandIn(), before);
}

TEST_F(UserAreaHeaderTest, InCollectionSendsTheTrimmedTitleAndNoRequest)
{
    EXPECT_EQ(header->ddlSearchType()->selectedIndex(), 0) << "the scope list starts at \"In Collection\"";
    enter(QStringLiteral("  title  "));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].value, QStringLiteral("title"));
    EXPECT_EQ(heard[0].scope, SearchType::Collection);
    EXPECT_EQ(search->agent(), nullptr);
    EXPECT_EQ(header->txtSearch()->text(), QStringLiteral("  title  ")) << "the box keeps its text";
}

TEST_F(UserAreaHeaderTest, OnDiscogsSendsTheEventThenOneRequest)
{
    ASSERT_TRUE(server->isRunning());
    const int before = searchesAtStandIn();
    int updates = 0;
    search->addEventListener(DiscogsSearchManager::EVENT_SEARCH_UPDATED, [&](kit::Event&) { ++updates; });
    header->ddlSearchType()->set_selectedIndex(1);
    enter(QStringLiteral("  two  "));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].value, QStringLiteral("two"));
    EXPECT_EQ(heard[0].scope, SearchType::Discogs);
    EXPECT_FALSE(heard[0].searchStartedBefore) << "the event goes first";
    // The answer arrives asynchronously, so the count and the results are read only after the
    // first update, with a limit of ten seconds.
    ASSERT_TRUE(waitUntil([&] { return updates == 1; }, 10000));
    EXPECT_EQ(searchesAtStandIn(), before + 1);
    bool askedForTwo = false;
    // The log may hold requests from earlier tests, so this looks for any match; the count above
    // shows that only one was added here.
    for (const auto& r : server->requests())
        askedForTwo |= r.path == QStringLiteral("/database/search") && r.query.contains(QStringLiteral("q=two"));
    EXPECT_TRUE(askedForTwo);
    EXPECT_EQ(search->results()->length(), 2);
}

TEST_F(UserAreaHeaderTest, TheBoxTakesThreeTenthsOfTheHeader)
{
    EXPECT_DOUBLE_EQ(header->height(), 36);
    EXPECT_DOUBLE_EQ(header->txtSearch()->width(), 300);
    // A second width shows that the box follows the header: 0.3 of 1000 is 300, and 0.3 of 1200 is
    // 360. The layout has to run before the new width is read.
    header->set_width(1200);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(header->txtSearch()->width(), 360);
}

TEST_F(UserAreaHeaderTest, TheInformationIconOpensAbout)
{
    kit::MouseEvent click(kit::MouseEvent::CLICK, true, 0, 0, 0, 0);
    header->infoIcon()->dispatchEvent(click);
    stage->validateNow();
    const auto popups = stage->findChildren<AboutPopup*>();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popups.front()));
    // The popup is taken out of the popup manager before it is deleted, so the manager is not left
    // holding a dead pointer.
    kit::PopUpManager::removePopUp(popups.front());
    delete popups.front();
}

TEST_F(UserAreaHeaderTest, TheBackupLinkOpensTheDriveViewAtSixTenthsOfTheScreen)
{
    kit::MouseEvent click(kit::MouseEvent::CLICK, true, 0, 0, 0, 0);
    header->backupLink()->dispatchEvent(click);
    stage->validateNow();
    const auto views = stage->findChildren<AuthViewGoogle*>();
    ASSERT_EQ(views.size(), 1);
    AuthViewGoogle* view = views.front();
    EXPECT_TRUE(kit::PopUpManager::isPopUp(view));
    EXPECT_TRUE(view->isOpenAsPopup);
    // The expected size comes from the actual screen, so the test does not depend on the machine;
    // 1920 by 1080 would give 1152 by 648.
    const kit::Rectangle screen = kit::System::mainScreenBounds();
    EXPECT_DOUBLE_EQ(view->width(), screen.width * 0.6);
    EXPECT_DOUBLE_EQ(view->height(), screen.height * 0.6);
    view->closePopup();
    // Delivers pending deferred deletes at once, since no event loop runs here to do it; the view
    // is then gone when the stage is searched again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stage->findChildren<AuthViewGoogle*>().empty());
}

// The two controls of the right side are keyboard controls: in the Tab order after the
// search, and Space or Enter does what a click does.
TEST_F(UserAreaHeaderTest, AboutAndBackupAreReachedByTabAndAnswerSpaceAndEnter)
{
    const std::vector<QWidget*> order = kit::focusOrder(header);
    // Gives the position in the Tab order, or the list's size when the control is absent.
    const auto at = [&order](const kit::DisplayObject* object) {
        return std::find(order.begin(), order.end(), object) - order.begin();
    };
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    // Both must be present before their positions are compared: a missing link would get the
    // position `count`, and the icon would still seem to come before it.
    ASSERT_LT(at(header->infoIcon()), count) << "About is in the Tab order";
    ASSERT_LT(at(header->backupLink()), count) << "\"Backup to Drive\" is in the Tab order";
    EXPECT_LT(at(header->infoIcon()), at(header->backupLink())) << "in the order they are shown";

    const struct {
        kit::DisplayObject* control;
        int key;
    } presses[] = {{header->infoIcon(), kit::Keyboard::SPACE}, {header->backupLink(), kit::Keyboard::ENTER}};
    // The second key is sent while About is still open, so both popups exist when they are counted
    // below.
    for (const auto& press : presses) {
        kit::KeyboardEvent down(kit::KeyboardEvent::KEY_DOWN, press.key);
        press.control->dispatchEvent(down);
        stage->validateNow();
    }
    const auto about = stage->findChildren<AboutPopup*>();
    ASSERT_EQ(about.size(), 1) << "Space on the icon opens About";
    const auto drive = stage->findChildren<AuthViewGoogle*>();
    ASSERT_EQ(drive.size(), 1) << "Enter on the link opens the Drive view";
    // Both popups are cleared away first, because the last check expects no About at all after the
    // letter key.
    kit::PopUpManager::removePopUp(about.front());
    delete about.front();
    drive.front()->closePopup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    kit::KeyboardEvent other(kit::KeyboardEvent::KEY_DOWN, kit::Keyboard::A);
    header->infoIcon()->dispatchEvent(other);
    stage->validateNow();
    EXPECT_TRUE(stage->findChildren<AboutPopup*>().empty()) << "other keys do nothing";
}

} // namespace
