// The kit's scroll bar: the thumb shows the visible share and the position, the user drags
// it or pages on the track; the default look is thin, without arrow buttons, with a thumb
// that stands out and darkens under the pointer; a theme can restyle it; scroll
// containers and grids give it room of its own.
#include "ControlsFixture.h"
#include "kit/controls/Button.h"
#include "kit/controls/ScrollBar.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/core/ButtonState.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/HorizontalAlign.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/lists/GridView.h"
#include "kit/skins/RectangleSkin.h"

#include <cmath>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// WCAG relative luminance and contrast ratio of two opaque colours.
double luminance(QColor c)
{
    // Undoes the sRGB curve for a channel between 0 and 1, with a straight line for the darkest
    // values. The weights below add up to 1, so white has luminance 1 and black 0.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The lighter colour is divided by the darker, so the order of the arguments does not matter. The
// 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The bars stand at 20, 20 in the window, and their width is left to the theme, since the tests
// check it.
struct ScrollBarTest : ControlsFixture {
    // The maximum is the furthest scroll position, not the length of the content, which is maximum
    // plus page: 300 and 100 stand for 400 units with a quarter in view. The expected pixel
    // positions in the tests depend on the default height of 200.
    ScrollBar* bar(double maximum, double page, double height = 200)
    {
        auto* b = new ScrollBar;
        b->setRange(0, maximum);
        b->set_page(page);
        b->set_height(height);
        return place(b, 20, 20);
    }

    // The thumb's colour in its middle, on the white window.
    QColor thumbColour(ScrollBar* b)
    {
        // The pass has to come first: both the drawn thumb and the position asked for below must
        // belong to the bar's present value.
        stage->validateNow();
        const QImage image = window->grab().toImage();
        const Point p = b->localToGlobal(Point{b->width() / 2, b->thumbY() + b->thumbLength() / 2});
        return image.pixelColor(QPointF(p.x, p.y).toPoint());
    }
};

} // namespace

TEST_F(ScrollBarTest, TheThumbShowsTheVisibleShareAndThePosition)
{
    // The expected length is 196 * page / (maximum + page), so 196 * 100 / 400 = 49. That leaves
    // 147 pixels of travel, and the top is 2 + 147 * value / maximum: 75.5 at value 150. For a
    // maximum of 100000 the share would be about 0.2 pixels, so the least length of 24 takes over.
    struct Case {
        double maximum, page, value;
        double top, length;
        const char* why;
    };
    // The default look pads the 200-pixel track by 2 at each end (no arrow buttons there):
    // 196 pixels for the thumb.
    const Case cases[] = {
        {300, 100, 0, 2, 49, "a quarter of the content visible: a quarter of the track"},
        {300, 100, 300, 2 + 147, 49, "at the end the thumb reaches the track's end"},
        {300, 100, 150, 2 + 73.5, 49, "half way"},
        {100000, 100, 0, 2, 24, "never shorter than the least thumb length"},
        {0, 200, 0, 2, 196, "nothing to scroll: the whole track"},
    };
    for (const Case& c : cases) {
        ScrollBar* b = bar(c.maximum, c.page);
        b->set_value(c.value);
        stage->validateNow();
        EXPECT_NEAR(b->thumbY(), c.top, 0.01) << c.why;
        EXPECT_NEAR(b->thumbLength(), c.length, 0.01) << c.why;
        // thumbY() keeps the exact position and only the skin is rounded: at half way thumbY() is
        // 75.5 while the skin lies at 76.
        EXPECT_EQ(b->thumbSkin()->y(), std::round(c.top)) << c.why << ": the thumb lies on whole pixels";
        // The next case puts its bar in the same place, so this one is taken off the stage and
        // then deleted by the test.
        stage->removeChild(b);
        delete b;
    }
}

TEST_F(ScrollBarTest, PressesOnTheTrackPageAndTheThumbDrags)
{
    ScrollBar* b = bar(300, 100);
    int changes = 0;
    b->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    // At value 0 the thumb covers 2 to 51, so a press at 180 falls on the track below it and moves
    // the value by one page, from 0 to 100.
    click(b, QPointF(b->width() / 2, 180));
    EXPECT_EQ(b->value(), 100) << "below the thumb: a page down";
    // The pass moves the thumb to 51 for the value 100. Until then it would still lie under the
    // next press at 5, which would take hold of it instead of paging.
    stage->validateNow();
    click(b, QPointF(b->width() / 2, 5));
    EXPECT_EQ(b->value(), 0) << "above the thumb: a page up";
    EXPECT_EQ(changes, 2);

    stage->validateNow();
    // The thumb is held 10 pixels below its top. The drag counts the distance from the press, so
    // this offset must not enter the value: 49 / 147 * 300 = 100.
    const QPoint grip = at(b, {b->width() / 2, b->thumbY() + 10});
    moveTo(grip);
    press(grip);
    EXPECT_EQ(b->currentState(), ButtonState::DOWN);
    moveTo(grip + QPoint(0, 49)); // a third of the thumb's 147 pixels of travel
    EXPECT_NEAR(b->value(), 100, 0.01);
    moveTo(grip + QPoint(0, 400));
    EXPECT_EQ(b->value(), 300) << "kept within the range";
    release(grip + QPoint(0, 400));
    EXPECT_NE(b->currentState(), ButtonState::DOWN);

    b->setRange(0, 50);
    EXPECT_EQ(b->value(), 50) << "a smaller range takes the value along";
}

TEST_F(ScrollBarTest, DefaultLookIsThinWithAVisibleThumbThatDarkensUnderThePointer)
{
    ScrollBar* b = bar(300, 100);
    EXPECT_LE(b->width(), 12) << "thin";
    // The colour at rest has to be read before the pointer moves onto the bar, as the hover state
    // changes it.
    const QColor rest = thumbColour(b);
    EXPECT_GE(contrast(rest, Qt::white), 3.0) << "the thumb is found at a glance";
    // The thumb ends at 51, so 150 is on the bare track: the pointer anywhere on the bar darkens
    // the thumb, not just on the thumb itself.
    moveTo(at(b, {b->width() / 2, 150}));
    EXPECT_EQ(b->currentState(), ButtonState::HOVER);
    const QColor hover = thumbColour(b);
    EXPECT_LT(luminance(hover), luminance(rest)) << "darker under the pointer";
}

TEST_F(ScrollBarTest, AnApplicationThemeStylesTheBarsOfContainersAndGrids)
{
    auto theme = std::make_shared<ClassVariantTheme>();
    theme->setStyleFunction<ScrollBar>(QString(), [](ScrollBar& b) {
        auto* thumb = new RectangleSkin(FillStyle::SolidColor(0x996633));
        thumb->setSize(4, 4);
        b.set_thumbSkin(thumb);
        b.setPadding(1);
    });
    // The theme is set before the grid and the container are made, so that their bars are styled
    // by it from the start.
    Theme::setTheme(theme);
    auto* grid = new GridView;
    grid->set_columns(std::make_shared<GridViewColumns>(std::vector<GridViewColumnPtr>{
        std::make_shared<GridViewColumn>(QStringLiteral("N"), [](const std::any&) { return QStringLiteral("n"); })}));
    grid->set_dataProvider(std::make_shared<ArrayCollection<QString>>(std::vector<QString>(50, QStringLiteral("n"))));
    grid->setSize(200, 150);
    place(grid);
    auto* scroller = new ScrollContainer;
    scroller->set_layout(std::make_shared<VerticalLayout>());
    for (int i = 0; i < 20; ++i)
        scroller->addChild(new Button(QStringLiteral("Row %1").arg(i)));
    scroller->setSize(200, 150);
    place(scroller, 300, 10);
    for (ScrollBar* b : {grid->scrollBar(), scroller->scrollBar()}) {
        ASSERT_TRUE(b->visible());
        // The thumb skin is 4 wide and the padding adds 1 on either side, which makes 6.
        EXPECT_EQ(b->width(), 6);
        EXPECT_EQ(thumbColour(b), QColor(0x996633));
    }
    // The theme is shared by the whole process, so it is taken back here for the tests that expect
    // the default look.
    Theme::setTheme(nullptr);
}

TEST_F(ScrollBarTest, ContainersAndGridsOfTheDefaultLookLeaveRoomForTheBar)
{
    auto* scroller = new ScrollContainer;
    auto layout = std::make_shared<VerticalLayout>();
    // Justified rows take all the width they are given, so the content's width shows exactly how
    // much the bar has left over.
    layout->set_horizontalAlign(HorizontalAlign::JUSTIFY);
    scroller->set_layout(layout);
    for (int i = 0; i < 20; ++i)
        scroller->addChild(new Button(QStringLiteral("Row %1").arg(i)));
    scroller->setSize(200, 150);
    place(scroller);
    // Scrolled away from the top, the content must still keep clear of the bar.
    scroller->set_scrollY(40);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(scroller->contentGroup()->width() + scroller->scrollBar()->width(), 200);
    EXPECT_LE(scroller->contentGroup()->width(), scroller->scrollBar()->x()) << "the bar hides no row";

    auto* grid = new GridView;
    grid->set_columns(std::make_shared<GridViewColumns>(std::vector<GridViewColumnPtr>{
        std::make_shared<GridViewColumn>(QStringLiteral("N"), [](const std::any&) { return QStringLiteral("n"); })}));
    grid->set_dataProvider(std::make_shared<ArrayCollection<QString>>(std::vector<QString>(50, QStringLiteral("n"))));
    grid->setSize(200, 150);
    place(grid, 300, 10);
    ASSERT_TRUE(grid->scrollBar()->visible());
    // The column positions count from inside the left padding, so the padding is added to get the
    // right edge of the last column in the grid's own coordinates, where the bar's x lies too.
    const double rowsRight = grid->columnPositions().back() + grid->columnWidths().back() + grid->paddingLeft();
    EXPECT_LE(rowsRight, grid->scrollBar()->x()) << "the rows end where the bar begins";
}
