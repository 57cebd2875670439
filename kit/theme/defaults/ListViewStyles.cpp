// Default styles of lists and their rows: a framed white list, a borderless variant, and
// item renderers that light up under the pointer and show the selection colour.
#include "kit/lists/ItemRenderer.h"
#include "kit/lists/LayoutGroupItemRenderer.h"
#include "kit/lists/ListView.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {

void registerListViewStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<ListView>(QString(), [&theme](ListView& list) {
        list.set_backgroundSkin(theme.surfaceSkin());
        list.setPadding(theme.borderThickness());
        list.set_fixedScrollBars(true);
    });
    theme.setStyleFunction<ListView>(ListView::VARIANT_BORDERLESS, [](ListView& list) {
        list.set_backgroundSkin(nullptr);
        list.setPadding(0);
        list.set_fixedScrollBars(true);
    });
    theme.setStyleFunction<LayoutGroupItemRenderer>(QString(), [&theme](LayoutGroupItemRenderer& renderer) {
        renderer.set_backgroundSkin(theme.itemSkin());
    });
    theme.setStyleFunction<ItemRenderer>(QString(), [&theme](ItemRenderer& renderer) {
        renderer.set_backgroundSkin(theme.itemSkin());
        renderer.set_textFormat(theme.textFormat());
        renderer.set_disabledTextFormat(theme.disabledTextFormat());
        // A line of text and these paddings make the theme's item height.
        renderer.set_paddingTop(theme.mediumPadding());
        renderer.set_paddingBottom(theme.mediumPadding());
        renderer.set_paddingLeft(theme.largePadding());
        renderer.set_paddingRight(theme.largePadding());
    });
}

} // namespace kit
