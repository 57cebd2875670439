// Styles of push buttons, tab buttons and tab bars.
#include "themes/AppTheme.h"
#include "themes/AppPalette.h"

#include "kit/controls/Button.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/ToggleButton.h"
#include "kit/core/ToggleButtonState.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/navigation/TabBar.h"
#include "kit/skins/BaseSkin.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/theme/DefaultTheme.h"

namespace tesmora {

using kit::ButtonState;
using kit::FillStyle;
using kit::LineStyle;
using kit::ToggleButtonState;

namespace {

// Makes a new skin on each call, so a caller can alter one state's skin, as the pressed state does
// with its alpha, without touching the others.
kit::RectangleSkin* greenSkin(quint32 fill)
{
    auto* skin = new kit::RectangleSkin(FillStyle::SolidColor(fill));
    skin->set_cornerRadius(4);
    return skin;
}

} // namespace

// Sets the whole look itself and does not start from the kit's button style.
void AppTheme::setLargeGreenButtonStyles(kit::Button& button)
{
    // Three skins of their own: no skin object serves two states.
    button.set_backgroundSkin(greenSkin(AppPalette::GREEN_BUTTON_FILL));
    button.setSkinForState(ButtonState::HOVER, greenSkin(AppPalette::GREEN_BUTTON_HOVER_FILL));
    kit::RectangleSkin* down = greenSkin(AppPalette::GREEN_BUTTON_FILL);
    // The alpha belongs to this skin, not to the button, so the face fades while the text stays
    // solid.
    down->set_alpha(0.3);
    button.setSkinForState(ButtonState::DOWN, down);
    // Disabled, the button keeps its green face; only the text turns grey.
    button.set_textFormat(kit::TextFormat(DEFAULT_FONT, 16, AppPalette::GREEN_BUTTON_TEXT));
    // A state's format stands in for the whole normal one, so font and size are repeated here; a
    // different size would make the text jump when the button is disabled.
    button.setTextFormatForState(ButtonState::DISABLED,
                                 kit::TextFormat(DEFAULT_FONT, 16, AppPalette::GREEN_BUTTON_DISABLED_TEXT));
    button.set_paddingLeft(12);
    button.set_paddingRight(12);
    button.set_paddingTop(4);
    button.set_paddingBottom(4);
}

void AppTheme::setHeaderSearchDropdownStyles(kit::Button& button)
{
    // The kit's pop-up list button (arrow, paddings, state looks) in the header's colours.
    applyDefaultStyle(button, kit::Button::STYLE_CONTEXT, kit::PopUpListView::CHILD_VARIANT_BUTTON);
    // Starts from the format the kit's style just set, so its font and colour carry over and only
    // size and weight change.
    kit::TextFormat format = button.textFormat();
    format.size = 13;
    format.bold = true;
    button.set_textFormat(format);
    // Without a usable skin the colours are skipped, but the text formats and the height below
    // still apply.
    if (kit::BaseSkin* skin = defaultSkin(button, "search drop-down button")) {
        skin->set_fill(FillStyle::SolidColor(AppPalette::HEADER_DROPDOWN_FILL));
        skin->set_border(LineStyle::None());
        // Every state in the header's purple, none framed: no state falls back to the
        // kit's greys.
        skin->setFillForState(ButtonState::HOVER, FillStyle::SolidColor(AppPalette::HEADER_DROPDOWN_HOVER_FILL));
        skin->setFillForState(ButtonState::DOWN, FillStyle::SolidColor(AppPalette::HEADER_DROPDOWN_DOWN_FILL));
        skin->setFillForState(ButtonState::DISABLED, FillStyle::SolidColor(AppPalette::HEADER_DROPDOWN_FILL));
        skin->setBorderForState(ButtonState::DISABLED, std::nullopt);
        // The disabled look is set twice, by state name above and through the general disabled
        // setting here, so both give the same purple.
        skin->set_disabledFill(FillStyle::SolidColor(AppPalette::HEADER_DROPDOWN_FILL));
        skin->set_disabledBorder(std::nullopt);
    }
    // Copied after the size and weight were changed, so disabled text keeps 13 and bold and
    // differs in colour alone.
    kit::TextFormat disabled = format;
    disabled.color = AppPalette::HEADER_SEARCH_DISABLED_TEXT;
    button.set_disabledTextFormat(disabled);
    button.set_height(30);
}

void AppTheme::setDefaultTabbarButtonStyles(kit::ToggleButton& tab)
{
    applyDefaultStyle(tab, kit::ToggleButton::STYLE_CONTEXT, kit::TabBar::CHILD_VARIANT_TAB);
    // Read from the kit's theme so that the tabs follow its spacing, and set after the kit's style
    // so that its own paddings do not win.
    tab.set_paddingRight(defaultTheme().xlargePadding());
    tab.set_paddingLeft(defaultTheme().xlargePadding());
    kit::TextFormat format = tab.textFormat();
    format.size = 14;
    tab.set_textFormat(format);
    tab.set_height(28);
}

void AppTheme::setRootSectionTabbarButtonStyles(kit::ToggleButton& tab)
{
    // The kit's own tab look, not the ordinary tab style above.
    applyDefaultStyle(tab, kit::ToggleButton::STYLE_CONTEXT, kit::TabBar::CHILD_VARIANT_TAB);
    // Fetched once and used in two blocks; when it is null the tab still gets its text formats and
    // height.
    kit::BaseSkin* skin = defaultSkin(tab, "main section tab");
    if (skin) {
        skin->set_fill(FillStyle::SolidColor(AppPalette::ROOT_TAB_FILL));
        skin->set_border(LineStyle::SolidColor(1, AppPalette::ROOT_TAB_BORDER));
    }
    const kit::TextFormat text(DEFAULT_FONT, FONT_SIZE, AppPalette::ROOT_TAB_TEXT);
    tab.set_textFormat(text);
    // The kit's tab has texts of its own for the selected and disabled tab: ours instead.
    tab.set_selectedTextFormat(text);
    tab.set_disabledTextFormat(kit::TextFormat(DEFAULT_FONT, FONT_SIZE, AppPalette::ROOT_TAB_DISABLED_TEXT));
    if (skin) {
        skin->set_selectedFill(FillStyle::SolidColor(AppPalette::ROOT_TAB_SELECTED_FILL));
        skin->set_selectedBorder(LineStyle::SolidColor(1, AppPalette::ROOT_TAB_SELECTED_BORDER));
        // Pointer and disabled states in the tab's own greys, not the kit's blue-greys.
        const LineStyle border = LineStyle::SolidColor(1, AppPalette::ROOT_TAB_BORDER);
        // Unselected tabs lighten under the pointer (0xF1F1F1) and darken while pressed
        // (0xE3E3E3). The three selected states share one fill, so a selected tab does not react
        // to the pointer.
        const struct {
            const QString& state;
            quint32 fill;
        } states[] = {
            {ToggleButtonState::HOVER, AppPalette::ROOT_TAB_HOVER_FILL},
            {ToggleButtonState::DOWN, AppPalette::ROOT_TAB_DOWN_FILL},
            {ToggleButtonState::DISABLED, AppPalette::ROOT_TAB_FILL},
            {ToggleButtonState::HOVER_SELECTED, AppPalette::ROOT_TAB_SELECTED_FILL},
            {ToggleButtonState::DOWN_SELECTED, AppPalette::ROOT_TAB_SELECTED_FILL},
            {ToggleButtonState::DISABLED_SELECTED, AppPalette::ROOT_TAB_SELECTED_FILL},
        };
        for (const auto& s : states) {
            skin->setFillForState(s.state, FillStyle::SolidColor(s.fill));
            // Each state gets the same one-pixel border as the tab at rest, so the frame does not
            // change with the state.
            skin->setBorderForState(s.state, border);
        }
        skin->set_disabledFill(FillStyle::SolidColor(AppPalette::ROOT_TAB_FILL));
        skin->set_disabledBorder(border);
    }
    // Equal to the bar's height in setRootSectionTabbarStyles, so the tabs fill the bar; change
    // both together.
    tab.set_height(36);
}

void AppTheme::setRootSectionTabbarStyles(kit::TabBar& tabBar)
{
    // Each bar gets a layout of its own, so changing one bar's layout later leaves other bars
    // alone.
    auto layout = std::make_shared<kit::HorizontalLayout>();
    // With no padding at the left and top, the first tab starts right in the bar's corner.
    layout->set_paddingLeft(0);
    layout->set_paddingTop(0);
    tabBar.set_layout(layout);
    tabBar.set_height(36);
    tabBar.set_backgroundSkin(new kit::RectangleSkin(FillStyle::SolidColor(AppPalette::ROOT_TABBAR_FILL)));
}

} // namespace tesmora
