// Scroll containers and progress bars: content at the view's width, wheel and scroll bar,
// fixed bars taking their room, nothing hit outside the view; progress in proportion.
#include "ControlsFixture.h"
#include "kit/controls/Button.h"
#include "kit/controls/HProgressBar.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/HorizontalAlign.h"
#include "kit/layout/VerticalAlign.h"

#include "kit/controls/Callout.h"
#include "kit/controls/DatePicker.h"
#include "kit/controls/ScrollBar.h"
#include "kit/controls/TextArea.h"
#include "kit/controls/TextInput.h"
#include "kit/lists/VirtualRowsView.h"
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QPointer>
#include <cmath>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// The helpers build a view whose place in the window is known and turn the wheel at a point of
// that window, so that the tests can work with fixed coordinates.
struct ScrollTest : ControlsFixture {
    // The view is 200 by 150 at 20, 20, so it spans 20 to 220 across and 20 to 170 down in the
    // window. With 20 rows the content is higher than the view, with 2 it fits. Several lists may
    // lie on the same spot, which does not matter to tests that only measure them.
    ScrollContainer* tallList(int rows, bool fixedBars)
    {
        auto* scroller = new ScrollContainer;
        auto layout = std::make_shared<VerticalLayout>();
        layout->set_horizontalAlign(HorizontalAlign::JUSTIFY);
        scroller->set_layout(layout);
        scroller->set_fixedScrollBars(fixedBars);
        for (int i = 0; i < rows; ++i)
            scroller->addChild(new Button(QStringLiteral("Row %1").arg(i)));
        scroller->setSize(200, 150);
        return place(scroller, 20, 20);
    }
    // Turns the wheel one notch towards the user. Qt counts 120 units to a notch, and a negative y
    // scrolls down. sendEvent() returns after the event is handled, so the new position can be
    // read straight away.
    void wheelDownAt(QPoint p)
    {
        QTest::mouseMove(handle, p);
        QWheelEvent down(QPointF(p), QPointF(handle->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(handle, &down);
    }
};

} // namespace

TEST_F(ScrollTest, WheelScrollsWithinTheContent)
{
    ScrollContainer* scroller = tallList(20, false);
    ASSERT_GT(scroller->maxScrollY(), 0);
    // The furthest position is the part of the content that does not fit: its height less the
    // view's 150.
    EXPECT_DOUBLE_EQ(scroller->maxScrollY(), scroller->contentGroup()->height() - 150);
    EXPECT_TRUE(scroller->scrollBar()->visible());
    const QPoint p = centre(scroller);
    QWheelEvent down(QPointF(p), QPointF(handle->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(handle, &down);
    // One notch is three steps. The content group then moves up by the same amount, hence its
    // negative y, and the bar's value follows.
    EXPECT_DOUBLE_EQ(scroller->scrollY(), 3 * scroller->scrollStep());
    EXPECT_DOUBLE_EQ(scroller->contentGroup()->y(), -scroller->scrollY());
    EXPECT_DOUBLE_EQ(scroller->scrollBar()->value(), scroller->scrollY());
    scroller->set_scrollY(1e6);
    EXPECT_DOUBLE_EQ(scroller->scrollY(), scroller->maxScrollY()) << "kept within the content";
    // The link works both ways: above, the bar followed the view; here the view follows the bar.
    scroller->scrollBar()->set_value(10);
    EXPECT_DOUBLE_EQ(scroller->scrollY(), 10) << "the bar scrolls too";
}

TEST_F(ScrollTest, OneNotchScrollsTheSameEverywhereInTheView)
{
    // Fields with empty room between them, as a form has: the wheel over the room, over a
    // text field and over a text area moves the view by the same step, the lists' step.
    auto* scroller = new ScrollContainer;
    auto layout = std::make_shared<VerticalLayout>();
    // The gap is wide enough to aim at: a point 20 below a field lies in the middle of the 40
    // pixels of empty room.
    layout->set_gap(40);
    layout->set_horizontalAlign(HorizontalAlign::LEFT);
    scroller->set_layout(layout);
    std::vector<DisplayObject*> fields;
    for (int i = 0; i < 12; ++i) {
        // The kinds take turns, so twelve fields make four of each. The casts are needed because
        // both arms of a conditional must have one common type.
        DisplayObject* field = i % 3 == 0 ? static_cast<DisplayObject*>(new TextInput(QStringLiteral("Field")))
                             : i % 3 == 1 ? static_cast<DisplayObject*>(new TextArea(QStringLiteral("Notes")))
                                          : static_cast<DisplayObject*>(new Button(QStringLiteral("Row")));
        // The fields take the left half of the 200-wide view. A point 10 from a field's left edge
        // is over the field, and one at 150 in the view is over empty room whatever the scroll
        // position.
        field->set_width(100);
        fields.push_back(scroller->addChild(field));
    }
    scroller->setSize(200, 200);
    place(scroller, 20, 20);
    // The test scrolls a notch at a time, so the content must be long enough for the notches
    // counted at the end.
    ASSERT_GT(scroller->maxScrollY(), 600);
    EXPECT_DOUBLE_EQ(scroller->scrollStep(), VirtualRowsView::WHEEL_STEP) << "one step for every scrolling view";

    const double notch = 3 * scroller->scrollStep();
    int notches = 0;
    // Turns one notch at the point and expects the full distance. The kind of place under the
    // pointer goes into the failure message, since one body serves them all.
    auto expectOneNotch = [&](QPoint p, const std::string& over) {
        const double before = scroller->scrollY();
        if (before + notch > scroller->maxScrollY())
            return; // the end of the content: the notch would be cut short
        ++notches;
        wheelDownAt(p);
        EXPECT_DOUBLE_EQ(scroller->scrollY(), before + notch) << over;
    };
    expectOneNotch(at(scroller, {150, 100}), "empty room beside the fields");
    // Points in the view's inner part (the view spans 20 to 220 in the window).
    auto inView = [](const DisplayObject* field, double y) -> std::optional<QPoint> {
        const Point p = field->localToGlobal(Point{10, y});
        return p.y > 25 && p.y < 215 ? std::optional(QPointF(p.x, p.y).toPoint()) : std::nullopt;
    };
    bool gapSeen = false;
    for (DisplayObject* field : fields) {
        // The last notch moved the fields, so their places are brought up to date before new
        // points are taken from them. The notches also bring later fields into view by the time
        // the loop reaches them.
        stage->validateNow();
        // The gap is tried once, below the first field that has its gap in view. The pass after it
        // is needed because that notch moves this same field before its middle is looked up.
        if (auto gap = inView(field, field->height() + 20); gap && !gapSeen) {
            expectOneNotch(*gap, "the gap between two fields");
            gapSeen = true;
            stage->validateNow();
        }
        if (auto middle = inView(field, field->height() / 2))
            expectOneNotch(*middle, field->metaObject()->className());
    }
    EXPECT_TRUE(gapSeen);
    // Fields out of view and notches near the end are skipped without failing, so this count keeps
    // the test from passing with hardly anything tried.
    EXPECT_GE(notches, 6) << "the room, a gap, and fields of each kind";
    // The fields end at 120 in the window, so 150 is beside them. The hit must be the container
    // itself, or a wheel turn there would not reach it.
    EXPECT_EQ(stage->input().targetAt(QPointF(150, 100)), scroller) << "the view's empty room is its own";
}

TEST_F(ScrollTest, PickingADayInACalloutLeavesTheViewWhereItWas)
{
    // A text field at the top that was typed in, a calendar button far below it: picking a
    // day closes the callout, and the view must not jump back to the text field.
    auto* scroller = new ScrollContainer;
    auto layout = std::make_shared<VerticalLayout>();
    layout->set_gap(20);
    scroller->set_layout(layout);
    auto* field = new TextInput(QStringLiteral("Blue Train"));
    scroller->addChild(field);
    for (int i = 0; i < 12; ++i)
        scroller->addChild(new Button(QStringLiteral("Row %1").arg(i)));
    auto* calendarButton = new Button(QStringLiteral("Calendar"));
    scroller->addChild(calendarButton);
    for (int i = 0; i < 12; ++i)
        scroller->addChild(new Button(QStringLiteral("Below %1").arg(i)));
    scroller->setSize(240, 200);
    place(scroller, 20, 20);
    // The click gives the field the keyboard focus, and it keeps the focus while it is scrolled
    // out of view. That is the state in which giving the focus back could pull the view to the
    // top.
    click(field);
    ASSERT_TRUE(field->isAncestorOf(QApplication::focusWidget()));
    scroller->set_scrollY(calendarButton->y() - 60); // the button in the upper half of the view
    stage->validateNow();
    // The position lies strictly between the two ends, so a jump in either direction would change
    // it.
    const double scrolled = scroller->scrollY();
    ASSERT_GT(scrolled, 0);
    ASSERT_LT(scrolled, scroller->maxScrollY());
    // The listener is added after the test's own scrolling, so any event counted comes from
    // opening the callout, picking the day or closing.
    int moves = 0;
    scroller->addEventListener(ScrollContainer::SCROLL, [&](Event&) { ++moves; });

    // The test owns the picker and hands the callout a plain pointer to it.
    auto picker = std::make_unique<DatePicker>();
    picker->setSize(220, 220);
    picker->showMonth(2024, 3);
    // A QPointer turns null when its object is destroyed, so the checks hold whether a closed
    // callout is deleted or merely closed.
    QPointer<Callout> callout;
    calendarButton->addEventListener(Button::TRIGGER, [&](Event&) {
        callout = Callout::show(picker.get(), calendarButton, {RelativePosition::BOTTOM}, true);
    });
    picker->addEventListener(Event::CHANGE, [&](Event&) { callout->close(); });
    click(calendarButton);
    ASSERT_TRUE(callout && callout->isOpen());
    stage->validateNow();
    auto* days = picker->calendar()->findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    // In March 2024 the cell at row 3, column 3 is a day in the middle of the month whichever day
    // the week starts with, so the click picks a day of the page shown.
    const QPoint day = days->viewport()->mapTo(window.get(), days->visualRect(days->model()->index(3, 3)).center());
    moveTo(day);
    QTest::mouseClick(handle, Qt::LeftButton, {}, day);
    ASSERT_FALSE(callout && callout->isOpen());
    stage->validateNow();
    EXPECT_EQ(scroller->scrollY(), scrolled) << "the view stays where the user was";
    // The position alone would not reveal a jump away and back; the count of scroll events does.
    EXPECT_EQ(moves, 0) << "and never moved in between";
    EXPECT_EQ(focused(), calendarButton) << "the focus goes back to the button that opened the callout";
}

TEST_F(ScrollTest, ContentTakesTheViewsWidthAndFixedBarsTakeTheirRoom)
{
    // A floating bar lies over the content, which keeps the full 200. A fixed bar takes its width
    // from the content, so the two together make 200, but only while there is something to scroll.
    ScrollContainer* floating = tallList(20, false);
    EXPECT_DOUBLE_EQ(floating->contentGroup()->width(), 200);
    ScrollContainer* fixed = tallList(20, true);
    EXPECT_LT(fixed->contentGroup()->width(), 200);
    EXPECT_DOUBLE_EQ(fixed->contentGroup()->width() + fixed->scrollBar()->width(), 200);
    ScrollContainer* shortList = tallList(2, true);
    EXPECT_DOUBLE_EQ(shortList->maxScrollY(), 0);
    EXPECT_FALSE(shortList->scrollBar()->visible());
    EXPECT_DOUBLE_EQ(shortList->contentGroup()->width(), 200) << "no bar needed, no room taken";
}

// A content that fills the view is placed by its layout's vertical alignment while it
// fits, and scrolls from its top once it is higher than the view.
TEST_F(ScrollTest, AContentFillingTheViewIsCentredWhileItFits)
{
    auto* scroller = new ScrollContainer;
    auto layout = std::make_shared<VerticalLayout>();
    layout->set_verticalAlign(VerticalAlign::MIDDLE);
    scroller->set_layout(layout);
    // This makes the content at least as high as the view, which gives the middle alignment room
    // to work in. Otherwise the content is as high as its rows and there is nothing to share out
    // above them.
    scroller->set_contentFillsView(true);
    auto* first = new Button(QStringLiteral("First"));
    scroller->addChild(first);
    scroller->setSize(200, 150);
    place(scroller, 20, 20);
    // Half of the room left over goes above the button: one 30 high would start at 60. The
    // tolerance of half a pixel allows for a rounded position.
    const double centred = (150 - first->height()) / 2;
    EXPECT_NEAR(first->y(), centred, 0.5);
    EXPECT_DOUBLE_EQ(scroller->maxScrollY(), 0);
    EXPECT_FALSE(scroller->scrollBar()->visible());

    for (int i = 0; i < 12; ++i)
        scroller->addChild(new Button(QStringLiteral("Row %1").arg(i)));
    stage->validateNow();
    EXPECT_DOUBLE_EQ(first->y(), 0) << "too high to centre: from the top";
    EXPECT_GT(scroller->maxScrollY(), 0);

    // A control just added comes into view at once, before the next pass lays it out; so
    // does the end of a content that just grew.
    auto* added = new Button(QStringLiteral("Added"));
    scroller->addChild(added);
    // No pass runs between adding the button and this call, so scrollToShow() has to work with the
    // new layout by itself. As the button is the last child, showing it means reaching the end.
    scroller->scrollToShow(added);
    EXPECT_DOUBLE_EQ(scroller->scrollY(), scroller->maxScrollY());
    EXPECT_GT(scroller->scrollY(), 0);
    // Back at the top, scrollToEnd() has to move the view. The maximum read next is still that of
    // the content without the last button, so a larger one afterwards shows that the call took the
    // button into account.
    scroller->set_scrollY(0);
    scroller->addChild(new Button(QStringLiteral("Last")));
    const double before = scroller->maxScrollY();
    scroller->scrollToEnd();
    EXPECT_GT(scroller->maxScrollY(), before);
    EXPECT_DOUBLE_EQ(scroller->scrollY(), scroller->maxScrollY());

    scroller->set_contentFillsView(false);
    // Removing at index 1 moves the later children down by one, so the same index serves until the
    // first button alone is left. The caller deletes the child that removeChildAt() returns.
    while (scroller->numChildren() > 1)
        delete scroller->removeChildAt(1);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(first->y(), 0) << "a content only as high as itself has nothing to centre in";
}

TEST_F(ScrollTest, NothingOutsideTheViewIsHit)
{
    ScrollContainer* scroller = tallList(20, false);
    scroller->set_scrollY(100);
    stage->validateNow();
    // The first row now lies above the view, where the stage itself is.
    EXPECT_EQ(stage->input().targetAt(QPointF(60, 5)), stage);
    // At 25 the point is 5 pixels inside the view. What is hit may be a row or a part of one, so
    // the test asks whether the container holds it rather than for a particular object.
    auto* firstVisible = stage->input().targetAt(QPointF(60, 25));
    EXPECT_NE(firstVisible, stage);
    EXPECT_TRUE(scroller->contains(firstVisible));
}

TEST_F(ScrollTest, ProgressBarFillsInProportion)
{
    auto* bar = place(new HProgressBar);
    bar->set_maximum(40);
    bar->set_value(10);
    stage->validateNow();
    // 10 of 40 is a quarter, and the fill takes the same share of the bar's width.
    EXPECT_DOUBLE_EQ(bar->ratio(), 0.25);
    EXPECT_DOUBLE_EQ(bar->fillSkin()->width(), bar->width() * 0.25);
    bar->set_value(99);
    EXPECT_DOUBLE_EQ(bar->value(), 40) << "kept within the range";
    bar->set_value(0);
    stage->validateNow();
    EXPECT_FALSE(bar->fillSkin()->visible());

    // The arguments are value, minimum and maximum. The ratio counts from the minimum: 150 between
    // 100 and 200 gives 50 / 100 = 0.5.
    auto* counted = place(new HProgressBar(0, 100, 200), 10, 60);
    EXPECT_DOUBLE_EQ(counted->value(), 100) << "raised to the minimum";
    counted->set_value(150);
    EXPECT_DOUBLE_EQ(counted->ratio(), 0.5) << "counted from the minimum";
    // This is what dividing 0 by 0 gives a caller working out progress. Comparisons with it are
    // false, so it needs handling apart from the range limits, and it ends at the minimum.
    counted->set_value(std::nan(""));
    EXPECT_DOUBLE_EQ(counted->value(), 100) << "0 of 0 done is nothing done";
    stage->validateNow();
    EXPECT_FALSE(counted->fillSkin()->visible());
}

TEST_F(ScrollTest, Screenshot)
{
    kit::test::Sheet sheet;
    ScrollContainer* floating = tallList(20, false);
    floating->set_scrollY(60);
    stage->validateNow();
    sheet.add("scrolled", *floating);
    sheet.add("fixed bar", *tallList(20, true));
    sheet.newRow();
    for (double v : {0.0, 0.3, 1.0}) {
        auto* bar = place(new HProgressBar(v), 10, 400);
        // The number becomes part of the label: 0.0 is written as "0" and 1.0 as "1", which is why
        // the pictures are fetched below as "progress 0" and "progress 1".
        sheet.add(QStringLiteral("progress %1").arg(v), *bar);
    }
    sheet.save(QStringLiteral("ScrollContainer"));

    // The fill covers its share of the track and no more: at 30 %, a point a tenth of the
    // way along shows the full bar's fill, a point two thirds along the empty bar's track.
    const QImage empty = sheet.image(QStringLiteral("progress 0"));
    const QImage part = sheet.image(QStringLiteral("progress 0.3"));
    const QImage full = sheet.image(QStringLiteral("progress 1"));
    ASSERT_FALSE(part.isNull());
    const int y = part.height() / 2;
    // Takes the colour at a share of the picture's width, on the middle row of the bar: 0.66 of a
    // picture 200 wide is column 132. The name hides the fixture's at() from here on.
    const auto at = [y](const QImage& image, double along) {
        return QColor::fromRgba(image.pixel(int(image.width() * along), y));
    };
    // This has to hold for the next two checks to mean anything: if fill and track had the same
    // colour, the part-filled bar would match both at any ratio.
    EXPECT_NE(at(full, 0.1), at(empty, 0.1)) << "the fill shows at all";
    EXPECT_EQ(at(part, 0.1), at(full, 0.1));
    EXPECT_EQ(at(part, 0.66), at(empty, 0.66));
}
