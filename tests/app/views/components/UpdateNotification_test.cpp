// The update popup: its question, download and arbitrary faces, what its buttons report,
// and its looks.
#include "views/components/UpdateNotification.h"

#include "app/ui/UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/PopUpManager.h"
#include "kit/testing/Screenshot.h"
#include "kit/time/Timer.h"
#include "kit/time/TimerEvent.h"
#include "ui/TypingLoopLabel.h"
#include "themes/AppTheme.h"

using tesmora::UpdateNotification;

namespace {

// Opens the update popup through the popup manager and checks its faces, the events its buttons
// send and how it is drawn. show() attaches the listeners, opens the popup and returns it
// validated; each event lands in events with a tag for the face visible at that moment, so one
// string comparison checks both the order of events and the timing of the face swap. The popup
// never takes itself away, so a test that wants it gone has to remove it.
struct UpdateNotificationTest : ui_test::WindowTest {
    // Static functions are not virtual: this smaller size takes effect because SetUp() below
    // builds the window with this class's attributes().
    static kit::WindowAttributes attributes()
    {
        kit::WindowAttributes a = ui_test::WindowTest::attributes();
        a.width = 640;
        a.height = 360;
        return a;
    }
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        tesmora::AppTheme::initializeTheme();
    }
    // Replaces the base class's SetUp() without calling it, so it has to fill window, stage and
    // handle itself.
    void SetUp() override
    {
        window = std::make_unique<kit::Window>(attributes());
        stage = window->stage();
        window->activateWindow();
        // A failed ASSERT in SetUp() keeps the test body from running. The handle is read after
        // the window is exposed, because Qt has no windowHandle() before the native window exists.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        handle = window->windowHandle();
    }

    // Shows a popup as the manager does, recording its events in order, each with the
    // face that was on show when it came.
    UpdateNotification* show(bool arbitrary)
    {
        auto* popup = new UpdateNotification;
        // The flag has to be set before addPopUp(), since an arbitrary download sends its
        // confirmation while the popup is opening. The listeners are added early for the same
        // reason.
        popup->isArbitraryDownload = arbitrary;
        for (const QString& type : {UpdateNotification::EVENT_UPDATE_CONFIRM, UpdateNotification::EVENT_UPDATE_CANCEL,
                                    kit::Event::CLOSE})
            popup->addEventListener(type, [this, popup](kit::Event& e) {
                // The face is read while the event is being handled, so a swap made after the
                // dispatch would be recorded as "@question".
                events << e.type() + (popup->progressContainer()->visible() ? QStringLiteral("@progress")
                                                                             : QStringLiteral("@question"));
                // Checked inside the listener, so the rule is tested for each event a test
                // records.
                EXPECT_FALSE(e.bubbles());
                EXPECT_FALSE(e.cancelable());
            });
        kit::PopUpManager::addPopUp(popup, stage, true, true);
        stage->validateNow();
        return popup;
    }
    static bool shown(const kit::Control* c) { return c->visible() && c->includeInLayout(); }
    void clickOn(kit::DisplayObject& target) { click(stagePoint(target, target.width() / 2, target.height() / 2)); }

    QStringList events;
};

const QString CONFIRM = UpdateNotification::EVENT_UPDATE_CONFIRM;
const QString CANCEL = UpdateNotification::EVENT_UPDATE_CANCEL;

} // namespace

TEST_F(UpdateNotificationTest, QuestionFaceAsksAndYesSwapsTheFaceBeforeConfirming)
{
    UpdateNotification* popup = show(false);
    EXPECT_EQ(popup->lblTitle()->text(), QStringLiteral("Updates!!"));
    EXPECT_EQ(popup->lblVersionInformation()->text(), QStringLiteral("New version is available."));
    EXPECT_EQ(popup->lblConfirmMessage()->text(), QStringLiteral("Do you want to download it and install?"));
    EXPECT_TRUE(shown(popup->yesNoContainer()));
    EXPECT_FALSE(shown(popup->progressContainer()));
    EXPECT_FALSE(popup->closeEnabled());
    EXPECT_TRUE(popup->title().isEmpty());
    EXPECT_TRUE(popup->loopLabel()->running()) << "typing from the start, behind the question";
    EXPECT_TRUE(events.isEmpty());
    kit::test::saveScreenshot(*stage, QStringLiteral("update-notification-question"));

    clickOn(*popup->btnYes());
    EXPECT_EQ(events, QStringList({CONFIRM + "@progress"})) << "a listener finds the progress face";
    EXPECT_FALSE(shown(popup->yesNoContainer()));
    EXPECT_TRUE(shown(popup->progressContainer()));
    EXPECT_TRUE(shown(popup->lblConfirmMessage())) << "only the buttons give way";
}

TEST_F(UpdateNotificationTest, NoAndCancelDownloadReportTheSameCancelAndChangeNothing)
{
    UpdateNotification* popup = show(false);
    clickOn(*popup->btnNo());
    EXPECT_EQ(events, QStringList({CANCEL + "@question"}));
    EXPECT_TRUE(shown(popup->yesNoContainer())) << "the popup stays as it was until it is removed";

    // Starts a fresh list, so that the comparison below holds only what Yes and Cancel Download
    // send.
    events.clear();
    clickOn(*popup->btnYes());
    // The cancel button was out of the layout until Yes was clicked; it needs this validation to
    // have a place that can be clicked.
    stage->validateNow();
    clickOn(*popup->btnCancelDownload());
    EXPECT_EQ(events, QStringList({CONFIRM + "@progress", CANCEL + "@progress"}));
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup)) << "it never removes itself";
}

TEST_F(UpdateNotificationTest, ArbitraryDownloadOpensOnTheProgressFaceAlreadyConfirmed)
{
    UpdateNotification* popup = show(true);
    // Nothing was clicked: the confirmation came before show() returned, with the progress face
    // already visible.
    EXPECT_EQ(events, QStringList({CONFIRM + "@progress"}));
    EXPECT_EQ(popup->lblTitle()->text(), QStringLiteral("Downloading"));
    // The space at the end is part of the text.
    EXPECT_EQ(popup->lblVersionInformation()->text(), QStringLiteral("Downloading "));
    EXPECT_FALSE(shown(popup->lblConfirmMessage()));
    EXPECT_FALSE(shown(popup->yesNoContainer()));
    EXPECT_TRUE(shown(popup->progressContainer()));
    kit::test::saveScreenshot(*stage, QStringLiteral("update-notification-arbitrary"));
}

TEST_F(UpdateNotificationTest, ProgressIsKeptButNeverShown)
{
    UpdateNotification* popup = show(false);
    clickOn(*popup->btnYes());
    popup->loopLabel()->stop(); // holds the typing still, so that two renderings compare
    stage->validateNow();
    const QImage before = kit::test::renderToImage(*popup);
    // 100 differs from what a fresh popup shows, so a progress display of any kind would change
    // the picture compared below.
    popup->set_progressLoaded(100);
    stage->validateNow();
    EXPECT_EQ(popup->progressLoaded(), 100);
    EXPECT_EQ(popup->progressTotal(), 100);
    EXPECT_EQ(kit::test::renderToImage(*popup), before);
}

TEST_F(UpdateNotificationTest, EscapeAsksToCloseAndThePopupStays)
{
    UpdateNotification* popup = show(false);
    // Focus sits on a button inside the popup, so Escape has to work from a child and not just
    // from the popup itself.
    popup->btnYes()->setFocus();
    QTest::keyClick(handle, Qt::Key_Escape);
    // Escape sends CLOSE and not the cancel event, so a listener can tell it from a click on No.
    EXPECT_EQ(events, QStringList({kit::Event::CLOSE + "@question"}));
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
}

TEST_F(UpdateNotificationTest, TypingStopsWhenThePopupLeavesTheStage)
{
    UpdateNotification* popup = show(false);
    clickOn(*popup->btnYes());
    tesmora::TypingLoopLabel* label = popup->loopLabel();
    ASSERT_TRUE(label->running());
    // From the first word's start, five ticks type "beepi": the downloading face mid-word.
    label->stop();
    // The label has been typing since the popup opened; stopping and starting puts it back at the
    // first letter whatever it had reached.
    label->start();
    for (int i = 0; i < 5; ++i) {
        // Ticks are dispatched by hand, one letter each, so the test need not wait for the timer
        // and the text is the same on every run.
        kit::TimerEvent tick(kit::TimerEvent::TIMER);
        label->typingTimer()->dispatchEvent(tick);
    }
    stage->validateNow();
    EXPECT_EQ(label->text(), QStringLiteral("beepi"));
    kit::test::saveScreenshot(*stage, QStringLiteral("update-notification-downloading"));

    // Removing does not destroy the popup, so the label can still be asked afterwards and the test
    // has to delete the popup itself. The label pointer must not be used after that.
    kit::PopUpManager::removePopUp(popup);
    EXPECT_FALSE(label->running());
    delete popup;
}
