// Default styles of tab bars and tab navigators: tabs with rounded top corners in a row
// on a header strip, the selected tab white like the surface below it.
#include "kit/controls/ToggleButton.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/navigation/TabBar.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {

void registerTabBarStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<TabBar>(QString(), [&theme](TabBar& bar) {
        bar.set_backgroundSkin(theme.headerSkin());
        auto layout = std::make_shared<HorizontalLayout>();
        layout->set_gap(2);
        layout->set_paddingLeft(theme.mediumPadding());
        layout->set_paddingTop(theme.smallPadding());
        layout->set_verticalAlign(VerticalAlign::BOTTOM);
        bar.set_layout(layout);
    });
    theme.setStyleFunction<ToggleButton>(TabBar::CHILD_VARIANT_TAB, [&theme](ToggleButton& tab) {
        TabSkin* skin = theme.tabSkin();
        skin->set_minHeight(theme.controlHeight());
        tab.set_backgroundSkin(skin);
        tab.set_textFormat(theme.secondaryTextFormat());
        tab.set_selectedTextFormat(theme.textFormat());
        tab.set_disabledTextFormat(theme.disabledTextFormat());
        tab.set_paddingTop(theme.smallPadding());
        tab.set_paddingBottom(theme.smallPadding());
        tab.set_paddingLeft(theme.largePadding());
        tab.set_paddingRight(theme.largePadding());
    });
}

} // namespace kit
