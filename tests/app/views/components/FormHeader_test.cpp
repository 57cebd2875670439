// The section title bar: the title shown at validation, its text format and bar.
#include "app/themes/StageFixture.h"

#include "kit/controls/Label.h"
#include "views/components/FormHeader.h"

using tesmora::FormHeader;

namespace {
// Places a FormHeader on a stage and checks its look, and that a changed title reaches the label
// at the next validation rather than when it is set.
struct FormHeaderTest : tesmora::test::StageFixture {};
} // namespace

TEST_F(FormHeaderTest, TitleShowsAtTheNextValidation)
{
    auto* header = new FormHeader(QStringLiteral("Condition"));
    header->set_width(400);
    place(header);
    EXPECT_EQ(header->lblTitle()->text(), "Condition");
    EXPECT_EQ(header->height(), 60);
    const kit::TextFormat& format = header->lblTitle()->textFormat();
    EXPECT_EQ(format.size, 15);
    EXPECT_EQ(format.color, 0x666666u);
    EXPECT_EQ(format.bold, true);
    EXPECT_TRUE(header->lblTitle()->wordWrap());
    // The bar is 60 high, so its rows run from 0 to 59 and this reads the last one, halfway along
    // the 400 pixel width.
    EXPECT_EQ(tesmora::test::rgbAt(*header, 200, 59), 0xCCCCCCu) << "the line along the bottom";

    header->set_title(QStringLiteral("Condition"));
    EXPECT_FALSE(header->isInvalid()) << "the same title validates nothing";
    header->set_title(QStringLiteral("End thoughts"));
    EXPECT_EQ(header->lblTitle()->text(), "Condition") << "not before the validation";
    header->validateNow();
    EXPECT_EQ(header->lblTitle()->text(), "End thoughts");
}
