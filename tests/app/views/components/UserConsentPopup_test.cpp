// Only the two buttons end the consent popup; its links open their pages and it stays.
#include "app/views/core/PopupFixture.h"

#include "scripts/managers/ConsentManager.h"
#include "views/components/UserConsentPopup.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/ScrollBar.h"
#include "kit/core/FocusOrder.h"
#include "kit/events/Keyboard.h"
#include "kit/testing/Screenshot.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace tesmora;

namespace {

// Opens the consent popup on a temporary storage folder and checks how it can be left, how its
// links open and how the keyboard moves through it. makePopup() gives the popup a ConsentManager
// on the fixture's storage and shows it; the tests then trigger buttons, activate links or send
// keys. What was agreed is judged from outside the popup: by the record file in storage, by a
// second ConsentManager reading it, and by the application's exit state.
struct ConsentPopupTest : test::PopupFixture {
    UserConsentPopup* makePopup()
    {
        auto* popup = new UserConsentPopup;
        // The manager is handed over before the popup is shown, and it writes to the fixture's
        // storage folder, where record() looks for the file.
        popup->consentManager = std::make_shared<ConsentManager>(storage);
        show(popup);
        return popup;
    }
    // Finds a button by its exact text and gives null when there is none, so a changed caption
    // shows up as a missing button.
    kit::Button* button(UserConsentPopup& popup, const QString& text)
    {
        for (kit::Button* b : popup.findChildren<kit::Button*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    QString record() const { return storage + QStringLiteral("/consent.json"); }
};

TEST_F(ConsentPopupTest, HasNoCloseButtonIgnoresEscapeAndIsSizedFromTheApplication)
{
    UserConsentPopup* popup = makePopup();
    EXPECT_EQ(popup->title(), QStringLiteral("Welcome to Tesmora"));
    EXPECT_FALSE(popup->closeEnabled());
    // The button still exists and is only hidden, so both the setting and what can be seen are
    // checked.
    ASSERT_NE(popup->closeButton(), nullptr);
    EXPECT_FALSE(popup->closeButton()->visible());
    // With the application at 1300 by 900, these are 0.6 of its width and 0.8 of its height.
    EXPECT_EQ(popup->width(), 780);
    EXPECT_EQ(popup->height(), 720);
    pressKey(*popup, kit::Keyboard::ESCAPE);
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
    kit::test::saveScreenshot(*stage, QStringLiteral("consent-popup"));
}

TEST_F(ConsentPopupTest, AcceptRecordsConsentAndRemovesThePopup)
{
    // Accepting may destroy the popup along with removing it. A QPointer turns null in that case,
    // where a plain pointer would dangle in the check below.
    QPointer<UserConsentPopup> popup = makePopup();
    ASSERT_NE(button(*popup, QStringLiteral("Accept and Continue")), nullptr);
    button(*popup, QStringLiteral("Accept and Continue"))->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(popup));
    EXPECT_TRUE(QFileInfo::exists(record()));
    // A new manager on the same folder knows only what was stored, just as the next start would.
    EXPECT_FALSE(ConsentManager(storage).isConsentRequired()) << "the next start does not ask";
    EXPECT_FALSE(application->exiting());
}

TEST_F(ConsentPopupTest, DeclineExitsWithZeroAndRecordsNothing)
{
    // Starts at -1 so that the 0 checked below can only have come from the exit event.
    int exitCode = -1;
    application->addEventListener(kit::ExitEvent::EXIT, [&](kit::Event& e) {
        exitCode = static_cast<kit::ExitEvent&>(e).exitCode();
    });
    UserConsentPopup* popup = makePopup();
    button(*popup, QStringLiteral("Decline and Exit"))->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_TRUE(application->exiting());
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(record()));
}

TEST_F(ConsentPopupTest, EachLinkOpensItsPageOnceAndThePopupStays)
{
    // Created before any link is activated, so it can collect the addresses opened from then on.
    test::OpenedUrls urls;
    UserConsentPopup* popup = makePopup();
    const auto labels = linkLabels(*popup);
    // Both links sit in one label, which is why a single label has to yield two targets.
    ASSERT_EQ(labels.size(), 1u);
    const QStringList targets = linkTargets(*labels.front());
    // The targets carry an "event:" prefix, which must be gone from the address that is opened.
    ASSERT_EQ(targets, (QStringList{QStringLiteral("event:https://tesmora.app/privacy.html"),
                                    QStringLiteral("event:https://tesmora.app/terms.html")}));
    for (const QString& target : targets)
        activate(*labels.front(), target);
    // Comparing the whole list also catches a page opened twice or in the wrong order.
    EXPECT_EQ(urls.opened,
              (QStringList{QStringLiteral("https://tesmora.app/privacy.html"), QStringLiteral("https://tesmora.app/terms.html")}));
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
}

// At 1300 by 900 the policy is longer than the pane: the popup is a stop of the Tab order
// whose keys scroll it to its end.
TEST_F(ConsentPopupTest, TheKeysScrollThePolicyToItsEnd)
{
    UserConsentPopup* popup = makePopup();
    // With nothing to scroll, the keys could not move the pane and the checks below would fail for
    // the wrong reason.
    ASSERT_GT(popup->maxScrollY(), 0) << "the policy is longer than the pane";
    const std::vector<QWidget*> order = kit::focusOrder(popup);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), popup) << "the pane is the first stop, before its links and buttons";
    const struct {
        int key;
        bool further;
        const char* why;
    } keys[] = {{kit::Keyboard::DOWN, true, "Down"},          {kit::Keyboard::PAGE_DOWN, true, "Page Down"},
                {kit::Keyboard::UP, false, "Up"},              {kit::Keyboard::END, true, "End"},
                {kit::Keyboard::PAGE_UP, false, "Page Up"},    {kit::Keyboard::HOME, false, "Home"}};
    // Each key starts from where the last one left the pane, so the order matters: Down and Page
    // Down leave the top so that Up has room to go back, and End comes before Page Up for the same
    // reason.
    for (const auto& k : keys) {
        const double before = popup->scrollY();
        pressKey(*popup, k.key);
        // End and Home are checked against the exact limits; for the other keys the direction is
        // enough, so their step may change freely.
        if (k.key == kit::Keyboard::END)
            EXPECT_EQ(popup->scrollY(), popup->maxScrollY()) << k.why;
        else if (k.key == kit::Keyboard::HOME)
            EXPECT_EQ(popup->scrollY(), 0) << k.why;
        else if (k.further)
            EXPECT_GT(popup->scrollY(), before) << k.why;
        else
            EXPECT_LT(popup->scrollY(), before) << k.why;
    }
}

// The links are Tab stops: Tab lands on the first, Tab again on the second, then on the
// buttons; Enter opens the link in focus, and the popup stays.
TEST_F(ConsentPopupTest, TabReachesEachLinkAndEnterOpensIt)
{
    test::OpenedUrls urls;
    UserConsentPopup* popup = makePopup();
    window->activateWindow();
    // Qt reports a focus widget only for an active window, so the window has to be up before Tab
    // is sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto labels = linkLabels(*popup);
    ASSERT_EQ(labels.size(), 1u);
    // One QLabel holds both links and keeps the focus while Tab moves between them.
    QLabel* links = labels.front()->textDisplay()->label();
    const std::vector<QWidget*> order = kit::focusOrder(popup);
    ASSERT_NE(std::find(order.begin(), order.end(), links), order.end()) << "the links are in the Tab order";
    // Going back is sent as Backtab with Shift held, which is how Qt reports Shift+Tab.
    const auto tab = [this](bool back = false) {
        QTest::keyClick(window->windowHandle(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
    };

    popup->setFocus(Qt::TabFocusReason);
    tab();
    ASSERT_EQ(QApplication::focusWidget(), links) << "after the pane";
    // The focus widget is the same for both links; only the selected text tells which one is
    // current.
    EXPECT_EQ(links->selectedText(), QStringLiteral("View Privacy Policy"));
    tab();
    ASSERT_EQ(QApplication::focusWidget(), links);
    EXPECT_EQ(links->selectedText(), QStringLiteral("View Terms of Use"));
    tab();
    EXPECT_NE(QApplication::focusWidget(), links) << "past the last link Tab goes on";
    tab(true);
    ASSERT_EQ(QApplication::focusWidget(), links) << "Shift+Tab comes back on the last link";
    EXPECT_EQ(links->selectedText(), QStringLiteral("View Terms of Use"));
    // Shift+Tab came back on the second link, so Enter opens the terms first. The list compared
    // below is therefore in the reverse of the Tab order.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);

    // Goes back to the pane, so that a single Tab lands on the first link again.
    popup->setFocus(Qt::TabFocusReason);
    tab();
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(urls.opened,
              (QStringList{QStringLiteral("https://tesmora.app/terms.html"), QStringLiteral("https://tesmora.app/privacy.html")}));
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
}

// The last line sits inside the pane: within the paddings and clear of the scroll bar.
TEST_F(ConsentPopupTest, TheNoteLiesInsideThePane)
{
    UserConsentPopup* popup = makePopup();
    kit::Label* note = nullptr;
    // The note is found by a piece of its text, as it has no accessor used here; if several labels
    // matched, the last would count.
    for (kit::Label* label : popup->findChildren<kit::Label*>()) {
        if (label->htmlText().contains(QStringLiteral("By clicking")))
            note = label;
    }
    ASSERT_NE(note, nullptr);
    // The note may lie deep inside the popup, so its corner goes through global coordinates to be
    // measured from the popup's own edge.
    const kit::Point left = popup->globalToLocal(note->localToGlobal({0, 0}));
    // A hidden scroll bar takes no room, so the note may then reach the popup's full width.
    const double bar = popup->scrollBar()->visible() ? popup->scrollBar()->width() : 0;
    EXPECT_GE(left.x, 20) << "starts inside the left padding";
    EXPECT_LE(left.x + note->width(), popup->width() - bar) << "ends before the scroll bar";
    kit::test::saveScreenshot(*stage, QStringLiteral("consent-popup-note"));
}

} // namespace

// The policy's pane takes the keys when the popup opens at start, and shows so with its
// ring before any Tab.
TEST_F(ConsentPopupTest, ThePaneShowsItsRingWhenThePopupOpens)
{
    UserConsentPopup* popup = makePopup();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Focus arrives through the event loop some time after the window is exposed, so it is waited
    // for. The test sends no key and sets no focus, so the ring can only come from opening the
    // popup.
    ASSERT_TRUE(testing_support::waitUntil([&] { return popup->hasFocus(); }));
    stage->validateNow();
    EXPECT_TRUE(popup->showsFocusRing());
}
