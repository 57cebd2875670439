// The kit's default look: its values, its installation and the styles and skins it gives.
#include "../skins/StatefulControl.h"
#include "kit/core/Application.h"
#include "kit/core/ButtonState.h"
#include "kit/core/TextInputState.h"
#include "kit/core/ToggleButtonState.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kit;
using kit::test::rgbAt;
using kit::test::StatefulControl;

namespace {

// Each test gets a look that was installed just for it. The theme and the fallback theme are
// global settings, so a value left by an earlier test would otherwise decide the results here.
struct DefaultLook : ::testing::Test {
    // Runs as the initialiser of the theme member, before the test body. The fallback is cleared
    // first because install() keeps a look that is already there, and the test would then work on
    // an old object.
    static DefaultTheme& freshlyInstalled()
    {
        Theme::setTheme(nullptr);
        Theme::setFallbackTheme(nullptr);
        DefaultTheme::install();
        return DefaultTheme::installed();
    }
    ~DefaultLook() override { Theme::setFallbackTheme(nullptr); }
    // Refers to the look installed for this test. The tests that swap or clear the fallback theme
    // do not use it afterwards.
    DefaultTheme& theme = freshlyInstalled();
};

} // namespace

TEST_F(DefaultLook, ValuesApplicationThemesRead)
{
    EXPECT_EQ(theme.fontName(), "Arial");
    EXPECT_EQ(theme.fontSize(), 14);
    EXPECT_EQ(theme.smallPadding(), 4);
    EXPECT_EQ(theme.mediumPadding(), 8);
    EXPECT_EQ(theme.largePadding(), 12);
    EXPECT_EQ(theme.xlargePadding(), 16);
    EXPECT_EQ(theme.cornerRadius(), 4);
    EXPECT_NE(theme.textColor(), theme.dangerTextColor());
    const TextFormat text = theme.textFormat();
    EXPECT_EQ(text.font, "Arial");
    EXPECT_EQ(text.size, 14);
    EXPECT_EQ(text.color, theme.textColor());
    EXPECT_EQ(theme.dangerTextFormat().color, theme.dangerTextColor());
}

TEST_F(DefaultLook, InstallsOnceAndIsFoundAgain)
{
    ClassVariantTheme* first = Theme::fallbackTheme();
    DefaultTheme::install();
    EXPECT_EQ(Theme::fallbackTheme(), first) << "a second install keeps the installed look";
    Theme::setFallbackTheme(std::make_shared<ClassVariantTheme>());
    // installed() hands out a DefaultTheme reference, which a plain ClassVariantTheme cannot
    // supply, so it throws.
    EXPECT_THROW(DefaultTheme::installed(), std::logic_error) << "another fallback theme has no palette";
}

TEST_F(DefaultLook, TheApplicationInstallsIt)
{
    // Removes the look the fixture installed. With it in place the check below would pass even if
    // Application did nothing.
    Theme::setFallbackTheme(nullptr);
    Application app;
    EXPECT_NE(dynamic_cast<DefaultTheme*>(Theme::fallbackTheme()), nullptr);
}

TEST_F(DefaultLook, StylesTheToolBarVariantOfLayoutGroups)
{
    LayoutGroup plain;
    plain.initializeNow();
    EXPECT_EQ(plain.backgroundSkin(), nullptr) << "a plain group draws nothing";
    EXPECT_EQ(plain.layout(), nullptr);

    LayoutGroup bar;
    bar.set_variant(LayoutGroup::VARIANT_TOOL_BAR);
    bar.initializeNow();
    ASSERT_NE(dynamic_cast<UnderlineSkin*>(bar.backgroundSkin()), nullptr);
    auto* row = dynamic_cast<HorizontalLayout*>(bar.layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->verticalAlign(), VerticalAlign::MIDDLE);
    EXPECT_EQ(row->paddingLeft(), theme.mediumPadding());

    LayoutGroup own;
    auto column = std::make_shared<VerticalLayout>();
    // The layout is set before the group initialises, so the tool bar style meets a choice already
    // made and has to leave it alone.
    own.set_layout(column);
    own.set_variant(LayoutGroup::VARIANT_TOOL_BAR);
    own.initializeNow();
    EXPECT_EQ(own.layout(), column.get()) << "a layout set by code wins over the look";
}

TEST_F(DefaultLook, StyleFunctionsCanBeCalledFirstByAnotherTheme)
{
    // An application theme starts from the default style, then changes what it names.
    const StyleFunction base = theme.getStyleFunction(LayoutGroup::STYLE_CONTEXT, LayoutGroup::VARIANT_TOOL_BAR);
    ASSERT_TRUE(base);
    LayoutGroup bar;
    // The group has no variant and is not initialised, so the skin found below can only come from
    // this direct call.
    base(bar);
    auto* skin = dynamic_cast<BaseSkin*>(bar.backgroundSkin());
    ASSERT_NE(skin, nullptr);
    // An application theme can change the skin it was given instead of building a new one.
    // BaseSkin is enough for that, whatever the concrete class.
    skin->set_fill(FillStyle::SolidColor(0xBAAECC));
    EXPECT_EQ(skin->fill(), FillStyle::SolidColor(0xBAAECC));
}

TEST_F(DefaultLook, ButtonSkinHasAFillPerState)
{
    StatefulControl button;
    button.setSize(80, 30);
    button.set_backgroundSkin(theme.buttonSkin());
    // Taken once, before the loop: the same skin object is expected to change its fill as the
    // control's state changes.
    DisplayObject& skin = *button.backgroundSkin();
    struct Case {
        QString state;
        quint32 expected;
    };
    const Case cases[] = {
        {ButtonState::UP, theme.controlColor()},
        {ButtonState::HOVER, theme.controlHoverColor()},
        {ButtonState::DOWN, theme.controlDownColor()},
        {ButtonState::DISABLED, theme.disabledFillColor()},
    };
    for (const Case& c : cases) {
        button.set_state(c.state);
        // (40, 15) is the centre of the 80 by 30 button, well inside the border and the rounded
        // corners, so it shows the fill alone.
        EXPECT_EQ(rgbAt(skin, 40, 15), c.expected) << c.state.toStdString();
    }
    // The control is still DISABLED from the last case, so the top edge has the disabled border
    // colour. Reordering the cases would break this line.
    EXPECT_EQ(rgbAt(skin, 40, 0), theme.disabledBorderColor());
}

TEST_F(DefaultLook, InputAndToggleSkinsShowFocusErrorAndSelection)
{
    StatefulControl input;
    input.setSize(100, 30);
    input.set_backgroundSkin(theme.inputSkin());
    input.set_state(TextInputState::FOCUSED);
    // (50, 0) is the middle of the top edge: focus and error show in the border, while the toggle
    // below is read at its centre for the fill.
    EXPECT_EQ(rgbAt(*input.backgroundSkin(), 50, 0), theme.accentColor());
    input.set_state(TextInputState::ERROR);
    EXPECT_EQ(rgbAt(*input.backgroundSkin(), 50, 0), theme.dangerColor());

    StatefulControl toggle;
    toggle.setSize(100, 30);
    toggle.set_backgroundSkin(theme.toggleButtonSkin());
    // The selected flag and the state name are changed together so that they agree, whichever of
    // them the skin reads.
    toggle.set_selected(true);
    toggle.set_state(ToggleButtonState::UP_SELECTED);
    EXPECT_EQ(rgbAt(*toggle.backgroundSkin(), 50, 15), theme.selectionColor());
    toggle.set_selected(false);
    toggle.set_state(ToggleButtonState::UP);
    EXPECT_EQ(rgbAt(*toggle.backgroundSkin(), 50, 15), theme.controlColor());
}
