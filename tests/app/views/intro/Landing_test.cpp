// The landing screen's notice and its box, and the storage choice passed on from it.
#include "app/views/core/PopupFixture.h"

#include "scripts/events/ApplicationEvent.h"
#include "scripts/services/GoogleAuth.h"
#include "views/intro/AuthViewGoogle.h"
#include "views/intro/AuthViewLocal.h"
#include "views/intro/Landing.h"

#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/controls/Radio.h"
#include "kit/navigation/StackNavigator.h"
#include "kit/store/SharedObject.h"
#include "kit/testing/Screenshot.h"
#include "platform/FileIO.h"
#include "platform/Json.h"

#include "kit/core/FocusOrder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QUrl>

using namespace tesmora;

namespace {

// Drives the landing screen in the shell fixture's window and checks its notice, the notice's box
// and where "Proceed?" leads. show() builds the screen on the stage and lays it out, so positions
// can be read straight after it; a stored flag must be in place before that call. What the box
// stores is read back from the store's file, not from memory. Presses and links are sent as events
// or keys, and listeners set up beforehand count what comes out. OpenedUrls takes over mailto
// links for as long as it lives, so a test creates it before it follows a link.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Qt finds the receiving method by the name "open" at run time. Renaming it, or dropping
    // Q_INVOKABLE, would still compile but record nothing.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    Q_INVOKABLE void open(const QUrl& url) { opened.append(url.toString()); }
    QStringList opened;
};

struct LandingTest : test::ShellFixture {
    // A run whose "Config" store says the notice is not to be shown again.
    void noticeDismissedEarlier()
    {
        // appManager points into the stores, so it is cleared before they are destroyed. The old
        // stores go before the flag is written and the new ones are made after it, which is the
        // order of a real restart.
        appManager = nullptr;
        stores.reset();
        {
            // The inner block ends the use of this store before the new AppStores is built.
            auto store = kit::SharedObject::getLocal(QStringLiteral("Config"));
            store->data()["dnsAlphaMessage"] = true;
            store->flush();
        }
        stores = std::make_unique<AppStores>();
        appManager = &stores->appManager();
    }
    // Builds the screen, hands it to the stage and runs one layout pass. Tests that need the
    // screen gone before their own locals delete it themselves; the others leave it on the stage.
    Landing* show()
    {
        window->resize(1536, 928);
        auto* landing = new Landing;
        landing->setSize(1536, 904);
        stage->addChild(landing);
        stage->validateNow();
        return landing;
    }
    // Null when the active view is of another type, such as the Drive view. Tests therefore also
    // use it to ask whether the storage choice is showing.
    static AuthViewLocal* storageChoice(Landing& landing)
    {
        return dynamic_cast<AuthViewLocal*>(landing.authNavigator->activeItemView());
    }
    // A missing key or a value that is not a boolean counts as false. A false result is thus
    // telling after a true one has been seen, as in the box test, where it shows that the file was
    // written again.
    static bool storedFlag()
    {
        const auto data = platform::parseJson(platform::readFile(kit::SharedObject::directory() + "Config.json"));
        const auto it = data.find("dnsAlphaMessage");
        return it != data.end() && it->is_boolean() && it->get<bool>();
    }
    // Matches the whole caption, question mark included, and gives null when no button has it. A
    // change of the caption has to be made here as well.
    static kit::Button* proceedButton(AuthViewLocal& view)
    {
        const auto buttons = view.findChildren<kit::Button*>();
        for (kit::Button* b : buttons) {
            if (b->text() == QStringLiteral("Proceed?"))
                return b;
        }
        return nullptr;
    }
};

TEST_F(LandingTest, FirstStartShowsTheNoticeAboveTheStorageChoice)
{
    Landing* landing = show();
    ASSERT_NE(landing->blockTextContainer, nullptr);
    EXPECT_TRUE(landing->blockTextContainer->visible());
    EXPECT_FALSE(landing->doNotShowAgain()->selected());
    ASSERT_NE(storageChoice(*landing), nullptr);
    EXPECT_LT(landing->blockTextContainer->y(), landing->authNavigator->y());
    kit::test::saveScreenshot(*stage, QStringLiteral("landing-with-notice"));
}

TEST_F(LandingTest, ANoticeDismissedEarlierIsNotBuilt)
{
    noticeDismissedEarlier();
    Landing* landing = show();
    // With the flag stored the container does not exist at all, unlike after ticking the box,
    // where it exists but is hidden. Code using blockTextContainer has to allow for null.
    EXPECT_EQ(landing->blockTextContainer, nullptr);
    ASSERT_NE(storageChoice(*landing), nullptr);
    kit::test::saveScreenshot(*stage, QStringLiteral("landing-without-notice"));
}

TEST_F(LandingTest, TheBoxHidesTheNoticeOutOfTheLayoutAndStoresItsState)
{
    Landing* landing = show();
    // Taken while the notice still has its room, to compare with the position after it has gone.
    const double navigatorY = landing->authNavigator->y();
    landing->doNotShowAgain()->set_selected(true);
    stage->validateNow();
    EXPECT_FALSE(landing->blockTextContainer->visible());
    // Being invisible alone would leave a gap; being out of the layout as well is what lets the
    // navigator move up.
    EXPECT_FALSE(landing->blockTextContainer->includeInLayout());
    EXPECT_LT(landing->authNavigator->y(), navigatorY) << "the navigator takes the notice's space";
    EXPECT_TRUE(storedFlag());

    // Unticking takes the same path backwards: the same container returns to the layout and the
    // stored true is replaced.
    landing->doNotShowAgain()->set_selected(false);
    stage->validateNow();
    EXPECT_TRUE(landing->blockTextContainer->visible());
    EXPECT_TRUE(landing->blockTextContainer->includeInLayout());
    EXPECT_FALSE(storedFlag());
}

TEST_F(LandingTest, TheContactLinkOpensTheMailProgram)
{
    OpenedUrls urls;
    Landing* landing = show();
    const auto labels = test::PopupFixture::linkLabels(*landing->blockTextContainer);
    ASSERT_EQ(labels.size(), 1u);
    const QStringList targets = test::PopupFixture::linkTargets(*labels.front());
    ASSERT_EQ(targets, QStringList{QStringLiteral("event:mailto:hello@tesmora.app")});
    test::PopupFixture::activate(*labels.front(), targets.front());
    EXPECT_EQ(urls.opened, QStringList{QStringLiteral("mailto:hello@tesmora.app")});
}

// From the keyboard: Tab reaches the mail link before the notice's box, and Enter opens it.
TEST_F(LandingTest, TabReachesTheContactLinkAndEnterOpensIt)
{
    OpenedUrls urls;
    Landing* landing = show();
    // Keyboard focus needs an active window that is on the screen, so both are settled before a
    // key is sent.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto labels = test::PopupFixture::linkLabels(*landing->blockTextContainer);
    ASSERT_EQ(labels.size(), 1u);
    QLabel* link = labels.front()->textDisplay()->label();
    const std::vector<QWidget*> order = kit::focusOrder(landing);
    // Gives a widget's place in the Tab order. One that is not in the list gets order.size(),
    // which is why the next check asks for a smaller number before places are compared.
    const auto at = [&order](const QWidget* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    ASSERT_LT(at(link), static_cast<std::ptrdiff_t>(order.size())) << "the link is in the Tab order";
    EXPECT_LT(at(link), at(landing->doNotShowAgain())) << "where it is shown, above the box";

    // Stops as soon as the link has focus, and after ten presses at the latest, so a broken Tab
    // order ends in the failed check below instead of an endless loop.
    for (int presses = 0; presses < 10 && QApplication::focusWidget() != link; ++presses)
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), link);
    // QLabel selects the text of the link that has keyboard focus, so the selection tells which
    // link Enter will open.
    EXPECT_EQ(link->selectedText(), QStringLiteral("hello@tesmora.app")) << "the link in focus";
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(urls.opened, QStringList{QStringLiteral("mailto:hello@tesmora.app")});
}

TEST_F(LandingTest, TheChoiceBandHoldsBothOptionRowsInsideIt)
{
    Landing* landing = show();
    AuthViewLocal* choice = storageChoice(*landing);
    ASSERT_NE(choice, nullptr);
    for (kit::Radio* option : {choice->rbSelect1, choice->rbSelect2}) {
        kit::DisplayObject* row = option->parent();
        kit::DisplayObject* band = row->parent()->parent();
        // The bounds are in the band's own coordinates, so 0 is its top edge and its height is the
        // bottom one, wherever the band lies on the screen.
        const kit::Rectangle inBand = row->getBounds(band);
        EXPECT_GE(inBand.y, 0);
        // Half a unit is allowed for rounding: in a band 100 high, a row ending at 100.4 passes
        // and one ending at 101 fails.
        EXPECT_LE(inBand.y + inBand.height, band->height() + 0.5) << "the row hangs out of the band";
        EXPECT_GE(option->getBounds(band).y, 10) << "the option keeps off the band's top edge";
    }
}

TEST_F(LandingTest, TheDriveOptionIsPreselectedAndProceedsWithChange)
{
    // Made before the screen because proceeding with this option opens the Drive view, which uses
    // the service.
    GoogleAuth auth(GoogleAuth::Options{QStringLiteral("machine"), storage});
    Landing* landing = show();
    AuthViewLocal* choice = storageChoice(*landing);
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->rbSelect1->selected());
    EXPECT_FALSE(choice->rbSelect2->selected());
    int changes = 0;
    int loggedIn = 0;
    // Heard before the navigator's own listener, which leaves the view.
    choice->addEventListener(kit::Event::CHANGE, [&](kit::Event&) { ++changes; }, 1);
    landing->addEventListener(ApplicationEvent::LOGGED_IN, [&](kit::Event&) { ++loggedIn; });
    proceedButton(*choice)->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(changes, 1);
    // Choosing Drive is a step inside the landing screen: the view reports CHANGE, and LOGGED_IN
    // has to wait for the Drive view.
    EXPECT_EQ(loggedIn, 0);
    delete landing; // before the sign-in service its Drive view uses
}

TEST_F(LandingTest, TheLocalOptionIsPassedOnOnceFromTheLandingScreen)
{
    Landing* landing = show();
    AuthViewLocal* choice = storageChoice(*landing);
    ASSERT_NE(choice, nullptr);
    choice->rbSelect2->set_selected(true);
    EXPECT_FALSE(choice->rbSelect1->selected()) << "one toggle group";
    int changes = 0;
    // Keeping the targets instead of a count lets one comparison check two things: that the event
    // came once, and that the landing screen sent it and not the view inside it.
    QList<kit::EventDispatcher*> targets;
    choice->addEventListener(kit::Event::CHANGE, [&](kit::Event&) { ++changes; });
    landing->addEventListener(ApplicationEvent::LOGGED_IN, [&](kit::Event& e) {
        EXPECT_NE(dynamic_cast<ApplicationEvent*>(&e), nullptr);
        targets.append(e.target());
    });
    proceedButton(*choice)->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(targets, QList<kit::EventDispatcher*>{landing});
    // The local option needs no further view, so the CHANGE that would lead to the Drive view must
    // not be sent.
    EXPECT_EQ(changes, 0);
}

TEST_F(LandingTest, TheDriveOptionLeadsToTheDriveViewWhichGoesBackOrIntoTheCollection)
{
    GoogleAuth auth(GoogleAuth::Options{QStringLiteral("machine"), storage});
    Landing* landing = show();
    int loggedIn = 0;
    landing->addEventListener(ApplicationEvent::LOGGED_IN, [&](kit::Event& e) {
        EXPECT_EQ(e.target(), landing);
        ++loggedIn;
    });
    // Looks up the active view at each call. The pointer kept in google is not used again after
    // going back, since the second visit may bring a different view object.
    auto driveView = [&] { return dynamic_cast<AuthViewGoogle*>(landing->authNavigator->activeItemView()); };

    proceedButton(*storageChoice(*landing))->dispatchEvent(kit::Button::TRIGGER);
    AuthViewGoogle* google = driveView();
    ASSERT_NE(google, nullptr);
    EXPECT_FALSE(google->isOpenAsPopup);
    google->btnBack->dispatchEvent(kit::Button::TRIGGER);
    ASSERT_NE(storageChoice(*landing), nullptr) << "back to the storage choice";

    proceedButton(*storageChoice(*landing))->dispatchEvent(kit::Button::TRIGGER);
    ASSERT_NE(driveView(), nullptr);
    driveView()->btnProceed->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(loggedIn, 1);
    EXPECT_NE(driveView(), nullptr) << "the root navigator moves on, not this one";
    delete landing; // before the sign-in service it uses
}

} // namespace

#include "Landing_test.moc"
