// Default styles of form items: the text in the secondary colour above its content, a
// small red asterisk after the text of required items.
#include "kit/controls/FormItem.h"
#include "kit/display/Shape.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {
namespace {

// A six-pointed asterisk, 7 by 7.
Shape* requiredMarker(quint32 colour)
{
    auto* shape = new Shape;
    Graphics& g = shape->graphics();
    g.lineStyle(1.5, colour, 1.0, CapsStyle::ROUND);
    g.moveTo(3.5, 0.5);
    g.lineTo(3.5, 6.5);
    g.moveTo(0.9, 2);
    g.lineTo(6.1, 5);
    g.moveTo(0.9, 5);
    g.lineTo(6.1, 2);
    return shape;
}

} // namespace

void registerFormItemStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<FormItem>(QString(), [&theme](FormItem& item) {
        item.set_textFormat(TextFormat(theme.fontName(), theme.fontSize(), theme.secondaryTextColor(), true));
        item.set_disabledTextFormat(TextFormat(theme.fontName(), theme.fontSize(), theme.disabledTextColor(), true));
        item.set_gap(theme.smallPadding());
        if (!item.requiredSkin())
            item.set_requiredSkin(requiredMarker(theme.dangerColor()));
    });
}

} // namespace kit
