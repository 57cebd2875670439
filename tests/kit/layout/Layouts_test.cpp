// Horizontal, vertical and anchor layouts run directly on items: placement, sizes and
// what they measure.
#include "Box.h"
#include "kit/display/Shape.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kit;
using kit::test::Box;

namespace {

// Runs the layouts without window, stage or group. The fixture owns the boxes, and all() hands
// their plain pointers to a layout in the order of creation, which is the order of placement.
// Clearing boxes leaves earlier pointers dangling, so looping tests fetch new ones.
struct Items : ::testing::Test {
    std::vector<std::unique_ptr<Box>> boxes;
    // The pointer stays valid when more boxes are added: the vector may move its unique_ptrs, but
    // the boxes themselves stay put on the heap.
    Box* box(double w, double h)
    {
        boxes.push_back(std::make_unique<Box>(w, h));
        return boxes.back().get();
    }
    std::vector<DisplayObject*> all() const
    {
        std::vector<DisplayObject*> items;
        for (const auto& b : boxes)
            items.push_back(b.get());
        return items;
    }
    // Builds the size a container imposes. A side left empty is one the layout has to measure from
    // its items; the tests pass {} to have both measured.
    static ILayout::Measurements fixed(std::optional<double> w, std::optional<double> h)
    {
        ILayout::Measurements m;
        m.width = w;
        m.height = h;
        return m;
    }
};

QRectF rectOf(const DisplayObject* o)
{
    return {o->x(), o->y(), o->width(), o->height()};
}

} // namespace

TEST_F(Items, HorizontalGapPaddingAndMeasuredSize)
{
    Box* a = box(10, 20);
    Box* b = box(20, 30);
    Box* c = box(30, 10);
    HorizontalLayout layout;
    layout.set_gap(5);
    layout.set_paddingTop(1);
    layout.set_paddingRight(2);
    layout.set_paddingBottom(3);
    layout.set_paddingLeft(4);
    // Each item starts where the last one ended plus the gap: 4, then 4 + 10 + 5 = 19, then 19 +
    // 20 + 5 = 44. The height is that of the tallest item, 30, with the paddings 1 and 3.
    const auto result = layout.layout(all(), {});
    EXPECT_EQ(rectOf(a), QRectF(4, 1, 10, 20));
    EXPECT_EQ(rectOf(b), QRectF(19, 1, 20, 30));
    EXPECT_EQ(rectOf(c), QRectF(44, 1, 30, 10));
    EXPECT_EQ(result.viewPortWidth, 4 + 10 + 5 + 20 + 5 + 30 + 2);
    EXPECT_EQ(result.viewPortHeight, 1 + 30 + 3);

    layout.setPadding(7);
    EXPECT_EQ(layout.paddingTop(), 7);
    EXPECT_EQ(layout.paddingRight(), 7);
    EXPECT_EQ(layout.paddingBottom(), 7);
    EXPECT_EQ(layout.paddingLeft(), 7);
}

TEST_F(Items, HorizontalAlignment)
{
    Box* a = box(10, 20);
    Box* b = box(30, 40);
    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
        QRectF expectedA;
        const char* why;
    };
    // Row of 100 by 60 with padding 5: content is 5 + 10 + 10 + 30 + 5 = 60 wide, inner height 50.
    const Case cases[] = {
        {HorizontalAlign::LEFT, VerticalAlign::TOP, {5, 5, 10, 20}, "start of both axes"},
        {HorizontalAlign::CENTER, VerticalAlign::MIDDLE, {5 + 40 / 2.0, 5 + 15, 10, 20}, "centred both ways"},
        {HorizontalAlign::RIGHT, VerticalAlign::BOTTOM, {45, 35, 10, 20}, "end of both axes"},
        {HorizontalAlign::JUSTIFY, VerticalAlign::JUSTIFY, {5, 5, 10, 50}, "stretched across, LEFT along"},
    };
    // The free room decides the start: 100 - 60 leaves 40 along the row, so centring adds 20 and
    // RIGHT adds 40 to the padding. Across, the inner 50 leaves 30 beside a height of 20, so
    // MIDDLE adds 15 and BOTTOM 30.
    for (const Case& c : cases) {
        HorizontalLayout layout;
        layout.setPadding(5);
        layout.set_gap(10);
        layout.set_horizontalAlign(c.h);
        layout.set_verticalAlign(c.v);
        layout.layout(all(), fixed(100, 60));
        EXPECT_EQ(rectOf(a), c.expectedA) << c.why;
        // Alignment moves the row as a whole: b follows a at its width plus the gap in each case.
        EXPECT_EQ(b->x(), a->x() + 10 + 10) << c.why;
    }
}

TEST_F(Items, PercentagesShareWhatFixedSiblingsLeave)
{
    // Percentages apply to what the fixed boxes leave. One fixed box of 50 leaves 200: two items
    // at 100 percent are scaled down to 100 each, while a single one at 50 percent takes 100 and
    // leaves the rest empty. Without fixed boxes, 25 percent of 250 is 62.5.
    struct Case {
        std::vector<std::optional<double>> percents; // none: a fixed box of 50
        std::vector<double> widths;
        const char* why;
    };
    // A row 250 wide with a gap of 0 and no padding; fixed boxes are 50 wide.
    const Case cases[] = {
        {{std::nullopt, 100.0, 100.0}, {50, 100, 100}, "two 100 % items split the rest equally"},
        {{25.0, 75.0}, {62.5, 187.5}, "shares of 100 %"},
        {{std::nullopt, 50.0}, {50, 100}, "under 100 % leaves room free"},
        {{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 100.0}, {50, 50, 50, 50, 50, 0},
         "nothing left: nothing to share"},
    };
    for (const Case& c : cases) {
        // New boxes for each case, so that no layout data or size carries over from the last one.
        boxes.clear();
        for (const auto& p : c.percents) {
            Box* b = box(50, 10);
            // A box without a percentage gets no layout data at all and so counts as fixed.
            if (p)
                b->set_layoutData(std::make_shared<HorizontalLayoutData>(*p));
        }
        HorizontalLayout layout;
        layout.layout(all(), fixed(250, 20));
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_DOUBLE_EQ(boxes[i]->width(), c.widths[i]) << c.why << " item " << i;
    }
}

TEST_F(Items, PercentItemsKeepTheirLimits)
{
    Box* a = box(10, 10);
    Box* b = box(10, 10);
    a->set_minWidth(150);
    a->set_layoutData(HorizontalLayoutData::fillHorizontal());
    b->set_layoutData(HorizontalLayoutData::fillHorizontal());
    HorizontalLayout layout;
    layout.set_gap(10);
    // After the gap, 200 are left, an even 100 each. a cannot go below 150, so b gets the
    // remaining 50 and starts at 150 + 10.
    layout.layout(all(), fixed(210, 10));
    EXPECT_EQ(a->width(), 150) << "held at its minimum";
    EXPECT_EQ(b->width(), 50) << "the other takes what is left";
    EXPECT_EQ(b->x(), 160);

    // Shares of 100 % still fill the row when one is held: 20 % of 200 is less than 60.
    a->set_minWidth(60);
    a->set_layoutData(std::make_shared<HorizontalLayoutData>(20));
    b->set_layoutData(std::make_shared<HorizontalLayoutData>(80));
    // 20 percent would be 40, so a is held at 60. The room left is 200 - 60 = 140, and b takes all
    // of it rather than its plain share of 160.
    layout.layout(all(), fixed(210, 10));
    EXPECT_EQ(a->width(), 60);
    EXPECT_EQ(b->width(), 140) << "the 80 % item takes the rest, not 80 % of it";
}

TEST_F(Items, PercentAlongIsIgnoredWhileTheContainerMeasures)
{
    Box* a = box(40, 10);
    a->set_layoutData(HorizontalLayoutData::fillHorizontal());
    HorizontalLayout layout;
    // This pass must come first: it stretches the box to 200, and the measuring pass after it has
    // to tell that width from the box's own.
    layout.layout(all(), fixed(200, 10));
    EXPECT_EQ(a->width(), 200);
    const auto measured = layout.layout(all(), {});
    EXPECT_EQ(a->width(), 40) << "back to its own width: the layout gave the 200";
    EXPECT_EQ(measured.viewPortWidth, 40);
}

TEST_F(Items, PercentAcrossIsOfTheInnerSize)
{
    Box* a = box(10, 10);
    // The width percentage is left empty and only the height is given: half of 120 - 10 - 10.
    a->set_layoutData(std::make_shared<HorizontalLayoutData>(std::nullopt, 50.0));
    HorizontalLayout layout;
    layout.set_paddingTop(10);
    layout.set_paddingBottom(10);
    layout.layout(all(), fixed(100, 120));
    EXPECT_EQ(a->height(), 50);
}

TEST_F(Items, PercentAcrossWhileTheContainerMeasures)
{
    // Percent items may be squeezed to their minimum, so a fixed item sizes the container.
    Box* fixedBox = box(50, 10);
    Box* wide = box(120, 10);
    // In a column the first argument is the share of the width, across the layout's direction.
    // While the container measures, this item's own 120 is left out of account, and it is then
    // fitted to the 50 that the fixed box sets.
    wide->set_layoutData(std::make_shared<VerticalLayoutData>(100));
    VerticalLayout layout;
    EXPECT_EQ(layout.layout(all(), {}).viewPortWidth, 50);
    EXPECT_EQ(wide->width(), 50);

    // With only percentages, and no minimum among them, their own sizes count.
    fixedBox->set_includeInLayout(false);
    Box* tip = box(100, 10);
    tip->set_layoutData(std::make_shared<VerticalLayoutData>(90));
    // The fixed box is out, so the larger natural width, 120, becomes the container's. The 90
    // percent are taken of that: 108. The first pass had squeezed wide to 50, which must not count
    // as its natural width.
    EXPECT_EQ(layout.layout(all(), {}).viewPortWidth, 120) << "not a percentage of nothing";
    EXPECT_EQ(wide->width(), 120);
    EXPECT_EQ(tip->width(), 108);
}

TEST_F(Items, LeftOutAndPlainItems)
{
    Box* a = box(10, 10);
    Box* hidden = box(500, 500);
    hidden->set_includeInLayout(false);
    hidden->setPosition(-3, -3);
    Box* c = box(10, 10);
    // Owned here and not in boxes, as the fixture holds only Box objects; it is appended by hand
    // and so comes last in the row.
    auto shape = std::make_unique<Shape>();
    shape->graphics().beginFill(0);
    shape->graphics().drawRect(0, 0, 25, 40);
    shape->graphics().endFill();
    std::vector<DisplayObject*> items = all();
    items.push_back(shape.get());

    HorizontalLayout layout;
    // The height is not given, so the stretch goes to the tallest item taking part, the shape at
    // 40. The box of 500 is left out and must not count here either.
    layout.set_verticalAlign(VerticalAlign::JUSTIFY);
    const auto result = layout.layout(items, {});
    EXPECT_EQ(hidden->x(), -3) << "left out: not moved";
    EXPECT_EQ(c->x(), 10) << "and takes no room";
    EXPECT_EQ(shape->x(), 20) << "a plain display object is placed by its drawn size";
    EXPECT_EQ(shape->height(), 40) << "but never resized";
    EXPECT_EQ(a->height(), 40) << "controls are stretched to the tallest item";
    // The two boxes and the drawn width of the shape: 10 + 10 + 25.
    EXPECT_EQ(result.viewPortWidth, 45);
}

TEST_F(Items, VerticalLayoutMirrorsTheHorizontalOne)
{
    Box* a = box(10, 20);
    Box* b = box(30, 10);
    Box* rest = box(5, 5);
    rest->set_layoutData(VerticalLayoutData::fillVertical());
    VerticalLayout layout;
    layout.set_gap(4);
    layout.setPadding(2);
    layout.set_horizontalAlign(HorizontalAlign::RIGHT);
    // Down the column: a at the padding of 2, b at 2 + 20 + 4 = 26, the last at 26 + 10 + 4 = 40.
    // What remains down to the lower padding is 58. RIGHT is measured from the inner edge at 48.
    layout.layout(all(), fixed(50, 100));
    EXPECT_EQ(rectOf(a), QRectF(50 - 2 - 10, 2, 10, 20));
    EXPECT_EQ(rectOf(b), QRectF(50 - 2 - 30, 26, 30, 10));
    EXPECT_EQ(rest->y(), 40);
    EXPECT_EQ(rest->height(), 100 - 2 - 40) << "takes what is left down the column";
}

TEST_F(Items, JustifiedWidthFollowsTheWidestItemBothWays)
{
    Box* wide = box(120, 10);
    Box* narrow = box(30, 10);
    VerticalLayout layout;
    layout.set_horizontalAlign(HorizontalAlign::JUSTIFY);
    EXPECT_EQ(layout.layout(all(), {}).viewPortWidth, 120);
    EXPECT_EQ(narrow->width(), 120);
    // The pass before has stretched narrow to 120. If that counted as its own width, the column
    // could grow but never shrink again.
    wide->setNatural(80, 10);
    EXPECT_EQ(layout.layout(all(), {}).viewPortWidth, 80) << "the stretched items do not keep it wide";
    EXPECT_EQ(narrow->width(), 80);
    // A width set by code is an explicit size, unlike one given by the layout, so 100 now beats
    // the other box's 80.
    narrow->set_width(100); // code's own width counts as the item's
    EXPECT_EQ(layout.layout(all(), {}).viewPortWidth, 100);
}

TEST_F(Items, SettingsAnnounceChanges)
{
    HorizontalLayout layout;
    int changes = 0;
    layout.addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    // The default gap is not 3, so this counts as a change, and the repeat does not. The alignment
    // gives the second; the padding is 0 from the start, so setting it to 0 adds none.
    layout.set_gap(3);
    layout.set_gap(3);
    layout.set_verticalAlign(VerticalAlign::MIDDLE);
    layout.setPadding(0);
    EXPECT_EQ(changes, 2) << "equal values change nothing";
}

TEST_F(Items, AnchorsPlaceAndStretch)
{
    // The data's arguments run top, right, bottom, left, horizontal centre, vertical centre, and
    // an empty one sets no anchor. Two opposite anchors stretch the box; a single one places it at
    // its own size.
    struct Case {
        std::shared_ptr<AnchorLayoutData> data;
        QRectF expected; // of a 20 by 10 box in 200 by 100
        const char* why;
    };
    // A distance from the right gives x = 200 - right - 20: 5 gives 175, 18 gives 162, and -10
    // gives 190, past the edge. Centring gives (200 - 20) / 2 = 90 plus the offset. A top of 1
    // with a bottom of 0 stretches the height to 99.
    const Case cases[] = {
        {AnchorLayoutData::fill(10), {10, 10, 180, 80}, "fill with padding"},
        {AnchorLayoutData::fill(), {0, 0, 200, 100}, "fill without padding"},
        {AnchorLayoutData::center(), {90, 45, 20, 10}, "centred"},
        {AnchorLayoutData::center(5, -5), {95, 40, 20, 10}, "centred with offsets"},
        {std::make_shared<AnchorLayoutData>(std::nullopt, -10, 30), {190, 60, 20, 10}, "negative right reaches out"},
        {std::make_shared<AnchorLayoutData>(1, 5, 0), {175, 1, 20, 99}, "top and bottom stretch, right places"},
        {std::make_shared<AnchorLayoutData>(std::nullopt, 0, 0, 0), {0, 90, 200, 10}, "a bar along the bottom"},
        {std::make_shared<AnchorLayoutData>(std::nullopt, 18, std::nullopt, std::nullopt, std::nullopt, 0.0),
         {162, 45, 20, 10}, "right edge and vertical centre"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        Box* b = box(20, 10);
        b->set_layoutData(c.data);
        AnchorLayout layout;
        layout.layout(all(), fixed(200, 100));
        EXPECT_EQ(rectOf(b), c.expected) << c.why;
    }
}

TEST_F(Items, AnchorLayoutMeasuresWhatItsItemsNeed)
{
    Box* stretched = box(40, 10);
    stretched->set_layoutData(std::make_shared<AnchorLayoutData>(5, 10, std::nullopt, 10));
    Box* centred = box(20, 30);
    centred->set_layoutData(AnchorLayoutData::center(0, 10));
    Box* loose = box(10, 10);
    loose->setPosition(70, 3);
    AnchorLayout layout;
    // Each item states the room it needs and the largest wins on each axis. The stretched one
    // needs 10 + 40 + 10 = 60 across, the loose one 70 + 10 = 80. An offset from the centre counts
    // twice, as the container must grow on both sides: 30 + 2 * 10 = 50.
    const auto result = layout.layout(all(), {});
    EXPECT_EQ(result.viewPortWidth, 80) << "the unanchored box reaches 80";
    EXPECT_EQ(result.viewPortHeight, 50) << "30 high, centred 10 below the middle";
    // Placement follows measuring: the box is stretched within the 80 just found, less 10 on
    // either side.
    EXPECT_EQ(stretched->width(), 60) << "stretched to the measured width";
    EXPECT_EQ(rectOf(loose), QRectF(70, 3, 10, 10)) << "no data: it keeps its place";
}

TEST_F(Items, AnchorDataAnnouncesChanges)
{
    AnchorLayoutData data;
    int changes = 0;
    data.addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    data.set_right(5);
    data.set_right(5);
    // An anchor of 0 differs from no anchor, so this is a change although the number is zero; so
    // is going back to none in the next line. Only the repeated 5 is silent.
    data.set_verticalCenter(0);
    data.set_right(std::nullopt);
    EXPECT_EQ(changes, 3);
}
