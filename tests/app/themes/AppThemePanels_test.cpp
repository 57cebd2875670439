// Styles of grids, grid rows, notification boxes and the popup window's parts.
#include "ThemeFixture.h"
#include "ui/TitleWindow.h"

#include "kit/controls/Label.h"
#include "kit/core/ButtonState.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/lists/GridView.h"
#include "kit/lists/LayoutGroupItemRenderer.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/skins/TriangleSkin.h"
#include "kit/skins/TabSkin.h"

using namespace tesmora;
using kit::FillStyle;
using kit::LineStyle;
using tesmora::test::ThemeFixture;

namespace {

// Adds nothing to the fixture, only a suite name of its own. GoogleTest builds a new fixture
// object for each test, so no styled control carries over from one test to the next.
struct PanelStyles : ThemeFixture {};

} // namespace

TEST_F(PanelStyles, BorderlessGridDrawsNothingAndKeepsItsScrollBarApart)
{
    auto grid = styled<kit::GridView>(kit::GridView::VARIANT_BORDERLESS);
    EXPECT_EQ(grid->backgroundSkin(), nullptr);
    EXPECT_TRUE(grid->fixedScrollBars());

    // The counter-check: if no grid had a frame at all, the null skin above would prove nothing
    // about the variant.
    auto framed = styled<kit::GridView>();
    EXPECT_NE(framed->backgroundSkin(), nullptr) << "a grid without the variant keeps the kit's frame";
}

TEST_F(PanelStyles, GridHeaderCell)
{
    auto header = styled<kit::SortOrderHeaderRenderer>(kit::GridView::CHILD_VARIANT_HEADER_RENDERER);
    // The cast gives null both for a missing skin and for one of another class, so the ASSERT
    // below covers both and leaves the test before the pointer is used.
    auto* skin = dynamic_cast<kit::RectangleSkin*>(header->backgroundSkin());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->fill(), FillStyle::SolidColor(0xD3DBCD));
    EXPECT_EQ(skin->border(), LineStyle::SolidColor(1, 0xD9D9D9));
    EXPECT_EQ(header->textFormat(), kit::TextFormat(QStringLiteral("Arial"), 14, 0x895400));
    EXPECT_EQ(header->horizontalAlign(), kit::HorizontalAlign::LEFT);
    EXPECT_EQ(header->paddingLeft(), 10);
    EXPECT_EQ(header->gap(), 4);
    // Text and a layout pass come before the height is read, so that 36 is the height of a cell
    // with content. The theme sheet's grid picture counts on the same 36 pixels when it aims at
    // the third row.
    header->set_text(QStringLiteral("Title"));
    header->validateNow();
    EXPECT_EQ(header->height(), 36);

    struct Case {
        kit::DisplayObject* icon;
        kit::TriangleSkin::PointPosition pointing;
    };
    // Both pointers are kept for the end of the test, where they are compared with the arrows
    // after a second styling.
    kit::DisplayObject* ascending = header->sortAscendingIcon();
    kit::DisplayObject* descending = header->sortDescendingIcon();
    for (const Case& c : {Case{ascending, kit::TriangleSkin::PointPosition::TOP},
                          Case{descending, kit::TriangleSkin::PointPosition::BOTTOM}}) {
        auto* arrow = dynamic_cast<kit::TriangleSkin*>(c.icon);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->pointPosition(), c.pointing);
        EXPECT_EQ(arrow->fill(), FillStyle::SolidColor(0xB00043));
        EXPECT_EQ(arrow->disabledFill(), FillStyle::SolidColor(0xCCCCCC));
        EXPECT_EQ(arrow->width(), 8);
        EXPECT_EQ(arrow->height(), 6);
    }

    // Styles the cell a second time by hand. The checks compare addresses, not looks, so new
    // arrows with the same colours and size would fail too.
    header->applyStyles();
    EXPECT_EQ(header->sortAscendingIcon(), ascending) << "styled again, the cell keeps its arrows";
    EXPECT_EQ(header->sortDescendingIcon(), descending);
}

TEST_F(PanelStyles, GridRowChangesOnlyTheSelectionColour)
{
    auto row = styled<kit::LayoutGroupItemRenderer>(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    auto* skin = dynamic_cast<kit::RectangleSkin*>(row->backgroundSkin());
    ASSERT_NE(skin, nullptr) << "the default row skin stays";
    EXPECT_EQ(skin->selectedFill(), FillStyle::SolidColor(0xECECEC));

    // The reference comes from the kit's own defaults, and the unique_ptr deletes it. Comparing
    // with it instead of fixed colours lets the kit change its palette without breaking this test.
    std::unique_ptr<kit::RectangleSkin> kitRow(defaults().itemSkin());
    EXPECT_EQ(skin->fill(), kitRow->fill());
    EXPECT_EQ(skin->getFillForState(kit::ButtonState::HOVER), kitRow->getFillForState(kit::ButtonState::HOVER));

    auto plain = styled<kit::LayoutGroupItemRenderer>();
    auto* plainSkin = dynamic_cast<kit::RectangleSkin*>(plain->backgroundSkin());
    ASSERT_NE(plainSkin, nullptr);
    EXPECT_EQ(plainSkin->selectedFill(), kitRow->selectedFill())
        << "rows without the variant select in the kit's colour";

    // The checks above read properties; this one reads what is painted. In a row of 120 by 30 the
    // point (60, 15) is the middle, away from lines at the edges.
    row->set_selected(true);
    row->setSize(120, 30);
    row->validateNow();
    EXPECT_EQ(test::rgbAt(*row, 60, 15), 0xECECECu);
}

TEST_F(PanelStyles, NotificationBox)
{
    auto box = styled<kit::LayoutGroup>(AppTheme::THEME_NOTIFICATION_ROW);
    auto* skin = dynamic_cast<kit::RectangleSkin*>(box->backgroundSkin());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->fill(), FillStyle::SolidColor(0xFFFFCC));
    EXPECT_EQ(skin->border(), LineStyle::SolidColor(1, 0xBAAECC));
    EXPECT_EQ(skin->cornerRadius(), 6);
    EXPECT_EQ(box->layout(), nullptr) << "the box's layout is its owner's";
}

TEST_F(PanelStyles, TitleWindowHeader)
{
    auto header = styled<kit::LayoutGroup>(TitleWindow::CHILD_VARIANT_HEADER);
    auto* skin = dynamic_cast<kit::TabSkin*>(header->backgroundSkin());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->fill(), FillStyle::SolidColor(0xEAEAEA));
    EXPECT_TRUE(skin->border().isNone());
}

TEST_F(PanelStyles, AKitAlertsTitleIsAsLargeAsAWindowTitle)
{
    // The kit's alerts (the Discogs "Note!") appear among the application's titled windows.
    auto heading = styled<kit::Label>(kit::Label::VARIANT_HEADING);
    auto title = styled<kit::Label>(TitleWindow::CHILD_VARIANT_TITLE);
    EXPECT_EQ(heading->textFormat().resolvedSize(), title->textFormat().resolvedSize());
    // The first comparison would also pass if both sizes were wrong in the same way, so one of
    // them is tied to the theme's constant.
    EXPECT_EQ(heading->textFormat().resolvedSize(), AppTheme::FONT_SIZE);
    // The flag is optional: comparing with a filled optional fails for an unset weight as well as
    // for false.
    EXPECT_EQ(heading->textFormat().bold, std::optional(true));
    EXPECT_EQ(title->textFormat().bold, std::optional(true));
}
