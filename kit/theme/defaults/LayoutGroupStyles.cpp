// Default styles of layout groups: a plain group draws nothing; the tool bar variant is
// a header strip holding a row of controls.
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {

void registerLayoutGroupStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<LayoutGroup>(LayoutGroup::VARIANT_TOOL_BAR, [&theme](LayoutGroup& group) {
        group.set_backgroundSkin(theme.headerSkin());
        auto layout = std::make_shared<HorizontalLayout>();
        layout->set_gap(theme.smallPadding());
        layout->set_paddingTop(theme.smallPadding());
        layout->set_paddingBottom(theme.smallPadding());
        layout->set_paddingLeft(theme.mediumPadding());
        layout->set_paddingRight(theme.mediumPadding());
        layout->set_verticalAlign(VerticalAlign::MIDDLE);
        group.set_layout(layout);
    });
}

} // namespace kit
