// Default styles of labels: text in the theme's colour; a larger bold heading, a
// smaller, quieter detail text, and a field's error sentence in white on the danger colour.
#include "kit/controls/Label.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {

void registerLabelStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<Label>(QString(), [&theme](Label& label) {
        label.set_textFormat(theme.textFormat());
        label.set_disabledTextFormat(theme.disabledTextFormat());
    });
    theme.setStyleFunction<Label>(Label::VARIANT_HEADING, [&theme](Label& label) {
        label.set_textFormat(theme.headingTextFormat());
        label.set_disabledTextFormat(TextFormat(theme.fontName(), theme.headingFontSize(), theme.disabledTextColor(), true));
    });
    theme.setStyleFunction<Label>(Label::VARIANT_DETAIL, [&theme](Label& label) {
        label.set_textFormat(theme.detailTextFormat());
        label.set_disabledTextFormat(TextFormat(theme.fontName(), theme.detailFontSize(), theme.disabledTextColor()));
    });
    theme.setStyleFunction<Label>(Label::VARIANT_ERROR_TIP, [&theme](Label& label) {
        label.set_textFormat(TextFormat(theme.fontName(), theme.detailFontSize(), theme.accentTextColor()));
        auto* skin = new RectangleSkin(FillStyle::SolidColor(theme.dangerColor()));
        skin->set_cornerRadius(theme.cornerRadius());
        label.set_backgroundSkin(skin);
        label.set_paddingTop(theme.smallPadding());
        label.set_paddingBottom(theme.smallPadding());
        label.set_paddingLeft(theme.mediumPadding());
        label.set_paddingRight(theme.mediumPadding());
    });
}

} // namespace kit
