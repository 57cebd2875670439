// The Drive progress toast: its phases, the bar, closing with and without asking, and
// the reload offered after a restore.
#include "app/views/core/PopupFixture.h"

#include "scripts/data/DataManager.h"
#include "views/components/SyncProgressView.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/utils/NotificationManager.h"

#include "kit/assets/Assets.h"
#include "kit/controls/Alert.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/HProgressBar.h"
#include "kit/controls/Label.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/testing/Screenshot.h"
#include "kit/time/Actuate.h"
#include "support/TestSupport.h"
#include "support/ServiceViews.h"

using namespace tesmora;
using testing_support::waitUntil;

namespace {

// Plays a sync run to the progress toast by handing it messages one at a time, and checks what it
// shows and how it closes. Messages come in two kinds, a phase without a count and a file with
// one, and the bar moves with the second kind. Each is followed by a validation, so the checks see
// the settled view. What the close icon and showReload() do depends on the last message handed
// over, so the order of messages is what each test is about.
SyncProgressMessage phase(SyncProgressType type, const QString& text)
{
    return {type, text, std::nullopt, std::nullopt, {}};
}

SyncProgressMessage file(int current, int total, const QString& text = QStringLiteral("Uploading"))
{
    return {SyncProgressType::EXECUTING, text, current, total, QStringLiteral("saves.json")};
}

// closes counts the close events of all toasts made by one test, so a test with several toasts
// sets it back to 0 in between.
struct SyncProgressViewTest : test::PopupFixture {
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }

    SyncProgressView* make(bool restore)
    {
        auto* view = new SyncProgressView;
        // Set before the toast joins the stage, so its first validation knows the direction: a
        // restore gets a reload button, while for a backup btnReload stays null.
        view->isDownloadProgress = restore;
        view->set_x(400);
        view->set_y(300);
        // The event does not bubble, so it has to be listened for on the toast itself and not on a
        // parent.
        view->addEventListener(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM, [this](kit::Event& e) {
            ++closes;
            EXPECT_FALSE(e.bubbles());
            EXPECT_FALSE(e.cancelable());
        });
        top->addChild(view);
        stage->validateNow();
        return view;
    }
    void hand(SyncProgressView& view, const SyncProgressMessage& message)
    {
        view.set_syncProgress(message);
        stage->validateNow();
    }
    // Dispatches straight to the close icon, so the click arrives even with an alert's blocker
    // above the toast.
    void clickClose(SyncProgressView& view)
    {
        kit::MouseEvent click(kit::MouseEvent::CLICK, true, 0, 0, 0, 0);
        view.btnClose->dispatchEvent(click);
    }
    // Returns the lowest alert still shown, or null. The tests here open one question at a time,
    // so the direction of the search does not matter.
    kit::Alert* shownAlert() const
    {
        kit::PopUpLayer* layer = stage->popUpLayer();
        for (int i = 0; i < layer->numChildren(); ++i)
            if (auto* alert = qobject_cast<kit::Alert*>(layer->getChildAt(i)); alert && layer->isPopUp(alert))
                return alert;
        return nullptr;
    }
    // Takes part in the layout as well as being visible, since either flag alone would let a
    // half-hidden bar pass. The values are whole file counts, so comparing doubles exactly is
    // sound.
    static bool barShows(const SyncProgressView& view, double value, double maximum)
    {
        return view.progressBar->visible() && view.progressBar->includeInLayout() &&
               view.progressBar->value() == value && view.progressBar->maximum() == maximum;
    }
    void screenshot(SyncProgressView& view, const QString& name)
    {
        // Ends the fade-in and forces full opacity, or the picture would depend on how far the
        // fade had come.
        kit::Actuate::stop(&view);
        view.set_alpha(1);
        kit::test::saveScreenshot(view, name);
    }

    int closes = 0;
};

} // namespace

TEST_F(SyncProgressViewTest, ABackupShowsItsPhasesAndFilesAndAsksBeforeCancelling)
{
    SyncProgressView* view = make(false);
    EXPECT_EQ(view->lblMessage->text(), "Initializing..");
    EXPECT_EQ(view->btnReload, nullptr) << "a backup has no reload button";
    EXPECT_EQ(view->directionIcon()->source(), "images/icoUpload.png");
    EXPECT_FALSE(view->progressBar->visible());
    EXPECT_DOUBLE_EQ(view->width(), 370);

    // With no message yet there is no run to cancel, so the icon neither asks nor closes.
    clickClose(*view);
    EXPECT_EQ(shownAlert(), nullptr) << "nothing before the first message";
    EXPECT_EQ(closes, 0);

    hand(*view, phase(SyncProgressType::EXECUTING, "Checking remote"));
    EXPECT_EQ(view->lblMessage->text(), "Checking remote");
    EXPECT_FALSE(view->progressBar->visible()) << "a phase message carries no count";
    hand(*view, file(3, 12));
    EXPECT_TRUE(barShows(*view, 3, 12));
    hand(*view, file(3, 12)); // the poll hands the same message again
    EXPECT_TRUE(barShows(*view, 3, 12));
    screenshot(*view, QStringLiteral("sync-progress-backup-3-of-12"));
    hand(*view, phase(SyncProgressType::EXECUTING, "Uploading manifest"));
    EXPECT_EQ(view->lblMessage->text(), "Uploading manifest");
    EXPECT_TRUE(barShows(*view, 3, 12)) << "a message without a count leaves the bar";

    clickClose(*view);
    kit::Alert* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Cancel the running progress?");
    EXPECT_EQ(alert->title(), "Warning");
    EXPECT_EQ(alert->buttons(), QStringList({"Yes", "Cancel"}));
    // "Cancel" here dismisses the question and keeps the run; it is "Yes" that closes the toast.
    alert->choose("Cancel");
    EXPECT_EQ(closes, 0);
    clickClose(*view);
    ASSERT_NE(shownAlert(), nullptr);
    shownAlert()->choose("Yes");
    EXPECT_EQ(closes, 1);
}

// Once the run has ended, whether it completed or failed, there is nothing left to cancel:
// the close icon closes at once, and a question still open when the end arrives goes.
TEST_F(SyncProgressViewTest, AnEndedRunClosesAtOnceAndItsOpenQuestionGoes)
{
    SyncProgressView* done = make(false);
    hand(*done, phase(SyncProgressType::COMPLETED, "Sync completes"));
    clickClose(*done);
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_EQ(closes, 1);

    closes = 0;
    SyncProgressView* failed = make(true);
    hand(*failed, file(1, 4, "Downloading"));
    hand(*failed, phase(SyncProgressType::FAILED, "Download failed: 1 of 4 files were not restored"));
    // Asked for on purpose after a failure: the button exists on a restore toast but must stay
    // hidden, and the bar must keep the 1 of 4 it had reached.
    failed->showReload();
    stage->validateNow();
    EXPECT_FALSE(failed->btnReload->visible()) << "a failed restore offers no reload";
    EXPECT_TRUE(barShows(*failed, 1, 4));
    screenshot(*failed, QStringLiteral("sync-progress-restore-failed"));
    clickClose(*failed);
    EXPECT_EQ(shownAlert(), nullptr) << "a failed run is not asked to be cancelled";
    EXPECT_EQ(closes, 1);

    // The question open while the run ends, with either end.
    for (const SyncProgressType end : {SyncProgressType::FAILED, SyncProgressType::COMPLETED}) {
        SCOPED_TRACE(tesmora::syncProgressTypeName(end).toStdString());
        closes = 0;
        SyncProgressView* running = make(false);
        hand(*running, file(2, 5));
        clickClose(*running);
        ASSERT_NE(shownAlert(), nullptr);
        hand(*running, phase(end, "Upload failed: Google Drive could not be reached: check the connection and try again"));
        // Polls instead of checking once, which allows the alert to go a little after the message
        // that ends the run.
        EXPECT_TRUE(waitUntil([&] { return shownAlert() == nullptr; })) << "the stale question stays";
        EXPECT_EQ(closes, 0) << "the toast stays, showing how the run ended";
        clickClose(*running);
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(SyncProgressViewTest, ACompletedRestoreOffersOneReload)
{
    DataManager& store = stores->dataManager(); // the program's, which the view reloads
    SyncProgressView* view = make(true);
    EXPECT_EQ(view->directionIcon()->source(), "images/icoDownload.png");
    ASSERT_NE(view->btnReload, nullptr);
    EXPECT_FALSE(view->btnReload->visible());
    // The offer needs a completed run. It is tried with no message, then while running, and each
    // early call must have no effect, not even later: the button appears after the call that
    // follows COMPLETED.
    view->showReload();
    EXPECT_FALSE(view->btnReload->visible()) << "no message yet";
    hand(*view, phase(SyncProgressType::EXECUTING, "Normalizing paths"));
    view->showReload();
    EXPECT_FALSE(view->btnReload->visible()) << "still running";

    hand(*view, file(12, 12, "Downloading"));
    hand(*view, phase(SyncProgressType::COMPLETED, "Restore completes"));
    view->showReload();
    stage->validateNow();
    EXPECT_TRUE(view->btnReload->visible() && view->btnReload->includeInLayout());
    screenshot(*view, QStringLiteral("sync-progress-restore-completed"));

    // Loading is already under way when the dispatch returns. The button stays in view but
    // disabled, so a second press cannot start another reload.
    view->btnReload->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_TRUE(store.isLoading()) << "the store reads the collection file again";
    EXPECT_TRUE(view->btnReload->visible());
    EXPECT_FALSE(view->btnReload->enabled());
    // Lets the load finish before the test ends and its stores are torn down.
    EXPECT_TRUE(waitUntil([&] { return !store.isLoading(); }));
}

TEST_F(SyncProgressViewTest, FadesInFromTransparent)
{
    SyncProgressView* view = make(false);
    // Read right after the toast is made, while the fade has barely begun; the wait then asks for
    // exactly 1.0, not merely something near it.
    EXPECT_LT(view->alpha(), 0.5);
    EXPECT_TRUE(waitUntil([&] { return view->alpha() == 1.0; }, 3000));
}

// In the notification area, under a newer toast: the finished restore's toast grows by its
// "Refresh records" button, and the button lies inside its box, clear of the next toast.
TEST_F(SyncProgressViewTest, TheReloadButtonLiesInsideTheToastThatGrowsForIt)
{
    auto* area = new kit::LayoutGroup;
    area->set_x(100);
    area->set_y(100);
    top->addChild(area);
    NotificationManager* toasts = NotificationManager::getInstance();
    // The manager puts its toasts into this container, so it is set before the first one is shown.
    toasts->set_rootContainer(area);
    testing_support::giveToastsTheirView();

    auto* view = new SyncProgressView;
    view->isDownloadProgress = true;
    toasts->showNotification(NotificationEvent(NotificationEvent::NOTIFICATION, NotificationType::WORKING, QString(),
                                               view, true, true));
    stage->validateNow();
    hand(*view, file(9, 10, "Download in progress: 9/10"));
    hand(*view, phase(SyncProgressType::COMPLETED, "Sync completes"));
    // The last count was 9 of 10 and the completion message carries none, so the view itself must
    // raise the value to the maximum of 10.
    EXPECT_TRUE(barShows(*view, 10, 10)) << "a completed run shows a full bar, not the last count read";
    // Taken before the button is offered, to have a height to compare the grown toast with.
    const double before = view->height();
    toasts->showNotification(
        NotificationEvent(NotificationEvent::NOTIFICATION, NotificationType::COMPLETED, QStringLiteral("Saved")));
    stage->validateNow();
    // The newest toast is the first child, which puts the finished restore's toast second. That is
    // the case where growing could make the two collide.
    kit::DisplayObject* newer = area->getChildAt(0);
    ASSERT_NE(newer, view);

    view->showReload();
    stage->validateNow();
    // All boxes are measured in stage coordinates, since the button, the toasts and the area have
    // different parents.
    const kit::Rectangle box = view->getBounds(stage);
    const kit::Rectangle button = view->btnReload->getBounds(stage);
    const kit::Rectangle other = newer->getBounds(stage);
    // Growing by more than the button's height leaves room for the spacing around it too.
    EXPECT_GT(view->height(), before + button.height) << "the toast measured again";
    EXPECT_GE(button.top(), box.top());
    EXPECT_LE(button.bottom() + 10, box.bottom()) << "inside the box, above its bottom padding";
    EXPECT_TRUE(other.bottom() <= box.top() || other.top() >= box.bottom()) << "the toasts do not overlap";
    EXPECT_LE(box.bottom(), area->getBounds(stage).bottom()) << "the area holds the grown toast";
    screenshot(*view, QStringLiteral("sync-progress-restore-reload-offered"));
    // The area belongs to this test's stage, while the manager is reached through getInstance(),
    // so it is made to let go of the area here.
    toasts->set_rootContainer(nullptr);
}
