// The form's scrolling as a person meets it: the wheel over any part of the form moves it
// by one step a notch, and picking a date in a calendar leaves it where it was.
#include "FormFixture.h"

#include "kit/controls/Callout.h"
#include "kit/controls/Check.h"
#include "kit/controls/DatePicker.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/controls/TextInput.h"
#include "views/components/DateSelector.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QWheelEvent>

using namespace tesmora;

namespace {

// Drives the entry form with mouse and wheel events sent through the window rather than calls on
// its controls, so hit testing and focus take part as they do for a person. Both helpers validate
// the stage after their event, so layout and scroll position are current when a test reads them.
// Each test opens a form, lets its pending timeouts finish and then compares the scroll position
// before and after the input.
struct FormScrolling : test::FormFixture {
    void clickAt(QPoint p)
    {
        stage->validateNow();
        moveTo(p);
        QTest::mouseClick(handle, Qt::LeftButton, {}, p);
        stage->validateNow();
    }
    void wheelDownAt(QPoint p)
    {
        moveTo(p);
        // The angle delta of -120 is one notch of a common wheel, turned down; the pixel delta
        // stays empty, so the distance has to come from the notch.
        QWheelEvent down(QPointF(p), QPointF(handle->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(handle, &down);
        stage->validateNow();
    }
};

} // namespace

TEST_F(FormScrolling, TheWheelMovesTheFormOneStepANotchEverywhere)
{
    AddEditKestoItem* form = open();
    settle();
    kit::ScrollContainer* scroller = form->scroller();
    // With too little range the form would stop at its end within a notch, and the exact
    // differences below would fail.
    ASSERT_GT(scroller->maxScrollY(), 200);
    const double notch = 3 * scroller->scrollStep();

    // Room in the view that no field covers, between or beside the fields.
    const kit::Point origin = scroller->localToGlobal({0, 0});
    std::optional<QPoint> room;
    // Probes a grid of points, 4 down and 8 across, away from the edges of the view; the first one
    // whose target lies outside the content group ends both loops, since each condition tests
    // room.
    for (double y = 40; y < scroller->height() - 40 && !room; y += 4) {
        for (double x = 10; x < scroller->width() - 30 && !room; x += 8) {
            const QPointF p(origin.x + x, origin.y + y);
            kit::DisplayObject* target = stage->input().targetAt(p);
            if (!scroller->contentGroup()->contains(target))
                room = p.toPoint();
        }
    }
    ASSERT_TRUE(room) << "the form has room between its fields";
    double before = scroller->scrollY();
    wheelDownAt(*room);
    EXPECT_DOUBLE_EQ(scroller->scrollY(), before + notch) << "the wheel over empty room scrolls the form";

    before = scroller->scrollY();
    wheelDownAt(centre(form->txtTitle()));
    EXPECT_DOUBLE_EQ(scroller->scrollY(), before + notch) << "and over a text field by the same step";
}

TEST_F(FormScrolling, PickingADateKeepsTheFormWhereItIs)
{
    AddEditKestoItem* form = open();
    settle();
    clickAt(centre(form->txtTitle())); // the last text field used
    ASSERT_TRUE(form->txtTitle()->isAncestorOf(QApplication::focusWidget()));
    form->cbInvolveCleanup()->set_selected(true);
    DateSelector* date = form->dtLastCleanedOn();
    form->scroller()->scrollToShow(date);
    form->scroller()->set_scrollY(form->scroller()->scrollY() + 40); // the field well inside the view
    stage->validateNow();
    const double scrolled = form->scroller()->scrollY();
    ASSERT_GT(scrolled, 0);
    int moves = 0;
    // Counting the events also catches a jump away and back, which comparing the end positions
    // would miss.
    form->scroller()->addEventListener(kit::ScrollContainer::SCROLL, [&](kit::Event&) { ++moves; });

    clickAt(centre(date->btnCalendar()));
    ASSERT_TRUE(date->callout());
    kit::DatePicker* picker = date->datePicker();
    picker->showMonth(2024, 3);
    stage->validateNow();
    auto* days = picker->calendar()->findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    // The cell's rectangle is in viewport coordinates and is mapped to the window for the click. A
    // cell well inside the grid belongs to the month shown, while the outer rows can hold days of
    // its neighbours.
    clickAt(days->viewport()->mapTo(window.get(), days->visualRect(days->model()->index(3, 3)).center()));
    EXPECT_FALSE(date->callout());
    EXPECT_EQ(date->selectedDate().date().month(), 3);
    EXPECT_EQ(form->scroller()->scrollY(), scrolled) << "the form stays where the user was";
    EXPECT_EQ(moves, 0) << "and never moved in between";
}
