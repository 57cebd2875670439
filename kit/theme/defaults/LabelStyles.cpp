// Default styles of labels: text in the theme's colour; a larger bold heading and a
// smaller, quieter detail text.
#include "kit/controls/Label.h"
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
}

} // namespace kit
