// Styles of text inputs, drop-downs and number fields.
#include "themes/AppTheme.h"
#include "themes/AppPalette.h"

#include "kit/controls/ComboBox.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/TextInput.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {

using kit::FillStyle;
using kit::LineStyle;
using kit::TextInputState;

namespace {

kit::RectangleSkin* inputSkin(double cornerRadius, std::vector<kit::GlowFilter> filters)
{
    auto* skin = new kit::RectangleSkin(FillStyle::SolidColor(AppPalette::INPUT_FILL),
                                        LineStyle::SolidColor(2, AppPalette::INPUT_BORDER));
    skin->set_cornerRadius(cornerRadius);
    skin->set_filters(std::move(filters));
    skin->set_height(30);
    return skin;
}

} // namespace

void AppTheme::setAppTextInputStyles(kit::TextInput& input)
{
    kit::RectangleSkin* normal = inputSkin(2, {});
    normal->set_disabledFill(FillStyle::SolidColor(AppPalette::INPUT_DISABLED_FILL));
    kit::GlowFilter focusGlow;
    focusGlow.color = AppPalette::INPUT_FOCUS_GLOW;
    kit::RectangleSkin* focused = inputSkin(2, {focusGlow});
    // The glow filter's defaults: red, so an input in error glows red.
    kit::RectangleSkin* error = inputSkin(4, {kit::GlowFilter{}});

    input.set_textFormat(kit::TextFormat(DEFAULT_FONT, 14, AppPalette::INPUT_TEXT));
    input.set_promptTextFormat(kit::TextFormat(DEFAULT_FONT, 14, AppPalette::INPUT_PROMPT_TEXT));
    input.set_paddingRight(6);
    input.set_paddingLeft(6);
    input.set_paddingBottom(6);
    input.set_paddingTop(6);
    input.set_backgroundSkin(normal);
    input.setSkinForState(TextInputState::FOCUSED, focused);
    input.setSkinForState(TextInputState::ERROR, error);
}

void AppTheme::setHeaderSearchInputStyles(kit::TextInput& input)
{
    applyDefaultStyle(input, kit::TextInput::STYLE_CONTEXT, kit::TextInput::VARIANT_SEARCH);
    auto* skin = new kit::RectangleSkin(FillStyle::SolidColor(AppPalette::HEADER_SEARCH_FILL),
                                        LineStyle::SolidColor(1, AppPalette::HEADER_SEARCH_BORDER));
    skin->set_cornerRadius(5);
    // Focus and error shown in the field's own colours, the frame as thin as at rest so
    // that the text does not move.
    skin->setBorderForState(TextInputState::FOCUSED, LineStyle::SolidColor(1, AppPalette::HEADER_SEARCH_FOCUS_BORDER));
    skin->setBorderForState(TextInputState::ERROR, LineStyle::SolidColor(1, AppPalette::HEADER_SEARCH_ERROR_BORDER));
    input.set_backgroundSkin(skin);
    kit::TextFormat format = input.textFormat();
    format.size = FONT_SIZE;
    input.set_textFormat(format);
    // The kit's prompt and disabled greys are hard to read on the purple.
    kit::TextFormat prompt = format;
    prompt.color = AppPalette::HEADER_SEARCH_PROMPT_TEXT;
    input.set_promptTextFormat(prompt);
    kit::TextFormat disabled = format;
    disabled.color = AppPalette::HEADER_SEARCH_DISABLED_TEXT;
    input.set_disabledTextFormat(disabled);
    input.set_height(26);
}

// The parts of combo boxes and steppers keep the kit's child looks; only the height is ours.
void AppTheme::setComboBoxDefaultStyles(kit::ComboBox& comboBox)
{
    comboBox.set_minHeight(30);
}

void AppTheme::setNumericStepperDefaultStyles(kit::NumericStepper& stepper)
{
    stepper.set_minHeight(28);
}

} // namespace tesmora
