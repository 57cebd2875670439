// Numeric steppers and date pickers: clamped, stepped values from buttons, keys and typed
// text (through the owner's restricted input); picking a day in the month grid.
#include "ControlsFixture.h"
#include "kit/controls/Button.h"
#include "kit/controls/DatePicker.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/TextInput.h"

#include <QAbstractItemView>
#include <QCalendarWidget>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// The tests drive real controls through helpers from ControlsFixture: place() puts a control on
// the stage, click(), type() and key() act as the user, and stage->validateNow() settles pending
// layout before state is read.
struct PickerTest : ControlsFixture {
    // The number of discs: digits only, 1 to 30.
    NumericStepper* discs()
    {
        auto* stepper = new NumericStepper;
        // The stepper gets its inner field from this factory, so the restriction has to be put on
        // the input here. It filters characters, not amounts: 99 passes as digits and is brought
        // down to 30 by the stepper's own maximum.
        stepper->set_textInputFactory([] {
            auto* input = new TextInput;
            input->set_restrict(QStringLiteral("0-9"));
            return input;
        });
        stepper->set_minimum(1);
        stepper->set_maximum(30);
        stepper->set_step(1);
        return place(stepper);
    }
};

} // namespace

TEST_F(PickerTest, StepperKeepsItsValueInRangeAndOnSteps)
{
    NumericStepper* stepper = discs();
    EXPECT_DOUBLE_EQ(stepper->value(), 1) << "the default 0 is below the minimum";
    EXPECT_EQ(stepper->textInput()->text(), QStringLiteral("1"));
    // The listener is added after discs() has already raised the value from 0 to 1, so that move
    // is not counted. The two below are: 7.4 becomes 7, and 100 becomes 30.
    int changes = 0;
    stepper->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    stepper->set_value(7.4);
    EXPECT_DOUBLE_EQ(stepper->value(), 7) << "on a step";
    stepper->set_value(100);
    EXPECT_DOUBLE_EQ(stepper->value(), 30);
    EXPECT_EQ(changes, 2);

    click(stepper->decrementButton());
    EXPECT_DOUBLE_EQ(stepper->value(), 29);
    stepper->set_value(1);
    // The buttons' enabled state follows the value in a validation pass, so the pass has to come
    // between setting 1 and looking at the decrement button.
    stage->validateNow();
    EXPECT_FALSE(stepper->decrementButton()->enabled()) << "nothing below the minimum";
    click(stepper->incrementButton());
    EXPECT_DOUBLE_EQ(stepper->value(), 2);
}

TEST_F(PickerTest, TypedDigitsCountOnEnterAndKeysStep)
{
    NumericStepper* stepper = discs();
    click(stepper->textInput());
    // With the old "1" selected, typing replaces it. Without the selection the old digit would
    // stay in the text and the result could not be 12.
    stepper->textInput()->selectAll();
    type(QStringLiteral("1a2"));
    EXPECT_EQ(stepper->textInput()->text(), QStringLiteral("12")) << "the owner's input takes digits only";
    EXPECT_DOUBLE_EQ(stepper->value(), 1) << "not before Enter";
    key(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(stepper->value(), 12);
    // The arrow keys work on the committed value while the field keeps the focus: 12 goes up to
    // 13, then down twice to 11.
    key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(stepper->value(), 13);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(stepper->value(), 11);
    stepper->textInput()->selectAll();
    type(QStringLiteral("99"));
    key(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(stepper->value(), 30);
    EXPECT_EQ(stepper->textInput()->text(), QStringLiteral("30"));
    // An empty field holds no number, so Enter has nothing to commit and the text is written again
    // from the value still held, 30.
    stepper->textInput()->set_text(QString());
    key(Qt::Key_Return);
    EXPECT_EQ(stepper->textInput()->text(), QStringLiteral("30")) << "no number brings the value back";
}

TEST_F(PickerTest, DatePickerReportsTheDayTheUserPicks)
{
    auto* picker = new DatePicker;
    picker->setSize(220, 220);
    place(picker);
    EXPECT_FALSE(picker->selectedDate().has_value());
    EXPECT_EQ(picker->calendar()->size(), QSize(220, 220));
    int changes = 0;
    picker->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });

    picker->showMonth(2024, 3);
    // QCalendarWidget offers no accessor for its day grid, so the view is looked up by type among
    // its children. The rest of the test needs it, hence the assertion that stops here.
    auto* view = picker->calendar()->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    QModelIndex fifth;
    // The grid also shows days of the neighbouring months, and April's 5 stands in a lower row of
    // the March page. The row limit of 2 keeps that one out. The inner break leaves one row; the
    // isValid() test in the outer loop ends the search.
    for (int r = 0; r < view->model()->rowCount() && !fifth.isValid(); ++r) {
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QModelIndex index = view->model()->index(r, c);
            // The first "5" after the first "1" is the 5th of the month shown.
            if (index.data().toString() == QStringLiteral("5") && r <= 2) {
                fifth = index;
                break;
            }
        }
    }
    ASSERT_TRUE(fifth.isValid());
    // visualRect() is in the viewport's coordinates, while the click goes to the top window's
    // handle, so the point is mapped from one to the other.
    const QPoint inView = view->visualRect(fifth).center();
    const QPoint inWindow = view->viewport()->mapTo(window.get(), inView);
    moveTo(inWindow);
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow);
    ASSERT_TRUE(picker->selectedDate().has_value());
    EXPECT_EQ(*picker->selectedDate(), QDate(2024, 3, 5));
    EXPECT_EQ(changes, 1);

    picker->set_selectedDate(QDate(2024, 3, 5));
    EXPECT_EQ(changes, 1) << "the same day again changes nothing";
    // A date set by code reports a change just as a picked one does, and the calendar turns to the
    // page of the new date, here January 2025.
    picker->set_selectedDate(QDate(2025, 1, 31));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(picker->displayedMonth(), 1);
}

// A range bounds what can be picked: a date set outside it is taken as the nearest end, and
// the keyboard steps no further than either end.
TEST_F(PickerTest, DatePickerKeepsToItsRange)
{
    auto* picker = new DatePicker(QDate(2024, 6, 1));
    picker->setSize(220, 220);
    place(picker);
    const QDate first(2000, 1, 1), last(2000, 12, 31);
    // The picker was built with a day in 2024, so setting the range must itself correct the date
    // held, without waiting for the next selection.
    picker->set_dateRange(first, last);
    EXPECT_EQ(picker->minimumDate(), first);
    EXPECT_EQ(picker->maximumDate(), last);
    EXPECT_EQ(picker->selectedDate(), last) << "a day held beyond the range moves to its end";
    // One day outside at either end is the tightest case: 1999-12-31 comes back as 2000-01-01, and
    // 2001-01-01 as 2000-12-31.
    picker->set_selectedDate(QDate(1999, 12, 31));
    EXPECT_EQ(picker->selectedDate(), first);
    picker->set_selectedDate(QDate(2001, 1, 1));
    EXPECT_EQ(picker->selectedDate(), last);

    auto* view = picker->calendar()->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    // This step inside the range proves that the keys arrive. Without it, the unchanged dates in
    // the loop below could just as well mean that the keys were lost. The arrow moves the day and
    // Return picks it.
    picker->set_selectedDate(first);
    view->setFocus();
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    ASSERT_EQ(picker->selectedDate(), first.addDays(1)) << "the keys reach the calendar";
    // Left from the first day would give 1999-12-31 and Right from the last 2001-01-01, so in both
    // cases the date must stay as it was.
    for (const auto& [from, step] : {std::pair{first, Qt::Key_Left}, std::pair{last, Qt::Key_Right}}) {
        picker->set_selectedDate(from);
        view->setFocus();
        key(step);
        key(Qt::Key_Return);
        EXPECT_EQ(picker->selectedDate(), from) << "no day past the end";
    }
}

TEST_F(PickerTest, Screenshot)
{
    // The sheet keeps each picture under its label, and the checks at the end fetch them by the
    // same text. A label changed here must be changed there too.
    kit::test::Sheet sheet;
    NumericStepper* stepper = discs();
    stepper->set_value(3);
    stage->validateNow();
    sheet.add("numeric stepper", *stepper);
    auto* lowest = place(new NumericStepper, 10, 60);
    lowest->set_maximum(9);
    stage->validateNow();
    sheet.add("at its minimum", *lowest);
    auto* disabled = place(new NumericStepper, 10, 110);
    disabled->set_value(1);
    disabled->set_enabled(false);
    stage->validateNow();
    sheet.add("disabled", *disabled);
    sheet.newRow();
    auto* picker = new DatePicker(QDate(2024, 3, 5));
    picker->setSize(220, 220);
    place(picker, 200, 10);
    sheet.add("date picker 220x220", *picker);
    auto* empty = new DatePicker;
    empty->setSize(220, 220);
    place(empty, 200, 240);
    sheet.add("no date", *empty);
    sheet.save(QStringLiteral("Picker"));

    // The buttons at the right end show whether the stepper takes input.
    const QImage enabled = sheet.image("numeric stepper");
    // The comparison leaves out the number. The enabled stepper shows 3 and the disabled one 1, so
    // whole pictures would differ even if the buttons looked alike.
    const QRect buttons(int(stepper->decrementButton()->x()), 0, enabled.width() - int(stepper->decrementButton()->x()),
                        enabled.height());
    EXPECT_GT(kit::test::pixelsApart(enabled, sheet.image("disabled"), buttons), 0);
    const QImage picker220 = sheet.image("date picker 220x220");
    EXPECT_GE(picker220.width(), 220);
    EXPECT_LE(picker220.width(), 222) << "the picker draws within its size and frame";
    EXPECT_LE(picker220.height(), 222);
}
