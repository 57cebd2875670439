// Callouts and alerts: placed beside the origin and inside the window, closed by a click
// outside or Escape with the content handed back; modal alerts that answer with the
// chosen button's text.
#include "ControlsFixture.h"
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/controls/Callout.h"
#include "kit/controls/DatePicker.h"
#include "kit/controls/Label.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/popups/PopUpManager.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QPointer>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Runs callouts and alerts through the fixture's stage with real mouse and key input. The tests
// open a pop-up, usually call validateNow() so that its position and size are laid out before
// being read, then close it by click, key or code. Content shown in a callout remains the test's
// property: it has no parent after the close, so the test deletes it or holds it in a unique_ptr.
// The pop-ups themselves go away some time after closing, which is why they are watched through
// QPointer and may be either null or merely closed when checked.
struct CalloutTest : ControlsFixture {};

} // namespace

TEST_F(CalloutTest, ShowsBelowItsOriginAndHandsTheContentBack)
{
    auto* origin = place(new Button(QStringLiteral("Calendar")), 100, 40);
    auto* picker = new DatePicker;
    picker->setSize(220, 220);
    // The QPointer becomes null when the callout is deleted, so later checks can tell a closed
    // callout from a destroyed one without touching freed memory.
    QPointer<Callout> callout = Callout::show(picker, origin, {RelativePosition::BOTTOM}, true);
    stage->validateNow();
    ASSERT_TRUE(callout);
    EXPECT_TRUE(PopUpManager::isPopUp(callout));
    EXPECT_EQ(callout->position(), RelativePosition::BOTTOM);
    EXPECT_GT(callout->y(), origin->y() + origin->height());
    EXPECT_TRUE(callout->contains(picker));
    int closes = 0;
    callout->addEventListener(Event::CLOSE, [&](Event&) { ++closes; });

    // The point lies far from both the button at (100, 40) and the 220 wide picker below it, so
    // the click counts as outside.
    click(stage, QPointF(600, 450)); // on the (invisible) modal blocker
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(PopUpManager::isPopUp(callout));
    EXPECT_EQ(picker->parent(), nullptr) << "the content is its owner's again";
    // Deletion comes later than the close, so events must be processed for a while before the
    // pointer turns null; the checks above still use the live callout.
    ASSERT_TRUE(testing_support::waitUntil([&] { return callout.isNull(); }, 1000)) << "deleted once closed";

    // Showing the same picker again proves that the first callout's deletion did not take its
    // content along.
    QPointer<Callout> again = Callout::show(picker, origin, {RelativePosition::BOTTOM}, true);
    key(Qt::Key_Escape);
    // Either outcome is right here: the callout may already be deleted or only closed.
    EXPECT_FALSE(again && again->isOpen());
    delete picker;
}

TEST_F(CalloutTest, PickingADayClosesTheCalloutFromThePickersListener)
{
    auto* origin = place(new Button(QStringLiteral("Calendar")), 100, 40);
    // The unique_ptr owns the picker throughout, so each callout has to let go of it on closing;
    // otherwise two owners would delete it.
    auto picker = std::make_unique<DatePicker>();
    picker->setSize(220, 220);
    QPointer<Callout> callout;
    QList<QDate> picked;
    int closes = 0;
    picker->addEventListener(Event::CHANGE, [&](Event&) {
        picked << *picker->selectedDate();
        // This closes the callout while the picker is still dispatching its own CHANGE event, so
        // the picker loses its parent in the middle of handling the click.
        callout->close();
    });
    // ASSERT_NE returns only from this lambda, not from the test, so the callers check the size of
    // picked to notice a failed opening.
    auto openAndPick = [&](int row) {
        callout = Callout::show(picker.get(), origin, {RelativePosition::BOTTOM}, true);
        // Every opening makes a new callout, so the listener is added again; closes therefore adds
        // up to 2 over both rounds.
        callout->addEventListener(Event::CLOSE, [&](Event&) { ++closes; });
        stage->validateNow();
        auto* view = picker->calendar()->findChild<QAbstractItemView*>();
        ASSERT_NE(view, nullptr);
        // A day in the middle of the grid, clicked by the user.
        const QPoint inView = view->visualRect(view->model()->index(row, 3)).center();
        // visualRect() gives viewport coordinates while the click is sent to the window's handle,
        // so the point has to be mapped first.
        const QPoint inWindow = view->viewport()->mapTo(window.get(), inView);
        moveTo(inWindow);
        QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow);
    };
    // A fixed month keeps the clicked days independent of today's date.
    picker->showMonth(2024, 3);
    openAndPick(3);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(callout && callout->isOpen());
    EXPECT_EQ(picker->parent(), nullptr) << "the picker is its owner's again";

    // Row 4 is one week below row 3 in the same column, so the second date must be later yet still
    // in March.
    openAndPick(4); // the same picker shown again, its month kept
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[1].month(), 3);
    EXPECT_GT(picked[1], picked[0]);
    EXPECT_EQ(closes, 2);
}

TEST_F(CalloutTest, TakesTheFirstPositionThatFitsAndStaysInTheWindow)
{
    // The button sits near the lower right corner, which puts both the choice of side and the
    // horizontal limit to the test.
    auto* low = place(new Button(QStringLiteral("Reschedule")), 600, 440);
    auto* content = new Label(QStringLiteral("A callout with some text in it"));
    // Positions are tried in the order given: BOTTOM has no room here, so TOP is taken. The last
    // argument makes the callout non-modal.
    QPointer<Callout> callout =
        Callout::show(content, low, {RelativePosition::BOTTOM, RelativePosition::TOP}, false);
    stage->validateNow();
    EXPECT_EQ(callout->position(), RelativePosition::TOP) << "no room below the origin";
    EXPECT_LT(callout->y() + callout->height(), low->y());
    // The right edge may reach 636 at most, 4 short of the 640 wide window.
    EXPECT_LE(callout->x() + callout->width(), 640 - 4) << "kept inside the window, a little off its edge";

    click(callout); // a click inside keeps it
    EXPECT_TRUE(callout && callout->isOpen());
    click(stage, QPointF(20, 20)); // not modal: a click anywhere else closes it
    EXPECT_TRUE(!callout || !callout->isOpen());
    delete content;
}

TEST_F(CalloutTest, AlertAnswersWithTheChosenButton)
{
    place(new Label(QStringLiteral("view")));
    QStringList answers;
    QPointer<Alert> alert = Alert::show(QStringLiteral("Cancel the running progress?"), QStringLiteral("Warning"),
                                        {QStringLiteral("Yes"), QStringLiteral("Cancel")},
                                        [&](const QString& button) { answers << button; }, stage);
    stage->validateNow();
    ASSERT_TRUE(PopUpManager::isPopUp(alert));
    // An overlay belonging to the alert is what shows that it is modal.
    EXPECT_NE(stage->popUpLayer()->overlayOf(alert), nullptr) << "modal";
    EXPECT_NEAR(alert->x() + alert->width() / 2, 320, 1) << "centred";
    EXPECT_EQ(alert->buttonGroup()->numChildren(), 2);
    // The buttons keep the order of the list passed to show(), so child 0 is "Yes".
    click(alert->buttonGroup()->getChildAt(0));
    EXPECT_EQ(answers, QStringList({"Yes"}));
    EXPECT_FALSE(PopUpManager::isPopUp(alert));
    ASSERT_TRUE(testing_support::waitUntil([&] { return alert.isNull(); }, 1000));

    QPointer<Alert> note = Alert::show(QStringLiteral("Cover image is a required field."), QStringLiteral("Error!"),
                                       {}, [&](const QString& button) { answers << button; }, stage);
    // An empty button list still gives one button, "OK".
    EXPECT_EQ(note->buttons(), QStringList({"OK"}));
    // Escape answers with the only button's text, so the callback runs and "OK" follows the
    // earlier "Yes".
    key(Qt::Key_Escape);
    EXPECT_EQ(answers, QStringList({"Yes", "OK"}));
}

TEST_F(CalloutTest, Screenshot)
{
    auto* origin = place(new Button(QStringLiteral("Calendar")), 40, 30);
    // A fixed date keeps the picture the same from day to day.
    auto* picker = new DatePicker(QDate(2024, 3, 5));
    picker->setSize(220, 220);
    QPointer<Callout> callout = Callout::show(picker, origin, {RelativePosition::BOTTOM}, true);
    stage->validateNow();
    EXPECT_EQ(callout->x(), 4) << "moved inside the window, not onto its edge";
    screenshot(*stage, QStringLiteral("Callout"));
    // Closing first hands the picker back, so the delete below does not pull it out of an open
    // callout.
    callout->close();
    delete picker;

    QPointer<Alert> alert = Alert::show(QStringLiteral("In this release, restoring a backup will overwrite your "
                                                       "local data."),
                                        QStringLiteral("Note!"), {QStringLiteral("Continue"), QStringLiteral("Cancel")},
                                        {}, stage);
    stage->validateNow();
    screenshot(*stage, QStringLiteral("Alert"));
    // Centred in the window, the message wrapped inside the box, the buttons below it.
    const kit::Point corner = alert->localToGlobal({0, 0});
    EXPECT_NEAR(corner.x + alert->width() / 2, stage->stageWidth() / 2, 1.0);
    EXPECT_NEAR(corner.y + alert->height() / 2, stage->stageHeight() / 2, 1.0);
    EXPECT_LE(alert->messageLabel()->width(), alert->width());
    // The label and the button group are compared in global coordinates, since their own y values
    // need not share a parent; the extra 0.5 allows for rounding.
    const kit::Point messageBottom = alert->messageLabel()->localToGlobal({0, alert->messageLabel()->height()});
    EXPECT_LE(messageBottom.y, alert->buttonGroup()->localToGlobal({0, 0}).y + 0.5);
    alert->choose(QStringLiteral("Cancel"));
}
