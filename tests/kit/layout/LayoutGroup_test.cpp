// The layout group on a stage: measuring, sizing to the stage, and laying out again when
// children change.
#include "Box.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/controls/Label.h"
#include "kit/display/Shape.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/skins/RectangleSkin.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kit;
using kit::test::Box;

namespace {

// A hidden window with a stage of 400 by 300. The tests create groups and children with new and
// hand them to a parent by addChild; only a child taken out again with removeChild is deleted by
// the test.
struct GroupOnStage : ::testing::Test {
    static WindowAttributes hidden()
    {
        WindowAttributes a;
        a.hidden = true;
        a.width = 400;
        a.height = 300;
        return a;
    }
    std::unique_ptr<Window> window = std::make_unique<Window>(hidden());
    // Refers into the window, so it must stay declared after it: members are initialised in the
    // order of declaration.
    Stage& stage = *window->stage();

    static std::shared_ptr<VerticalLayout> column(double gap, double padding)
    {
        auto layout = std::make_shared<VerticalLayout>();
        layout->set_gap(gap);
        layout->setPadding(padding);
        return layout;
    }
};

} // namespace

TEST_F(GroupOnStage, MeasuresItsContent)
{
    auto* group = new LayoutGroup;
    group->set_layout(column(10, 5));
    group->addChild(new Box(50, 20));
    group->addChild(new Box(80, 30));
    stage.addChild(group);
    stage.validateNow();
    // Across, the widest child counts (80); along, the heights add up with one gap between them.
    // The second child starts below padding, first child and gap: 5 + 20 + 10 = 35.
    EXPECT_EQ(group->width(), 5 + 80 + 5);
    EXPECT_EQ(group->height(), 5 + 20 + 10 + 30 + 5);
    EXPECT_EQ(group->getChildAt(1)->y(), 35);
}

TEST_F(GroupOnStage, ExplicitSizeWinsAndLimitsHold)
{
    auto* group = new LayoutGroup;
    group->set_layout(column(0, 0));
    group->addChild(new Box(50, 20));
    // The box alone would measure 50 by 20. The explicit width replaces the 50, and the minimum
    // lifts the 20 to 60.
    group->set_width(200);
    group->set_minHeight(60);
    stage.addChild(group);
    stage.validateNow();
    EXPECT_EQ(group->width(), 200);
    EXPECT_EQ(group->height(), 60);
}

TEST_F(GroupOnStage, StageModeFillsTheStageAndFollowsIt)
{
    auto* group = new LayoutGroup;
    group->set_autoSizeMode(AutoSizeMode::STAGE);
    group->set_layout(std::make_shared<AnchorLayout>());
    auto* bar = new Box(10, 24);
    // The arguments run top, right, bottom, left. With no top anchor the bar keeps its own height
    // of 24 and stretches between left and right, so its y is 300 - 24 = 276, and 350 - 24 = 326
    // after the stage has grown.
    bar->set_layoutData(std::make_shared<AnchorLayoutData>(std::nullopt, 0, 0, 0));
    group->addChild(bar);
    stage.addChild(group);
    stage.validateNow();
    EXPECT_EQ(group->width(), 400);
    EXPECT_EQ(group->height(), 300);
    EXPECT_EQ(bar->y(), 276);
    stage.setStageSize(500, 350);
    stage.validateNow();
    EXPECT_EQ(group->width(), 500);
    EXPECT_EQ(bar->width(), 500);
    EXPECT_EQ(bar->y(), 326);
}

TEST_F(GroupOnStage, ChildChangesLayOutAgain)
{
    // Each step below changes one thing and validates again without touching the group's layout by
    // hand, so a missed notification shows as a stale position. The steps build on each other: a
    // stays 45 wide from the first change on.
    auto* group = new LayoutGroup;
    auto layout = std::make_shared<HorizontalLayout>();
    group->set_layout(layout);
    auto* a = new Box(30, 10);
    auto* b = new Box(20, 10);
    group->addChild(a);
    group->addChild(b);
    stage.addChild(group);
    stage.validateNow();
    // An assertion that ends the test, as the later positions mean nothing if the first pass is
    // wrong.
    ASSERT_EQ(b->x(), 30);

    a->setNatural(45, 10);
    stage.validateNow();
    EXPECT_EQ(b->x(), 45) << "a child's resize";
    EXPECT_EQ(group->width(), 65);

    // Taking a out of the layout frees its room: b moves to the start and the group shrinks to b's
    // width of 20.
    a->set_includeInLayout(false);
    stage.validateNow();
    EXPECT_EQ(b->x(), 0) << "includeInLayout";
    EXPECT_EQ(group->width(), 20);

    a->set_includeInLayout(true);
    group->set_width(100);
    // At 100 percent b takes what a leaves of the explicit width: 100 - 45 = 55.
    auto data = std::make_shared<HorizontalLayoutData>(100.0);
    b->set_layoutData(data);
    stage.validateNow();
    EXPECT_EQ(b->width(), 55) << "new layout data";
    // The data object stays the same and only its content changes, so the group has to hear of it
    // from the data. Without a percentage b returns to its natural 20.
    data->set_percentWidth(std::nullopt);
    stage.validateNow();
    EXPECT_EQ(b->width(), 20) << "a change inside the layout data";

    // The gap lies between two items: b starts at 45 + 5 = 50. Once a is removed, b is alone and
    // starts at 0 with no gap before it.
    layout->set_gap(5);
    stage.validateNow();
    EXPECT_EQ(b->x(), 50) << "a change of the layout's settings";

    group->removeChild(a);
    stage.validateNow();
    EXPECT_EQ(b->x(), 0) << "a removed child";
    // A removed child belongs to the caller again.
    delete a;
}

TEST_F(GroupOnStage, NestedGroupsGetTheirSizeFromTheParentLayout)
{
    auto* outer = new LayoutGroup;
    outer->set_layout(column(0, 0));
    outer->setSize(300, 200);
    auto* row = new LayoutGroup;
    // Takes the full width and height of the outer group, 300 by 200, so the row's size comes from
    // above and not from its own children.
    row->set_layoutData(std::make_shared<VerticalLayoutData>(100.0, 100.0));
    row->set_layout(std::make_shared<HorizontalLayout>());
    auto* spacer = new Box(0, 0);
    // The spacer has no width of its own and gets what the fixed item leaves: 300 - 40 = 260,
    // which is also where that item starts. At an outer width of 200 it is 160.
    spacer->set_layoutData(HorizontalLayoutData::fillHorizontal());
    auto* end = new Box(40, 10);
    row->addChild(spacer);
    row->addChild(end);
    outer->addChild(row);
    stage.addChild(outer);
    stage.validateNow();
    EXPECT_EQ(row->width(), 300);
    EXPECT_EQ(row->height(), 200);
    EXPECT_FALSE(row->isInvalid()) << "sized by its parent, laid out in the same pass";
    EXPECT_EQ(end->x(), 260) << "the spacer pushes the last item to the right edge";

    outer->set_width(200);
    stage.validateNow();
    EXPECT_EQ(end->x(), 160);
}

TEST_F(GroupOnStage, PlainDisplayObjectsArePlacedByTheirDrawnBounds)
{
    auto* group = new LayoutGroup;
    group->set_layout(column(4, 0));
    auto* shape = new Shape;
    // A Shape is no control and has no measured size, so the layout must go by the drawn
    // rectangle: 12 high plus the gap of 4 puts the box at 16.
    shape->graphics().beginFill(0x00FF00);
    shape->graphics().drawRect(0, 0, 30, 12);
    shape->graphics().endFill();
    group->addChild(shape);
    group->addChild(new Box(10, 10));
    stage.addChild(group);
    stage.validateNow();
    EXPECT_EQ(group->getChildAt(1)->y(), 16);
    EXPECT_EQ(group->width(), 30);
}

TEST_F(GroupOnStage, WithoutLayoutChildrenKeepTheirPlaces)
{
    auto* group = new LayoutGroup;
    auto* box = new Box(10, 10);
    // With no layout set, the group measures to the far edge of its child, 40 + 10 by 25 + 10, and
    // leaves the child where it was put.
    box->setPosition(40, 25);
    group->addChild(box);
    stage.addChild(group);
    stage.validateNow();
    EXPECT_EQ(box->x(), 40);
    EXPECT_EQ(group->width(), 50);
    EXPECT_EQ(group->height(), 35);
}

TEST_F(GroupOnStage, BackgroundSkinCoversTheGroupAndSetsItsLeastSize)
{
    auto* group = new LayoutGroup;
    auto* skin = new RectangleSkin(FillStyle::SolidColor(0xFFFFCC));
    // The size the skin has when the group receives it acts as the group's minimum; the box of 60
    // by 20 would ask for less.
    skin->setSize(120, 40);
    group->set_backgroundSkin(skin);
    group->set_layout(column(0, 0));
    group->addChild(new Box(60, 20));
    stage.addChild(group);
    stage.validateNow();
    EXPECT_EQ(group->width(), 120) << "at least the skin's own size";
    EXPECT_EQ(group->height(), 40);
    // Now the content is larger than the skin: 200 wide and 20 + 60 = 80 high.
    group->addChild(new Box(200, 60));
    stage.validateNow();
    EXPECT_EQ(group->width(), 200);
    EXPECT_EQ(skin->width(), 200) << "stretched with the group";
    EXPECT_EQ(skin->height(), 80);
}

TEST_F(GroupOnStage, LayoutIsAStyleThatCodeOverrides)
{
    // This group is never put on the stage, so it can live on the stack. The local pointer keeps
    // the layout alive for the comparison; after clearing, no layout is left.
    LayoutGroup group;
    auto mine = std::make_shared<HorizontalLayout>();
    group.set_layout(mine);
    EXPECT_EQ(group.layout(), mine.get());
    EXPECT_EQ(group.clearStyle_layout(), nullptr);
    EXPECT_EQ(group.styleContext(), "LayoutGroup");
}

TEST_F(GroupOnStage, ReplacingTheOnlyOwnedLayoutLaysOutWithTheNewOne)
{
    // The group held the only reference to its first layout: replacing it used to remove a
    // listener from the freed layout.
    auto* group = new LayoutGroup;
    group->set_layout(std::make_shared<AnchorLayout>());
    group->set_layout(std::make_shared<HorizontalLayout>());
    auto* a = new Box(30, 10);
    auto* b = new Box(20, 10);
    group->addChild(a);
    group->addChild(b);
    stage.addChild(group);
    stage.validateNow();
    EXPECT_EQ(b->x(), 30);
    // Covers the other way to drop a layout: cleared first, then set. The boxes, side by side
    // until now, must end up in a column, with the second below the first one's height of 10.
    group->clearStyle_layout();
    group->set_layout(std::make_shared<VerticalLayout>());
    stage.validateNow();
    EXPECT_EQ(b->y(), 10);
}

// A cell of a list: a row holding a column of a wrapped label. When the label gets another
// text, validating the outer group measures it anew at once: nothing waits for a later
// frame, when the outer group's size has already been read (a list measures its rows so).
TEST_F(GroupOnStage, ValidatingAGroupMeasuresAChildWhoseTextChanged)
{
    auto* cell = new LayoutGroup;
    auto row = std::make_shared<HorizontalLayout>();
    row->setPadding(10);
    cell->set_layout(row);
    cell->addChild(new Box(40, 40));
    auto* texts = new LayoutGroup;
    texts->set_layout(column(5, 0));
    // The texts share the row with the box: 200 less 20 of padding and 40 for the box leaves 140,
    // the width at which the label has to wrap.
    texts->set_layoutData(std::make_shared<HorizontalLayoutData>(100.0));
    auto* label = new Label(QStringLiteral("Short"));
    label->set_wordWrap(true);
    label->set_layoutData(std::make_shared<VerticalLayoutData>(100.0));
    texts->addChild(label);
    cell->addChild(texts);
    stage.addChild(cell);
    cell->set_width(200);
    stage.validateNow();
    // The box's 40 plus padding of 10 above and below.
    EXPECT_EQ(cell->height(), 60) << "the box is the tallest";

    label->set_text(QStringLiteral("A much longer title that wraps over several lines of this narrow cell, "
                                   "as the titles of box sets do"));
    // Validates the cell, not the stage: a change deep inside must have marked the groups above
    // it, or the cell would keep its old height of 60.
    cell->validateNow();
    EXPECT_GT(label->height(), 60);
    EXPECT_EQ(cell->height(), 10 + texts->height() + 10) << "measured with the new text in the same pass";
    EXPECT_GE(texts->height(), label->height());
}
