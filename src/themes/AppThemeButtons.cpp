// Styles of push buttons, tab buttons and tab bars.
#include "themes/AppTheme.h"
#include "themes/AppPalette.h"

#include "kit/controls/Button.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {

using kit::ButtonState;
using kit::FillStyle;
using kit::LineStyle;

namespace {

kit::RectangleSkin* greenSkin(quint32 fill)
{
    auto* skin = new kit::RectangleSkin(FillStyle::SolidColor(fill));
    skin->set_cornerRadius(4);
    return skin;
}

} // namespace

void AppTheme::setLargeGreenButtonStyles(kit::Button& button)
{
    // Three skins of their own: no skin object serves two states.
    button.set_backgroundSkin(greenSkin(AppPalette::GREEN_BUTTON_FILL));
    button.setSkinForState(ButtonState::HOVER, greenSkin(AppPalette::GREEN_BUTTON_HOVER_FILL));
    kit::RectangleSkin* down = greenSkin(AppPalette::GREEN_BUTTON_FILL);
    down->set_alpha(0.3);
    button.setSkinForState(ButtonState::DOWN, down);
    // Disabled, the button keeps its green face; only the text turns grey.
    button.set_textFormat(kit::TextFormat(DEFAULT_FONT, 16, AppPalette::GREEN_BUTTON_TEXT));
    button.setTextFormatForState(ButtonState::DISABLED,
                                 kit::TextFormat(DEFAULT_FONT, 16, AppPalette::GREEN_BUTTON_DISABLED_TEXT));
    button.set_paddingLeft(12);
    button.set_paddingRight(12);
    button.set_paddingTop(4);
    button.set_paddingBottom(4);
}

} // namespace tesmora
