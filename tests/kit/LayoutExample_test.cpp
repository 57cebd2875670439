// A small window built only from layouts, skins and the default look: an anchored header,
// a column of skinned cards and a modal pop-up. Its screenshot is left in the artefacts.
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Shape.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/popups/PopUpManager.h"
#include "kit/testing/Screenshot.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kit;

namespace {

// A drawn stand-in for text: a rounded bar of the given width.
Shape* bar(double width, double height, quint32 colour)
{
    auto* shape = new Shape;
    shape->graphics().beginFill(colour);
    shape->graphics().drawRoundRect(0, 0, width, height, height);
    shape->graphics().endFill();
    return shape;
}

// An empty group that takes the width its siblings leave over in a horizontal layout, which pushes
// whatever is added after it to the far end.
LayoutGroup* spacer()
{
    auto* group = new LayoutGroup;
    group->set_layoutData(HorizontalLayoutData::fillHorizontal());
    return group;
}

struct LayoutExample : ::testing::Test {
    // Installs before returning the reference, so the theme is in place when the member
    // initialisers below ask it for colours.
    static DefaultTheme& installedTheme()
    {
        DefaultTheme::install();
        return DefaultTheme::installed();
    }
    // The fallback theme is shared beyond this fixture, so it is withdrawn for whatever runs next.
    // The destructor's body runs before the members are destroyed, so the window still exists at
    // this point.
    ~LayoutExample() override { Theme::setFallbackTheme(nullptr); }

    // Members are initialised in the order they are declared, and each of these needs the one
    // before it: the window's attributes read the theme's background colour, and the stage is
    // taken from the window. Moving a line would read a member that is not set yet.
    DefaultTheme& theme = installedTheme();
    std::unique_ptr<Window> window = std::make_unique<Window>([this] {
        WindowAttributes a;
        a.width = 480;
        a.height = 360;
        // The window is never put on the screen; validateNow brings the layout up to date and the
        // screenshot is made from the stage.
        a.hidden = true;
        a.background = theme.backgroundColor();
        return a;
    }());
    Stage& stage = *window->stage();

    LayoutGroup* header()
    {
        auto* group = new LayoutGroup;
        group->set_variant(LayoutGroup::VARIANT_TOOL_BAR);
        group->set_height(44);
        // The top and both sides are pinned at 0 and the bottom is left open, so the width follows
        // the window while the height stays at the 44 set above.
        group->set_layoutData(std::make_shared<AnchorLayoutData>(0, 0, std::nullopt, 0));
        auto* logo = new Shape;
        logo->graphics().beginFill(theme.accentColor());
        logo->graphics().drawCircle(12, 12, 12);
        logo->graphics().endFill();
        group->addChild(logo);
        group->addChild(bar(120, 12, theme.textColor()));
        group->addChild(spacer());
        group->addChild(bar(60, 24, theme.accentColor()));
        return group;
    }

    LayoutGroup* card(int index)
    {
        auto* card = new LayoutGroup;
        card->set_backgroundSkin(theme.surfaceSkin());
        auto layout = std::make_shared<HorizontalLayout>();
        layout->setPadding(theme.largePadding());
        layout->set_gap(theme.mediumPadding());
        layout->set_verticalAlign(VerticalAlign::MIDDLE);
        card->set_layout(layout);
        // This square decides the card's height: it is 28 high, while the two lines beside it come
        // to 10 + 6 + 8 = 24.
        card->addChild(bar(28, 28, index % 2 ? 0x8250DF : 0x1A7F37));
        auto* lines = new LayoutGroup;
        auto column = std::make_shared<VerticalLayout>();
        column->set_gap(6);
        lines->set_layout(column);
        // The first line grows from 140 to 200 over the four cards, so their natural widths differ
        // and the equal widths on the screen come from the list's JUSTIFY.
        lines->addChild(bar(140 + 20 * index, 10, theme.textColor()));
        lines->addChild(bar(90, 8, theme.secondaryTextColor()));
        card->addChild(lines);
        card->addChild(spacer());
        auto* arrow = theme.arrowSkin(TriangleSkin::PointPosition::RIGHT);
        // The arrow becomes child 3, after the square, the lines and the spacer; the test fetches
        // it by that index.
        card->addChild(arrow);
        return card;
    }

    LayoutGroup* popUp()
    {
        auto* box = new LayoutGroup;
        box->set_backgroundSkin(theme.surfaceSkin());
        box->setSize(260, 150);
        auto layout = std::make_shared<VerticalLayout>();
        layout->set_horizontalAlign(HorizontalAlign::JUSTIFY);
        box->set_layout(layout);
        auto* top = new LayoutGroup;
        top->set_backgroundSkin(new TabSkin(FillStyle::SolidColor(theme.headerColor())));
        top->set_height(36);
        auto topLayout = std::make_shared<HorizontalLayout>();
        topLayout->setPadding(theme.mediumPadding());
        topLayout->set_verticalAlign(VerticalAlign::MIDDLE);
        top->set_layout(topLayout);
        top->addChild(bar(100, 12, theme.textColor()));
        box->addChild(top);
        auto* body = new LayoutGroup;
        // The body takes the height that the 36 unit title leaves in the fixed box, which gives
        // the anchored button below a bottom edge to hold on to.
        body->set_layoutData(VerticalLayoutData::fillVertical());
        body->set_layout(std::make_shared<AnchorLayout>());
        auto* action = new LayoutGroup;
        action->set_backgroundSkin(theme.primaryButtonSkin());
        action->setSize(90, theme.controlHeight());
        // With no top anchor the button keeps its own size and sits 12 units from the bottom of
        // the body.
        action->set_layoutData(std::make_shared<AnchorLayoutData>(std::nullopt, 12, 12));
        body->addChild(action);
        box->addChild(body);
        return box;
    }
};

} // namespace

TEST_F(LayoutExample, AnchoredHeaderColumnOfCardsAndModalPopUp)
{
    auto* root = new LayoutGroup;
    // The root takes its size from the stage, 480 by 360, and the anchors of the header and the
    // list are measured against that.
    root->set_autoSizeMode(AutoSizeMode::STAGE);
    root->set_layout(std::make_shared<AnchorLayout>());
    LayoutGroup* top = header();
    root->addChild(top);
    auto* list = new LayoutGroup;
    auto column = std::make_shared<VerticalLayout>();
    column->set_gap(theme.mediumPadding());
    column->setPadding(theme.xlargePadding());
    column->set_horizontalAlign(HorizontalAlign::JUSTIFY);
    list->set_layout(column);
    // The 44 repeats the header's height, so the list begins where the header ends. The two are
    // not linked: a change to one needs the same change to the other.
    list->set_layoutData(std::make_shared<AnchorLayoutData>(44, 0, 0, 0));
    for (int i = 0; i < 4; ++i)
        list->addChild(card(i));
    root->addChild(list);
    stage.addChild(root);

    LayoutGroup* dialog = popUp();
    PopUpManager::addPopUp(dialog, root, true, true);
    // Runs the pending layout now; the positions and sizes below would otherwise be read before
    // they are worked out.
    stage.validateNow();

    EXPECT_EQ(top->width(), 480) << "the header spans the window";
    EXPECT_EQ(top->y(), 0);
    EXPECT_EQ(list->y(), 44);
    EXPECT_EQ(list->height(), 360 - 44);
    auto* first = list->getChildAt(0);
    EXPECT_EQ(first->width(), 480 - 32) << "cards stretched within the padding";
    // Padding of 12 above and below the 28 unit square makes 52, which the next check uses for the
    // second card: 16 of list padding, 52 for the first card and a gap of 8 give 76.
    EXPECT_EQ(first->height(), 12 + 28 + 12);
    EXPECT_EQ(list->getChildAt(1)->y(), 16 + 52 + 8);
    auto* arrow = static_cast<LayoutGroup*>(first)->getChildAt(3);
    // The first card is 480 - 32 = 448 wide, so the arrow must end at 436.
    EXPECT_EQ(arrow->x() + arrow->width(), first->width() - 12) << "the spacer pushes the arrow to the end";
    EXPECT_EQ(dialog->x(), (480 - 260) / 2);
    EXPECT_EQ(dialog->y(), (360 - 150) / 2);

    const QString path = kit::test::saveScreenshot(stage, "layout-example", testing_support::artefactDir());
    ASSERT_FALSE(path.isEmpty());
    // Reading the file back shows that a real image was written and that it has one pixel for each
    // stage unit.
    const QImage shot(path);
    EXPECT_EQ(shot.size(), QSize(480, 360));
    // Removal comes first and leaves the dialog with the test, which then deletes it.
    PopUpManager::removePopUp(dialog);
    delete dialog;
}
