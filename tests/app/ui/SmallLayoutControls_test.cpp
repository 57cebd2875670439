// Spacer and Line: sizes, colours and recolouring.
#include "ui/Line.h"
#include "ui/Spacer.h"

#include "UiTest.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/testing/Screenshot.h"

using tesmora::Line;
using tesmora::Spacer;

// Builds spacers and lines without a window or stage, validates them by hand and compares sizes
// and rendered colours. Spacers are checked alone and as the flexible part of a row; lines are
// checked for their defaults, their thickness and the moment a new colour takes effect. As no
// stage drives validation here, sizes and pixels are read after a validateNow call.
TEST(Spacer, SizeFromItsArguments)
{
    struct Case {
        Spacer* spacer;
        double width;
        double height;
    };
    Spacer plain;
    Spacer wide(40);
    Spacer box(12, 30);
    // An argument left out counts as 1, so Spacer(40) is 40 wide and 1 high.
    for (const Case& c : {Case{&plain, 1, 1}, Case{&wide, 40, 1}, Case{&box, 12, 30}}) {
        c.spacer->validateNow();
        EXPECT_EQ(c.spacer->width(), c.width);
        EXPECT_EQ(c.spacer->height(), c.height);
    }
}

TEST(Spacer, WithPercentWidthTakesWhatTheRowLeaves)
{
    kit::LayoutGroup row;
    row.set_layout(std::make_shared<kit::HorizontalLayout>());
    row.setSize(300, 20);
    auto* left = new Spacer(50, 20);
    auto* gap = new Spacer;
    // Only the middle spacer gets layout data, so the outer two keep their widths and it takes the
    // rest: 300 - 50 - 70 = 180. The right one then starts at 50 + 180 = 230.
    gap->set_layoutData(kit::HorizontalLayoutData::fillHorizontal());
    auto* right = new Spacer(70, 20);
    row.addChild(left);
    row.addChild(gap);
    row.addChild(right);
    row.validateNow();
    EXPECT_EQ(gap->width(), 300 - 50 - 70);
    EXPECT_EQ(right->x(), 230);
}

TEST(Line, ThicknessAndColour)
{
    struct Case {
        quint32 colour;
        int thickness;
        std::optional<quint32> given;
    };
    for (const Case& c : {Case{0xCCCCCC, 1, std::nullopt}, Case{0xE4E4E4, 2, 0xE4E4E4}}) {
        // Without a given colour the default constructor is used, so that row checks the defaults
        // 0xCCCCCC and 1.
        std::unique_ptr<Line> line = c.given ? std::make_unique<Line>(*c.given, c.thickness) : std::make_unique<Line>();
        line->set_width(100);
        line->validateNow();
        EXPECT_EQ(line->height(), c.thickness);
        EXPECT_EQ(line->lineColor(), c.colour);
        const QImage image = kit::test::renderToImage(*line);
        const QColor colour = QColor::fromRgb(c.colour);
        // Half a pixel above the bottom edge falls in the last row of the line, at 1.5 for
        // thickness 2, so a line drawn too thin fails.
        EXPECT_TRUE(ui_test::near(ui_test::colourAt(image, *line, 50, c.thickness - 0.5), colour, 2));
        EXPECT_TRUE(ui_test::near(ui_test::colourAt(image, *line, 99, 0), colour, 2))
            << "the rule spans the whole width";
    }
}

TEST(Line, RecoloursAtTheNextValidationOnlyWhenTheColourChanges)
{
    Line line(0xCCCCCC, 3);
    line.set_width(60);
    line.validateNow();
    line.set_lineColor(0xCCCCCC);
    // The validation above cleared the flag, so a set flag here would mean that an equal colour
    // was not ignored.
    EXPECT_FALSE(line.isInvalid(kit::InvalidationFlag::DATA));

    line.set_lineColor(0x3366CC);
    EXPECT_TRUE(line.isInvalid(kit::InvalidationFlag::DATA));
    line.validateNow();
    const QImage image = kit::test::renderToImage(line);
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(image, line, 30, 1), QColor(0x33, 0x66, 0xCC), 2));
}
