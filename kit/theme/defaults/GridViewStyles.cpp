// Default styles of grids: a framed white grid under a header strip, and the borderless
// variant, which draws nothing of its own and gives its scroll bar its own room.
#include "kit/lists/GridView.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {

void registerGridViewStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<GridView>(QString(), [&theme](GridView& grid) {
        grid.set_backgroundSkin(theme.surfaceSkin());
        grid.setPadding(theme.borderThickness());
    });
    theme.setStyleFunction<GridView>(GridView::VARIANT_BORDERLESS, [](GridView& grid) {
        grid.set_backgroundSkin(nullptr);
        grid.setPadding(0);
        grid.set_fixedScrollBars(true);
    });
}

} // namespace kit
