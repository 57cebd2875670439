// Default styles of lists and their rows: a framed white list, a borderless variant, and
// item renderers that light up under the pointer and show the selection colour.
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
    });
    theme.setStyleFunction<ListView>(ListView::VARIANT_BORDERLESS, [](ListView& list) {
        list.set_backgroundSkin(nullptr);
        list.setPadding(0);
    });
    theme.setStyleFunction<LayoutGroupItemRenderer>(QString(), [&theme](LayoutGroupItemRenderer& renderer) {
        renderer.set_backgroundSkin(theme.itemSkin());
    });
}

} // namespace kit
