// Default styles of push and toggle buttons: a light face with a mid-grey frame, 30
// pixels high; the primary variant on the accent colour, the danger variant in red.
#include "kit/controls/Button.h"
#include "kit/controls/ToggleButton.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {
namespace {

// Common to the button styles below. It runs first in each of them, so that a variant can replace
// single values afterwards, as the primary one does with its text format.
void setButtonBasics(DefaultTheme& theme, Button& button)
{
    button.set_textFormat(theme.textFormat());
    button.set_disabledTextFormat(theme.disabledTextFormat());
    button.set_paddingTop(theme.smallPadding());
    button.set_paddingBottom(theme.smallPadding());
    button.set_paddingLeft(theme.largePadding());
    button.set_paddingRight(theme.largePadding());
    button.set_gap(theme.smallPadding() + 2);
}

// Puts the minimum height on the skin, not on the button, and hands the same pointer back so that
// the call can be nested inside set_backgroundSkin.
template <typename Skin>
Skin* controlSized(DefaultTheme& theme, Skin* skin)
{
    skin->set_minHeight(theme.controlHeight());
    return skin;
}

// The theme has a single danger colour, so the darker reds for hover and down are fixed here and
// must be adjusted by hand if dangerColor() changes.
RectangleSkin* dangerSkin(DefaultTheme& theme)
{
    auto* skin = new RectangleSkin(FillStyle::SolidColor(theme.dangerColor()));
    skin->setFillForState(ButtonState::HOVER, FillStyle::SolidColor(0xB81E28));
    skin->setFillForState(ButtonState::DOWN, FillStyle::SolidColor(0xA11921));
    skin->set_disabledFill(FillStyle::SolidColor(theme.disabledFillColor()));
    skin->set_cornerRadius(theme.cornerRadius());
    return skin;
}

} // namespace

void registerButtonStyles(DefaultTheme& theme)
{
    // The function keeps a reference to the theme and runs whenever a button is styled, so the
    // theme must still exist then. Each run builds a new skin, so buttons don't share one.
    theme.setStyleFunction<Button>(QString(), [&theme](Button& button) {
        setButtonBasics(theme, button);
        button.set_backgroundSkin(controlSized(theme, theme.buttonSkin()));
    });
    theme.setStyleFunction<Button>(Button::VARIANT_PRIMARY, [&theme](Button& button) {
        setButtonBasics(theme, button);
        // Replaces only the enabled text format; the disabled one from setButtonBasics stays.
        button.set_textFormat(theme.accentTextFormat());
        button.set_backgroundSkin(controlSized(theme, theme.primaryButtonSkin()));
    });
    theme.setStyleFunction<Button>(Button::VARIANT_DANGER, [&theme](Button& button) {
        setButtonBasics(theme, button);
        button.set_textFormat(theme.accentTextFormat());
        button.set_backgroundSkin(controlSized(theme, dangerSkin(theme)));
    });
    theme.setStyleFunction<ToggleButton>(QString(), [&theme](ToggleButton& button) {
        setButtonBasics(theme, button);
        button.set_backgroundSkin(controlSized(theme, theme.toggleButtonSkin()));
    });
}

} // namespace kit
