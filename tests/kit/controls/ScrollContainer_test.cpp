// Scroll containers and progress bars: content at the view's width, wheel and scroll bar,
// fixed bars taking their room, nothing hit outside the view; progress in proportion.
#include "ControlsFixture.h"
#include "kit/controls/Button.h"
#include "kit/controls/HProgressBar.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/HorizontalAlign.h"

#include "kit/controls/ScrollBar.h"
#include <cmath>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

struct ScrollTest : ControlsFixture {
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
};

} // namespace

TEST_F(ScrollTest, WheelScrollsWithinTheContent)
{
    ScrollContainer* scroller = tallList(20, false);
    ASSERT_GT(scroller->maxScrollY(), 0);
    EXPECT_DOUBLE_EQ(scroller->maxScrollY(), scroller->contentGroup()->height() - 150);
    EXPECT_TRUE(scroller->scrollBar()->visible());
    const QPoint p = centre(scroller);
    QWheelEvent down(QPointF(p), QPointF(handle->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(handle, &down);
    EXPECT_DOUBLE_EQ(scroller->scrollY(), 3 * scroller->scrollStep());
    EXPECT_DOUBLE_EQ(scroller->contentGroup()->y(), -scroller->scrollY());
    EXPECT_DOUBLE_EQ(scroller->scrollBar()->value(), scroller->scrollY());
    scroller->set_scrollY(1e6);
    EXPECT_DOUBLE_EQ(scroller->scrollY(), scroller->maxScrollY()) << "kept within the content";
    scroller->scrollBar()->set_value(10);
    EXPECT_DOUBLE_EQ(scroller->scrollY(), 10) << "the bar scrolls too";
}

TEST_F(ScrollTest, ContentTakesTheViewsWidthAndFixedBarsTakeTheirRoom)
{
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

TEST_F(ScrollTest, NothingOutsideTheViewIsHit)
{
    ScrollContainer* scroller = tallList(20, false);
    scroller->set_scrollY(100);
    stage->validateNow();
    // The first row now lies above the view, where the stage itself is.
    EXPECT_EQ(stage->input().targetAt(QPointF(60, 5)), stage);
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
    EXPECT_DOUBLE_EQ(bar->ratio(), 0.25);
    EXPECT_DOUBLE_EQ(bar->fillSkin()->width(), bar->width() * 0.25);
    bar->set_value(99);
    EXPECT_DOUBLE_EQ(bar->value(), 40) << "kept within the range";
    bar->set_value(0);
    stage->validateNow();
    EXPECT_FALSE(bar->fillSkin()->visible());

    auto* counted = place(new HProgressBar(0, 100, 200), 10, 60);
    EXPECT_DOUBLE_EQ(counted->value(), 100) << "raised to the minimum";
    counted->set_value(150);
    EXPECT_DOUBLE_EQ(counted->ratio(), 0.5) << "counted from the minimum";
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
        sheet.add(QStringLiteral("progress %1").arg(v), *bar);
    }
    sheet.save(QStringLiteral("ScrollContainer"));
}
