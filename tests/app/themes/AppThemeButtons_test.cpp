// Styles of push buttons, tab buttons and tab bars.
#include "StageFixture.h"
#include "ui/TitleWindow.h"

#include "kit/controls/Button.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/ToggleButton.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/navigation/TabBar.h"
#include "kit/skins/TabSkin.h"
#include "kit/skins/TriangleSkin.h"
#include "kit/display/Shape.h"

using namespace tesmora;
using kit::ButtonState;
using kit::FillStyle;
using kit::LineStyle;
using kit::TextFormat;
using tesmora::test::StageFixture;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own while they use its
// stage and helpers.
struct ButtonStyles : StageFixture {};

// Gives null for a null skin and for a skin of another kind, so callers assert the result before
// they use it.
kit::RectangleSkin* rectangle(kit::DisplayObject* skin)
{
    return dynamic_cast<kit::RectangleSkin*>(skin);
}

// Makes a new collection on each call, so no two bars share their data.
std::shared_ptr<kit::ArrayCollection<QString>> sections()
{
    return std::make_shared<kit::ArrayCollection<QString>>(
        std::vector<QString>{QStringLiteral("Collection"), QStringLiteral("Discogs"), QStringLiteral("Wishlist")});
}

// A tab bar as the main listing builds it: the bar's variant and its tabs' variant.
kit::TabBar* rootSectionTabBar()
{
    auto* bar = new kit::TabBar;
    bar->set_variant(AppTheme::THEME_VARIANT_ROOT_TABBAR);
    // The recycler is set before the data, so it is in place when the sections arrive and tabs are
    // needed for them.
    bar->set_tabRecycler(kit::DisplayObjectRecycler::withFunction([] {
        auto* tab = new kit::ToggleButton;
        tab->set_variant(AppTheme::THEME_VARIANT_CHILD_VARIANT_TAB_ROOT);
        // The cast makes the lambda return the base pointer rather than a toggle button's.
        return static_cast<kit::DisplayObject*>(tab);
    }));
    bar->set_dataProvider(sections());
    return bar;
}

} // namespace

TEST_F(ButtonStyles, SearchDropdownButtonIsTheKitsPopUpListButtonInTheHeadersColours)
{
    auto* button = place(new kit::Button(QStringLiteral("In collection")));
    button->set_variant(AppTheme::THEME_VARIANT_DROPDOWN_BUTTON_SEARCH);
    stage->validateNow();
    // A second button in the kit's own style serves as the measure. Expected values are read from
    // it, so they follow the kit if its style changes, and only the application's own settings are
    // written out here.
    auto kitButton = styled<kit::Button>(kit::PopUpListView::CHILD_VARIANT_BUTTON);

    EXPECT_EQ(button->height(), 30);
    // Starts from the whole kit format and changes size and weight alone, so a font or colour that
    // differed from the kit's would fail too.
    TextFormat expected = kitButton->textFormat();
    expected.size = 13;
    expected.bold = true;
    EXPECT_EQ(button->textFormat(), expected);
    kit::RectangleSkin* skin = rectangle(button->backgroundSkin());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->fill(), FillStyle::SolidColor(0xBAAECC));
    EXPECT_TRUE(skin->border().isNone());

    // The pop-up list button's arrow at the far end and its sides; its pointer and disabled
    // states in the header's purple, never the kit's greys, and never framed.
    EXPECT_NE(dynamic_cast<kit::TriangleSkin*>(button->icon()), nullptr);
    EXPECT_EQ(button->iconPosition(), kitButton->iconPosition());
    EXPECT_EQ(button->paddingLeft(), kitButton->paddingLeft());
    EXPECT_EQ(button->paddingRight(), kitButton->paddingRight());
    EXPECT_EQ(skin->getFillForState(ButtonState::HOVER), FillStyle::SolidColor(0xAD9FC3));
    EXPECT_EQ(skin->getFillForState(ButtonState::DOWN), FillStyle::SolidColor(0x9D8BB9));
    EXPECT_EQ(skin->getFillForState(ButtonState::DISABLED), FillStyle::SolidColor(0xBAAECC));
    // An empty optional means the disabled state has no border of its own, which is different from
    // having one that draws nothing.
    EXPECT_FALSE(skin->getBorderForState(ButtonState::DISABLED).has_value());
    // The point lies 3 in from the left and halfway down the height of 30, clear of the arrow at
    // the far end.
    EXPECT_EQ(test::rgbAt(*button, 3, 15), 0xBAAECCu);
}

TEST_F(ButtonStyles, OrdinaryTabsOfATabBar)
{
    // No variant is set on this bar, so its tabs get the kit's child variant and with it the
    // ordinary look.
    auto* bar = new kit::TabBar;
    bar->set_dataProvider(sections());
    place(bar);
    auto* tab = dynamic_cast<kit::ToggleButton*>(bar->tabAt(1));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->variant(), kit::TabBar::CHILD_VARIANT_TAB);
    EXPECT_EQ(tab->paddingLeft(), defaults().xlargePadding());
    EXPECT_EQ(tab->paddingRight(), defaults().xlargePadding());
    EXPECT_EQ(tab->textFormat().size, 14);
    EXPECT_EQ(tab->height(), 28);
    // The rest is the kit's tab.
    EXPECT_NE(dynamic_cast<kit::TabSkin*>(tab->backgroundSkin()), nullptr);
    EXPECT_EQ(tab->textFormat().color, defaults().secondaryTextFormat().color);
}

TEST_F(ButtonStyles, MainSectionTabBarAndItsTabs)
{
    // The variants were set while the bar was built, before it reaches the stage, so the styles
    // read below are those of the main section.
    auto* bar = place(rootSectionTabBar());
    EXPECT_EQ(bar->height(), 36);
    auto* barSkin = rectangle(bar->backgroundSkin());
    ASSERT_NE(barSkin, nullptr);
    EXPECT_EQ(barSkin->fill(), FillStyle::SolidColor(0xEDEDF5));
    EXPECT_TRUE(barSkin->border().isNone());
    EXPECT_EQ(barSkin->cornerRadius(), 0);
    auto* layout = dynamic_cast<kit::HorizontalLayout*>(bar->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->paddingLeft(), 0);
    EXPECT_EQ(layout->paddingTop(), 0);
    // Compared with a newly made layout instead of a number, so the check holds for whatever gap
    // the kit uses.
    EXPECT_EQ(layout->gap(), kit::HorizontalLayout().gap()) << "the layout's other settings are the kit's defaults";

    ASSERT_EQ(bar->tabCount(), 3);
    auto* selected = dynamic_cast<kit::ToggleButton*>(bar->tabAt(0));
    auto* other = dynamic_cast<kit::ToggleButton*>(bar->tabAt(1));
    ASSERT_TRUE(selected && other);
    // Needed for the pixel checks at the end: the first tab must really be the selected one, or
    // the two colours would be expected the wrong way round.
    ASSERT_TRUE(selected->selected());
    // Both tabs must carry the same settings, selected or not. The skin holds the two looks
    // itself, and which of them is painted depends on the tab's state.
    for (kit::ToggleButton* tab : {selected, other}) {
        EXPECT_EQ(tab->height(), 36) << "not the ordinary tab's 28";
        EXPECT_NE(tab->paddingLeft(), defaults().xlargePadding()) << "nor its padded sides";
        EXPECT_EQ(tab->textFormat(), TextFormat(QStringLiteral("Arial"), 14, 0x996633));
        auto* skin = dynamic_cast<kit::TabSkin*>(tab->backgroundSkin());
        ASSERT_NE(skin, nullptr) << "the kit's tab skin, changed";
        EXPECT_EQ(skin->fill(), FillStyle::SolidColor(0xECECEC));
        EXPECT_EQ(skin->border(), LineStyle::SolidColor(1, 0xF5F5F5));
        EXPECT_EQ(skin->selectedFill(), FillStyle::SolidColor(0xF5F5F5));
        EXPECT_EQ(skin->selectedBorder(), LineStyle::SolidColor(1, 0xF5F5F5));
    }
    EXPECT_EQ(test::rgbAt(*selected, 3, 18), 0xF5F5F5u); // beside the text
    // Sampled at half the height of 36, the same point as on the selected tab, so the selection
    // alone accounts for the different colour.
    EXPECT_EQ(test::rgbAt(*other, 3, 18), 0xECECECu);
}

TEST_F(ButtonStyles, LargeGreenButtonSkinsPerState)
{
    auto* button = place(new kit::Button(QStringLiteral("Connect")));
    button->set_variant(AppTheme::THEME_BUTTON_LARGE_GREEN);
    stage->validateNow();

    struct Case {
        kit::DisplayObject* skin;
        quint32 fill;
        double alpha;
        const char* state;
    };
    // The down state has the same green as the up state and differs only in its alpha of 0.3, so
    // the fill alone could not tell them apart.
    const Case cases[] = {
        {button->backgroundSkin(), 0x158532, 1.0, "up"},
        {button->getSkinForState(ButtonState::HOVER), 0x12B33C, 1.0, "hover"},
        {button->getSkinForState(ButtonState::DOWN), 0x158532, 0.3, "down: the green at 30 percent"},
    };
    for (const Case& c : cases) {
        kit::RectangleSkin* skin = rectangle(c.skin);
        ASSERT_NE(skin, nullptr) << c.state;
        EXPECT_EQ(skin->fill(), FillStyle::SolidColor(c.fill)) << c.state;
        EXPECT_TRUE(skin->border().isNone()) << c.state;
        EXPECT_EQ(skin->cornerRadius(), 4) << c.state;
        EXPECT_DOUBLE_EQ(skin->alpha(), c.alpha) << c.state;
    }
    // With one skin for both states, the alpha of 0.3 meant for the pressed button would also fade
    // it at rest.
    EXPECT_NE(cases[0].skin, cases[2].skin) << "no skin serves two states";
    // With no skin set for this state, a disabled button falls back to its background skin and so
    // keeps the green.
    EXPECT_EQ(button->getSkinForState(ButtonState::DISABLED), nullptr);
    EXPECT_EQ(button->textFormat(), TextFormat(QStringLiteral("Arial"), 16, 0xFFFFFF));
    EXPECT_EQ(button->paddingLeft(), 12);
    EXPECT_EQ(button->paddingRight(), 12);
    EXPECT_EQ(button->paddingTop(), 4);
    EXPECT_EQ(button->paddingBottom(), 4);

    // The pointer walks the states; the shown skin follows.
    moveTo(centre(button));
    stage->validateNow();
    EXPECT_EQ(button->currentSkin(), cases[1].skin);
    press(centre(button));
    stage->validateNow();
    EXPECT_EQ(button->currentSkin(), cases[2].skin);
    // Lets go and moves away, so the button is not left pressed or under the pointer when the test
    // ends.
    release(centre(button));
    moveTo(nowhere());
}

TEST_F(ButtonStyles, DisabledLargeGreenButtonKeepsItsGreenWithGreyText)
{
    auto* button = place(new kit::Button(QStringLiteral("Connect")));
    button->set_variant(AppTheme::THEME_BUTTON_LARGE_GREEN);
    // Only the text has a disabled look, grey 0x666666 in place of white; font and size stay as
    // they were.
    button->set_enabled(false);
    stage->validateNow();
    EXPECT_EQ(button->currentSkin(), button->backgroundSkin());
    EXPECT_EQ(button->currentTextFormat(), TextFormat(QStringLiteral("Arial"), 16, 0x666666));
    EXPECT_EQ(test::rgbAt(*button, 3, button->height() / 2), 0x158532u) << "the face stays green";
}

TEST_F(ButtonStyles, CloseButtonIsAnUnframedCrossUntilThePointerComes)
{
    auto* button = place(new kit::Button());
    button->set_variant(TitleWindow::CHILD_VARIANT_CLOSE_BUTTON);
    stage->validateNow();
    // The size follows from the parts: 3 + 12 + 3 makes 18 each way, with no width or height set
    // here.
    EXPECT_EQ(button->width(), 18) << "a 12-pixel icon inside paddings of 3";
    EXPECT_EQ(button->height(), 18);
    auto* cross = dynamic_cast<kit::Shape*>(button->icon());
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->width(), 12);
    EXPECT_EQ(cross->height(), 12);
    EXPECT_EQ(button->horizontalAlign(), kit::HorizontalAlign::CENTER);
    EXPECT_EQ(button->verticalAlign(), kit::VerticalAlign::MIDDLE);

    kit::RectangleSkin* skin = rectangle(button->backgroundSkin());
    ASSERT_NE(skin, nullptr);
    // At rest the skin is there but draws neither fill nor border. The hover and down looks are
    // entries in this same skin, not skins of their own.
    EXPECT_TRUE(skin->fill().isNone());
    EXPECT_TRUE(skin->border().isNone());
    EXPECT_EQ(skin->cornerRadius(), 2);
    const LineStyle frame = LineStyle::SolidColor(1, 0x000000);
    EXPECT_EQ(skin->getBorderForState(ButtonState::HOVER), frame);
    EXPECT_EQ(skin->getBorderForState(ButtonState::DOWN), frame);
    const auto hover = skin->getFillForState(ButtonState::HOVER);
    const auto down = skin->getFillForState(ButtonState::DOWN);
    // Both fills are optional and are read through below, so a missing one has to stop the test
    // here.
    ASSERT_TRUE(hover && down);
    EXPECT_EQ(hover->kind(), FillStyle::Kind::Gradient);
    EXPECT_EQ(hover->colors(), (std::vector<quint32>{0xFFFFFF, 0xCCCCCC}));
    EXPECT_EQ(hover->alphas(), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(hover->ratios(), (std::vector<int>{0, 255}));
    // The down gradient is the hover one turned by half a circle, from a quarter turn to three
    // quarters, which moves the light end from top to bottom. The angles are floating-point
    // results, hence the small tolerance.
    EXPECT_NEAR(hover->radians(), M_PI / 2, 1e-9) << "light at the top";
    EXPECT_NEAR(down->radians(), 3 * M_PI / 2, 1e-9) << "light at the bottom";

    // Up: nothing but the cross; under the pointer: a frame.
    EXPECT_EQ(test::rgbAt(*button, 0, 9), 0xFF000000u);
    moveTo(centre(button));
    stage->validateNow();
    // The point is on the left edge at half of the height of 18. Unpainted it reads 0xFF000000 and
    // under the black frame 0x000000, so the two values differ only in their top byte and must not
    // be taken for the same black.
    EXPECT_EQ(test::rgbAt(*button, 0, 9), 0x000000u);
    moveTo(nowhere());
}
