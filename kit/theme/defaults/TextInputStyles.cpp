// Default styles of text fields: a white field with a mid-grey frame, 30 pixels high, an
// accent frame while focused and a red one in the error state; the search variant has
// round ends.
#include "kit/controls/TextArea.h"
#include "kit/controls/TextInput.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {
namespace {

template <typename Field>
void setFieldBasics(DefaultTheme& theme, Field& field)
{
    field.set_textFormat(theme.textFormat());
    field.set_disabledTextFormat(theme.disabledTextFormat());
    field.set_promptTextFormat(theme.secondaryTextFormat());
    field.set_paddingTop(theme.smallPadding());
    field.set_paddingBottom(theme.smallPadding());
    field.set_paddingLeft(theme.mediumPadding());
    field.set_paddingRight(theme.mediumPadding());
}

} // namespace

void registerTextInputStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<TextInput>(QString(), [&theme](TextInput& input) {
        setFieldBasics(theme, input);
        input.set_gap(theme.smallPadding());
        RectangleSkin* skin = theme.inputSkin();
        skin->set_minHeight(theme.controlHeight());
        input.set_backgroundSkin(skin);
    });
    theme.setStyleFunction<TextInput>(TextInput::VARIANT_SEARCH, [&theme](TextInput& input) {
        setFieldBasics(theme, input);
        input.set_gap(theme.smallPadding());
        input.set_paddingLeft(theme.largePadding());
        input.set_paddingRight(theme.largePadding());
        RectangleSkin* skin = theme.inputSkin();
        skin->set_minHeight(theme.controlHeight());
        skin->set_cornerRadius(theme.controlHeight() / 2);
        input.set_backgroundSkin(skin);
    });
    theme.setStyleFunction<TextArea>(QString(), [&theme](TextArea& area) {
        setFieldBasics(theme, area);
        area.set_paddingTop(theme.mediumPadding() - 2);
        area.set_paddingBottom(theme.mediumPadding() - 2);
        area.set_backgroundSkin(theme.inputSkin());
    });
}

} // namespace kit
