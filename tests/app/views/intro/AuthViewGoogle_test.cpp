// The Drive connection view in both modes, against the Google stand-in: the saved
// sign-in resumed, the browser sign-in, failures, forgetting the sign-in, and closing the
// popup by its keys and clicks.
#include "app/CellGeometry.h"
#include "app/views/core/PopupFixture.h"

#include "scripts/events/ApplicationEvent.h"
#include "scripts/services/GoogleAuth.h"
#include "views/components/DriveSyncOptions.h"
#include "views/intro/AuthViewGoogle.h"
#include "views/intro/AuthViewLocal.h"
#include "views/intro/Landing.h"

#include "kit/assets/Assets.h"
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/navigation/StackNavigator.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/events/MouseEvent.h"
#include "kit/testing/Screenshot.h"
#include "platform/FileIO.h"
#include "platform/HttpRequest.h"
#include "platform/Json.h"
#include "platform/MainThread.h"
#include "platform/TcpSocket.h"
#include "support/Browser.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <thread>

using namespace tesmora;
using testing_support::waitUntil;
using testing_support::Browser;

namespace {

const QString kMachine = QStringLiteral("0f3c9a17d2e84b6c9a51e0b7c3d2f4a8");
// These texts are compared in full with the status label, so a change of wording in the view has
// to be made here as well.
const QString kResuming = QStringLiteral("Found existing authentication. Connecting to Google Drive...");
const QString kOpening = QStringLiteral("Opening browser for authentication...");
const QString kRemoved =
    QStringLiteral("Saved authentication removed. You may need to authenticate again to access Google Drive.");

// Builds the status after a successful sign-in: the line of the attempt stays on top and the
// welcome follows below it. With kResuming and the name "Ann" the last line reads "Welcome Ann!
// You're connected to Google Drive."
QString connected(const QString& first, const QString& name)
{
    return first + QStringLiteral("\nAuthentication successful!\nWelcome ") + name +
           QStringLiteral("! You're connected to Google Drive.");
}

struct AuthViewGoogleTest : test::PopupFixture {
    // Shared by the whole suite and static because the suite's set-up runs before any fixture
    // exists. State left in it would carry over from test to test, hence the reset in the
    // constructor.
    static inline testing_support::FakeServer* server = nullptr;

    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        testing_support::startForSuite(server, {QStringLiteral("https")}, {QStringLiteral("google")});
    }
    static void TearDownTestSuite() { testing_support::stopForSuite(server); }

    AuthViewGoogleTest()
    {
        const QByteArray host = server->url(QString(), QStringLiteral("https")).toUtf8();
        qputenv("TESMORA_GOOGLE_AUTH_HOST", host);
        qputenv("TESMORA_GOOGLE_TOKEN_HOST", host);
        qputenv("TESMORA_GOOGLE_API_HOST", host);
        qputenv("TESMORA_GOOGLE_CLIENT_ID",
                "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com");
        qputenv("TESMORA_GOOGLE_CLIENT_SECRET", "TESTSEC-abcdefghijklmnopqrstuvwxyz01");
        // Port 0 leaves the choice of a free port to the system, so parallel runs do not collide.
        // followToListener reads the actual port from the redirect.
        qputenv("TESMORA_GOOGLE_OAUTH_PORT", "0");
        // Undoes the user name, failures and revocation that an earlier test may have set on the
        // shared server.
        control("/__google/reset", "{}");
        auth = std::make_unique<GoogleAuth>(GoogleAuth::Options{kMachine, storage});
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    ~AuthViewGoogleTest() override
    {
        // Views first: they hold the sign-in service.
        for (kit::DisplayObject* view : shown) {
            // A popup that closed during the test has deleted itself, which leaves its QPointer
            // null. The others are taken off the popup layer before they are deleted.
            if (!view)
                continue;
            kit::PopUpManager::removePopUp(view);
            delete view;
        }
        // Views that were only queued for deletion must also be gone before the service they use
        // is destroyed on the next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auth.reset();
    }

    static void control(const QString& path, const QByteArray& json)
    {
        platform::HttpRequest request(server->url(path, QStringLiteral("https")));
        request.addHeader("Content-Type", "application/json");
        request.setBody(json);
        request.send();
    }
    // Counts every recorded request to exactly this path. Tests that sign in first take the number
    // beforehand and compare the difference, because that sign-in asks for a token too.
    int requestsTo(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server->requests())
            n += r.path == path;
        return n;
    }
    QString tokenFile() const { return storage + QLatin1Char('/') + GoogleAuth::TOKEN_FILE; }

    // The browser's part of a sign-in: follows the address to the stand-in and hands its
    // redirect to the loopback listener.
    void followToListener(const QUrl& authorisation)
    {
        // The redirect must come back as a reply and not be followed, since its Location is what
        // the loopback listener has to receive.
        platform::HttpRequest request(authorisation.toString(QUrl::FullyEncoded));
        const platform::HttpResponse& reply = request.send();
        ASSERT_EQ(reply.status, 302);
        const QByteArray location = reply.header("Location");
        const QUrl redirect(QString::fromUtf8(location));
        const qsizetype pathAt = location.indexOf('/', location.indexOf("//") + 2);
        auto socket = platform::TcpSocket::connectTo("127.0.0.1", quint16(redirect.port()), 3000, nullptr);
        socket->writeAll("GET " + location.mid(pathAt) + " HTTP/1.1\r\nHost: localhost\r\n\r\n", 3000);
        char buffer[4096];
        // Reads and drops the answer until the listener closes the connection, so it can finish
        // its page before the socket goes away.
        while (socket->readSome(buffer, sizeof buffer, 5000) > 0) {
        }
    }
    // A fresh sign-in through the service alone, which leaves the token file behind.
    void savedSignIn()
    {
        // The callback writes to this local variable, so the function waits for it before
        // returning. An ASSERT that fails in here ends just this helper, not the calling test.
        bool done = false;
        auth->startAuth([&](const QString&) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
        // Taking the address out empties the list, so a later wait for a non-empty list sees the
        // next sign-in and not this one.
        followToListener(browser.opened.takeLast());
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(QFile::exists(tokenFile()));
    }

    // The view is not entered in the shown list, so the test that asks for it has to delete it.
    AuthViewGoogle* landingView()
    {
        auto* view = new AuthViewGoogle;
        view->setSize(900, 700);
        top->addChild(view);
        stage->validateNow();
        return view;
    }
    // The counterpart for popups: the view goes into the shown list, and the destructor cleans it
    // up if the test has not closed it.
    AuthViewGoogle* popupView()
    {
        auto* view = new AuthViewGoogle;
        // Set before the view is shown, because the mode decides which controls exist: a popup has
        // no back or proceed button, a landing page no Drive options and no key hint.
        view->isOpenAsPopup = true;
        view->setSize(900, 700);
        show(view);
        shown.push_back(view);
        return view;
    }
    // Waits for the saved-sign-in check (and the resume after it) to have run.
    void waitForResume(AuthViewGoogle& view)
    {
        // An EXPECT, so a view that stays busy is reported after 3 seconds and the test still runs
        // on to its own checks.
        EXPECT_TRUE(waitUntil([&] { return !view.timersPending(); }, 3000));
        stage->validateNow();
    }
    // Accepts null and asks for both flags, because a control can be invisible and still take up
    // room in the layout.
    static bool shownInLayout(const kit::Control* control)
    {
        return control && control->visible() && control->includeInLayout();
    }
    void clickAt(double x, double y)
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(int(x), int(y)));
    }

    // Reset by hand in the destructor, after the views; left to the members' own order it would
    // still be alive, but the rule would not be visible.
    std::unique_ptr<GoogleAuth> auth;
    Browser browser;
    // Holds QPointers, since closing a popup deletes it and a plain pointer would then dangle.
    std::vector<QPointer<kit::DisplayObject>> shown;
};

// Every control a state shows, in landing mode: status (null: hidden), connect enabled,
// remove link shown, "Go into Kesto" shown, "< Back" enabled.
struct LandingState {
    // A null string means a hidden label, while an empty one would demand a visible label without
    // text.
    QString status;
    bool connect;
    bool removeLink;
    bool proceed;
    bool back;
};

void expectState(const AuthViewGoogle& view, const LandingState& s, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(view.lblStatus->visible(), !s.status.isNull());
    // The text of a hidden label is left unchecked, as it may still hold an earlier message.
    if (!s.status.isNull()) {
        EXPECT_EQ(view.lblStatus->text(), s.status);
    }
    EXPECT_EQ(view.btnAuth->enabled(), s.connect);
    EXPECT_EQ(view.lblRemoveAuth->visible() && view.lblRemoveAuth->includeInLayout(), s.removeLink);
    EXPECT_EQ(view.btnProceed->visible() && view.btnProceed->includeInLayout(), s.proceed);
    EXPECT_EQ(view.btnBack->enabled(), s.back);
}

} // namespace

TEST_F(AuthViewGoogleTest, LandingWithoutASavedSignInWaitsForTheUserAndGoesBack)
{
    AuthViewGoogle* view = landingView();
    EXPECT_EQ(view->driveSyncOptions, nullptr);
    EXPECT_EQ(view->keysContainer, nullptr);
    waitForResume(*view);
    expectState(*view, {QString(), true, false, false, true}, "not connected");
    // Without a token file the view must not even try a refresh.
    EXPECT_EQ(requestsTo(QStringLiteral("/token")), 0);

    int completes = 0;
    view->addEventListener(kit::Event::COMPLETE, [&](kit::Event& e) {
        ++completes;
        EXPECT_FALSE(e.bubbles());
    });
    // Dispatches the button's event directly, so the test needs neither an exposed position nor a
    // real click.
    view->btnBack->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(completes, 1);
    delete view;
}

TEST_F(AuthViewGoogleTest, LandingResumesASavedSignInAndShowsTheNameAsPlainText)
{
    savedSignIn();
    // Changed after the sign-in was saved, so the name shown below can only have been fetched
    // during the resume. Its tags would vanish from the text if the label treated it as markup.
    control("/__google/control", R"({"user_name": "<b>x</b>"})");
    const int tokenRequests = requestsTo(QStringLiteral("/token"));
    AuthViewGoogle* view = landingView();
    // Stops at the state between the two delays: the saved sign-in has been found and announced,
    // but the refresh has not started. Waiting longer here would miss it.
    ASSERT_TRUE(waitUntil([&] { return view->lblStatus->visible(); }, 2000));
    expectState(*view, {kResuming, false, false, false, true}, "resuming");
    EXPECT_EQ(requestsTo(QStringLiteral("/token")), tokenRequests) << "the refresh waits another 500 ms";

    waitForResume(*view);
    // Just one refresh for one resume; a second would mean that the view started the check twice.
    EXPECT_EQ(requestsTo(QStringLiteral("/token")), tokenRequests + 1);
    expectState(*view, {connected(kResuming, QStringLiteral("<b>x</b>")), false, true, true, false}, "connected");
    EXPECT_TRUE(view->lblStatus->htmlText().isEmpty()) << "the status is never markup";
    kit::test::saveScreenshot(*view, QStringLiteral("auth-view-google-landing-connected"));

    QList<bool> loggedIn;
    // Each event adds whether it has the type its listeners expect, so a single true means sent
    // once and as an ApplicationEvent.
    view->addEventListener(ApplicationEvent::LOGGED_IN,
                           [&](kit::Event& e) { loggedIn << (dynamic_cast<ApplicationEvent*>(&e) != nullptr); });
    view->btnProceed->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(loggedIn, QList<bool>{true});
    delete view;
}

TEST_F(AuthViewGoogleTest, RemovingTheSavedSignInForgetsItForTheNextView)
{
    savedSignIn();
    AuthViewGoogle* view = landingView();
    waitForResume(*view);
    ASSERT_TRUE(view->lblRemoveAuth->visible());
    const auto links = test::PopupFixture::linkTargets(*view->lblRemoveAuth);
    // The link target is what the view acts on, so renaming it in the view breaks this check
    // before the activation below silently does nothing.
    ASSERT_EQ(links, QStringList{QStringLiteral("event:removeAuth")});
    test::PopupFixture::activate(*view->lblRemoveAuth, links.front());
    EXPECT_FALSE(QFile::exists(tokenFile()));
    EXPECT_FALSE(auth->isAuthenticated());
    // Removal changes the status, the connect button and the link. Proceed stays shown and back
    // stays disabled, because the user was connected a moment ago.
    expectState(*view, {kRemoved, true, false, true, false}, "removed: proceed and back as they were");
    delete view;

    // A new view checks for the file afresh, which shows that the sign-in is gone from disk and
    // not just from the first view.
    AuthViewGoogle* next = landingView();
    waitForResume(*next);
    expectState(*next, {QString(), true, false, false, true}, "nothing to resume");
    delete next;
}

// A token file that cannot be removed would sign the next start in without a word: the
// user is told, with the file, and the success text shows only once it is gone. A folder
// with a file in it stands at the path: no one, root included, unlinks that.
TEST_F(AuthViewGoogleTest, ATokenFileThatCannotBeRemovedIsNamed)
{
    savedSignIn();
    AuthViewGoogle* view = landingView();
    waitForResume(*view);
    ASSERT_TRUE(view->lblRemoveAuth->visible());
    // The real file is swapped for a folder of the same name after the resume, so the view is
    // connected normally and just the removal fails.
    ASSERT_TRUE(QFile::remove(tokenFile()));
    ASSERT_TRUE(QDir().mkpath(tokenFile()));
    platform::writeFileAtomic(tokenFile() + QStringLiteral("/inside"), "keeps the folder from being removed");

    test::PopupFixture::activate(*view->lblRemoveAuth, QStringLiteral("event:removeAuth"));
    const QString said = view->lblStatus->text();
    EXPECT_NE(said, kRemoved);
    EXPECT_TRUE(said.contains(QStringLiteral("could not be removed"))) << said.toStdString();
    EXPECT_TRUE(said.contains(tokenFile())) << said.toStdString();
    // The sign-in in memory is dropped whether or not the file goes, so the user is not left
    // connected after asking to be forgotten.
    EXPECT_FALSE(auth->isAuthenticated()) << "signed out for this run all the same";
    EXPECT_TRUE(view->lblRemoveAuth->visible() && view->lblRemoveAuth->includeInLayout()) << "to try again";
    EXPECT_TRUE(view->btnAuth->enabled());
    kit::test::saveScreenshot(*view, QStringLiteral("auth-view-google-token-file-not-removed"));

    // Clears the obstacle and puts an ordinary file at the path. Its content does not matter, as
    // the second try just has to delete it.
    ASSERT_TRUE(QDir(tokenFile()).removeRecursively());
    platform::writeFileAtomic(tokenFile(), "the file back in its place");
    test::PopupFixture::activate(*view->lblRemoveAuth, QStringLiteral("event:removeAuth"));
    EXPECT_FALSE(QFileInfo::exists(tokenFile()));
    expectState(*view, {kRemoved, true, false, true, false}, "removed on the second try");
    delete view;
}

TEST_F(AuthViewGoogleTest, BackWhileResumingStopsTheRefreshAndACancelledSignInReachesNoView)
{
    savedSignIn();
    const int tokenRequests = requestsTo(QStringLiteral("/token"));
    AuthViewGoogle* view = landingView();
    // The status appears before the refresh is sent, and that short gap is when the back button
    // has to stop it.
    ASSERT_TRUE(waitUntil([&] { return view->lblStatus->visible(); }, 2000));
    view->btnBack->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_FALSE(view->timersPending());
    // Waits for work in other threads before counting; otherwise a refresh still on its way would
    // be missed and the check would pass by luck.
    ASSERT_TRUE(testing_support::waitForBackgroundWork()) << "the stopped refresh has ended";
    EXPECT_EQ(requestsTo(QStringLiteral("/token")), tokenRequests) << "the saved sign-in was not refreshed";
    delete view;

    // A browser sign-in left with "< Back": finishing it in the browser changes no view.
    QFile::remove(tokenFile());
    view = landingView();
    waitForResume(*view);
    view->btnAuth->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(view->lblStatus->text(), kOpening);
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
    // Leaves with the address already handed to the browser, so the user could still complete the
    // sign-in there after the view has given up on it.
    view->btnBack->dispatchEvent(kit::Button::TRIGGER);
    try {
        followToListener(browser.opened.takeLast());
    } catch (const std::exception&) {
        // The cancelled attempt's listener is closed: the redirect reaches nothing.
    }
    ASSERT_TRUE(testing_support::waitForBackgroundWork()) << "the cancelled sign-in has ended";
    // The opening line still stands: neither a success nor a failure of the cancelled attempt was
    // written over it.
    EXPECT_EQ(view->lblStatus->text(), kOpening);
    EXPECT_FALSE(view->lblRemoveAuth->visible());
    delete view;
}

TEST_F(AuthViewGoogleTest, AFailedSignInOfItsOwnIsShownAndTheButtonOfferedAgain)
{
    // A browser sign-in whose code exchange fails.
    AuthViewGoogle* view = landingView();
    waitForResume(*view);
    // Set after the view has settled. The authorisation still succeeds and redirects, and just the
    // exchange of the code for tokens is answered with 400.
    control("/__google/control", R"({"fail": {"/token": 400}})");
    view->btnAuth->dispatchEvent(kit::Button::TRIGGER);
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
    followToListener(browser.opened.takeLast());
    // The connect button was disabled for the attempt, so its return is the sign that the failure
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return view->btnAuth->enabled(); }));
    // The line of the attempt in progress goes with it: the failure stands alone.
    EXPECT_TRUE(view->lblStatus->text().startsWith(QStringLiteral("Authentication failed: ")))
        << view->lblStatus->text().toStdString();
    EXPECT_FALSE(view->lblStatus->text().contains(kOpening)) << view->lblStatus->text().toStdString();
    EXPECT_FALSE(view->lblRemoveAuth->visible());
    delete view;

    // A saved sign-in revoked since: the resume fails instead of leaving the view waiting.
    control("/__google/reset", "{}");
    savedSignIn();
    // Revoked after the tokens were saved, so the file exists and looks usable until the refresh
    // is refused.
    control("/__google/control", R"({"revoke_refresh": true})");
    view = landingView();
    waitForResume(*view);
    EXPECT_TRUE(view->lblStatus->text().startsWith(QStringLiteral("Authentication failed: ")))
        << view->lblStatus->text().toStdString();
    EXPECT_FALSE(view->lblStatus->text().contains(kResuming)) << view->lblStatus->text().toStdString();
    EXPECT_TRUE(view->btnAuth->enabled());
    EXPECT_TRUE(view->btnBack->enabled());

    // Another failure, not of this view's attempt, changes nothing.
    const QString before = view->lblStatus->text();
    // Comes straight from the service with no attempt of this view under way. The service is
    // shared, so a view must tell its own failures from those of others.
    kit::ErrorEvent other(GoogleAuth::EVENT_AUTH_FAILED, QStringLiteral("elsewhere"));
    auth->dispatchEvent(other);
    EXPECT_EQ(view->lblStatus->text(), before);
    delete view;
}

TEST_F(AuthViewGoogleTest, ACompletionFromAnotherThreadIsAppliedOnTheMainThreadOnlyWhileTheViewLives)
{
    savedSignIn(); // the service knows the user
    QFile::remove(tokenFile()); // and the view has nothing to resume
    AuthViewGoogle* view = landingView();
    // The callback as the view hands it to the service; it may be called from any thread and may
    // outlive the view.
    GoogleAuth::Completion completion = view->guardedCompletion();
    // Joined at once, so the call has fully returned before the label is read and the check cannot
    // race with it.
    std::thread([&] { completion(QStringLiteral("token")); }).join();
    EXPECT_FALSE(view->lblStatus->visible()) << "nothing applied off the main thread";
    // Runs what the completion posted to the main thread, and just now does the view change.
    platform::runPostedCallbacks();
    EXPECT_TRUE(view->lblStatus->text().endsWith(QStringLiteral("! You're connected to Google Drive.")));
    EXPECT_TRUE(view->btnProceed->visible());

    // A null token changes nothing; a completion outliving its view finds none.
    const QString before = view->lblStatus->text();
    completion(QString());
    EXPECT_EQ(view->lblStatus->text(), before);
    delete view;
    // Called once from another thread and, further down, once on the main thread. There is no view
    // left to check, so the test passes if neither call touches the deleted one.
    std::thread([&] { completion(QStringLiteral("late")); }).join();
    platform::runPostedCallbacks();
    completion(QStringLiteral("late"));
}

TEST_F(AuthViewGoogleTest, PopupConnectsByBrowserAndOffersTheDriveOptions)
{
    AuthViewGoogle* view = popupView();
    EXPECT_EQ(view->btnBack, nullptr);
    EXPECT_EQ(view->btnProceed, nullptr);
    ASSERT_NE(view->driveSyncOptions, nullptr);
    // The options exist from the start but stay out of the layout until a sign-in succeeds.
    EXPECT_FALSE(shownInLayout(view->driveSyncOptions));
    view->btnAuth->dispatchEvent(kit::Button::TRIGGER);
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
    followToListener(browser.opened.takeLast());
    // The remove link shows once the view is connected, so waiting for it covers the token
    // exchange and the user's name as well.
    ASSERT_TRUE(waitUntil([&] { return view->lblRemoveAuth->visible(); }));
    stage->validateNow();
    EXPECT_EQ(view->lblStatus->text(), connected(kOpening, QStringLiteral("Zoë Šarić")));
    EXPECT_TRUE(shownInLayout(view->driveSyncOptions));
    EXPECT_FALSE(view->btnAuth->enabled());
    kit::test::saveScreenshot(*stage, QStringLiteral("auth-view-google-popup-connected"));

    test::PopupFixture::activate(*view->lblRemoveAuth, QStringLiteral("event:removeAuth"));
    // Removing the sign-in takes the options away again, as they are of no use without a
    // connection.
    EXPECT_FALSE(shownInLayout(view->driveSyncOptions));
    EXPECT_TRUE(view->btnAuth->enabled());
}

// The hint lies in the popup's bottom right corner, where it covers nothing behind the
// popup, and the area above it stops short of it.
TEST_F(AuthViewGoogleTest, PopupHintSitsInItsBottomRightCornerAndFollowsResizes)
{
    AuthViewGoogle* view = popupView();
    ASSERT_NE(view->keysContainer, nullptr);
    // Both edges keep 8 px: at 900 by 700 the hint ends at 892 and 692, at 800 by 600 at 792 and
    // 592. The second size shows that it moves along with the popup.
    for (const QSizeF size : {QSizeF(900, 700), QSizeF(800, 600)}) {
        view->setSize(size.width(), size.height());
        stage->validateNow();
        const kit::Rectangle hint = view->keysContainer->getBounds(view);
        EXPECT_DOUBLE_EQ(hint.x + hint.width, size.width() - 8);
        EXPECT_DOUBLE_EQ(hint.y + hint.height, size.height() - 8);
        // The scrolling area has to end at or above the hint's top edge, so that no content slides
        // beneath it.
        EXPECT_LE(view->scroller()->getBounds(view).bottom(), hint.y);
    }
}

TEST_F(AuthViewGoogleTest, PopupClosesOnEscapeAndOutsideClicksOnceArmed)
{
    AuthViewGoogle* view = popupView();
    QPointer<AuthViewGoogle> alive(view);
    // Measured in stage coordinates, which clickAt uses as window coordinates, so points just
    // outside and inside the box can be derived from it.
    const kit::Rectangle box = view->getBounds(stage);
    // Not yet armed: neither closes it.
    test::PopupFixture::pressKey(*view, 27);
    clickAt(box.x - 20, box.y + 20);
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(kit::PopUpManager::isPopUp(view));
    // The popup starts to listen a moment after it opens. This delay keeps the click or key that
    // opened it from closing it straight away.
    ASSERT_TRUE(waitUntil([&] { return view->closeListenersAttached(); }, 1000));

    clickAt(box.x + 20, box.y + 20); // inside
    test::PopupFixture::pressKey(*view, 13);
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(kit::PopUpManager::isPopUp(view));

    // An alert above it keeps its own keys and clicks.
    kit::Alert* alert = kit::Alert::show(QStringLiteral("Above"), {}, {QStringLiteral("OK")}, {}, view);
    stage->validateNow();
    clickAt(5, 5);
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(kit::PopUpManager::isPopUp(alert));
    // Escape goes to the alert on top and must close that one alone, not pass on to the popup
    // below.
    test::PopupFixture::pressKey(*alert, 27);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(alert));
    EXPECT_TRUE(kit::PopUpManager::isPopUp(view)) << "the Escape that closed the alert";
    // Destroys the closed alert before the next click, so nothing of it is left above the popup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    clickAt(box.x - 20, box.y + 20); // the click may run the deletion already
    // The view may or may not exist here. If it is already deleted the condition ends at the null
    // pointer; if not, it must be off the popup layer and have let go of its listeners.
    EXPECT_FALSE(alive && (kit::PopUpManager::isPopUp(alive) || alive->closeListenersAttached()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "closing deletes the view";

    AuthViewGoogle* second = popupView();
    ASSERT_TRUE(waitUntil([&] { return second->closeListenersAttached(); }, 1000));
    test::PopupFixture::pressKey(*second, 27);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(second));
}

TEST_F(AuthViewGoogleTest, ClosingThePopupLeavesABrowserSignInRunningToSaveItsTokens)
{
    AuthViewGoogle* view = popupView();
    view->btnAuth->dispatchEvent(kit::Button::TRIGGER);
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
    // Closed between opening the browser and the redirect. Unlike the back button on the landing
    // page, this does not cancel the attempt.
    view->closePopup();
    EXPECT_FALSE(view->timersPending());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    followToListener(browser.opened.takeLast());
    // The service finishes on its own: it writes the token file and knows the user although the
    // view that asked is gone.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(tokenFile()); }));
    EXPECT_TRUE(waitUntil([&] { return auth->isAuthenticated(); }));
}

TEST_F(AuthViewGoogleTest, ADriveChoiceClosesThePopup)
{
    AuthViewGoogle* view = popupView();
    // Sent from the options control inside the popup, as if the user had made a choice there.
    // Neither a sign-in nor the closing delay is needed for the popup to react.
    kit::Event taken(DriveSyncOptions::EVENT_ACTION_TAKEN, true, true);
    view->driveSyncOptions->dispatchEvent(taken);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(view));
}


namespace {

// The controls to use next, once connected, are in sight without scrolling.
void expectInSight(const AuthViewGoogle& view, std::initializer_list<const kit::DisplayObject*> controls)
{
    // Compares with the rectangle of the scrolling area, not of the whole view: a control further
    // down the content would count as inside the view but still need scrolling. The layout must be
    // validated beforehand.
    const QRectF area = testing_support::geometry::globalRect(view.scroller());
    for (const kit::DisplayObject* control : controls)
        EXPECT_TRUE(testing_support::geometry::inside(testing_support::geometry::globalRect(control), area))
            << testing_support::geometry::nameOf(control).toStdString();
}

} // namespace

// Connected, the view lies inside the room the program gives it: the popup at 60 % of a
// 1300 x 900 screen (also a 1950 x 1350 one at 1.5 x scale) and of a 1920 x 1080 one, the
// landing page inside the landing screen of a 1300 x 900 and of a 1920 x 1080 window, under
// the status bar and below the first start's notice. The Drive options lie under the status
// and above "Remove saved authentication", the "Disappear" hint inside the popup, "< Back"
// inside the page.
TEST_F(AuthViewGoogleTest, ConnectedViewsLieInsideTheirPopupAndPage)
{
    // Done once, as the token file serves both screen sizes and both views, each of which resumes
    // from it.
    savedSignIn();
    // In a raw string the escapes reach the server as they are and are decoded as JSON there,
    // which keeps this line plain ASCII.
    control("/__google/control", R"({"user_name": "Zo\u00eb \u0160ari\u0107"})");
    for (const QSize screen : {QSize(1300, 900), QSize(1920, 1080)}) {
        const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        SCOPED_TRACE(size.toStdString());
        window->resize(screen.width(), screen.height());
        stage->validateNow();

        AuthViewGoogle* popup = popupView();
        // At the 60 % named above the popup gets 780 by 540 on the smaller screen and 1152 by 648
        // on the larger.
        popup->setSize(screen.width() * AuthViewGoogle::POPUP_SCREEN_SHARE,
                       screen.height() * AuthViewGoogle::POPUP_SCREEN_SHARE);
        popup->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(0xF4F4F4)));
        waitForResume(*popup);
        ASSERT_TRUE(popup->lblRemoveAuth->visible());
        stage->validateNow();
        const QRectF popupRoom = testing_support::geometry::globalRect(popup);
        EXPECT_EQ(testing_support::geometry::layoutFaults(*popup, popupRoom), QStringList());
        EXPECT_TRUE(testing_support::geometry::inside(testing_support::geometry::globalRect(popup->keysContainer),
                                                      popupRoom));
        expectInSight(*popup, {popup->driveSyncOptions, popup->lblRemoveAuth});
        kit::test::saveScreenshot(*stage, QStringLiteral("auth-view-google-popup-connected-") + size);
        // Taken off the popup layer so that it does not cover the landing page in the next
        // screenshot. The destructor deletes it later through the shown list.
        kit::PopUpManager::removePopUp(popup);

        auto* landing = new Landing;
        // Leaves 24 px of the window's height for the status bar: 876 of 900, and 1056 of 1080.
        landing->setSize(screen.width(), screen.height() - 24);
        stage->addChild(landing);
        stage->validateNow();
        auto* choice = dynamic_cast<AuthViewLocal*>(landing->authNavigator->activeItemView());
        ASSERT_NE(choice, nullptr);
        // The landing screen starts with the choice of connection, and this event makes it move on
        // to the Google page, which is then read from the navigator. The page is thus built and
        // sized by the program's own path.
        choice->dispatchEvent(kit::Event::CHANGE);
        auto* page = dynamic_cast<AuthViewGoogle*>(landing->authNavigator->activeItemView());
        ASSERT_NE(page, nullptr);
        waitForResume(*page);
        ASSERT_TRUE(page->btnProceed->visible());
        stage->validateNow();
        const QRectF pageRoom = testing_support::geometry::globalRect(page);
        // First the page is checked against the landing screen and then its controls against the
        // page, since a page that reached too far would make the inner checks worthless.
        EXPECT_TRUE(testing_support::geometry::inside(pageRoom, testing_support::geometry::globalRect(landing)));
        EXPECT_EQ(testing_support::geometry::layoutFaults(*page, pageRoom), QStringList());
        EXPECT_TRUE(testing_support::geometry::inside(testing_support::geometry::globalRect(page->btnBack), pageRoom));
        expectInSight(*page, {page->btnProceed, page->lblRemoveAuth});
        kit::test::saveScreenshot(*stage, QStringLiteral("auth-view-google-landing-connected-") + size);
        // Removed from the stage before it is deleted, and within the loop, so that the next size
        // starts with an empty window.
        stage->removeChild(landing);
        delete landing;
    }
}
