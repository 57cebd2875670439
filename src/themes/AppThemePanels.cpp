// Styles of grids, notification boxes and the popup window's parts.
#include "themes/AppTheme.h"
#include "themes/AppPalette.h"

#include "kit/layout/LayoutGroup.h"
#include "kit/lists/GridView.h"
#include "kit/lists/LayoutGroupItemRenderer.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/skins/TabSkin.h"

namespace tesmora {

using kit::FillStyle;
using kit::LineStyle;

void AppTheme::setGridViewBorderlessNativeStyle(kit::GridView& grid)
{
    grid.set_backgroundSkin(nullptr);
    // The kit's grid always places its rows as a vertical list, which is the layout this
    // look wants; it has no other layout to choose.
    grid.set_fixedScrollBars(true);
}

void AppTheme::setGridViewRowStyles(kit::LayoutGroupItemRenderer& renderer)
{
    applyDefaultStyle(renderer, kit::LayoutGroupItemRenderer::STYLE_CONTEXT, QString());
    // Only the selection colour changes; the row's other state looks stay the kit's.
    if (kit::BaseSkin* skin = defaultSkin(renderer, "grid row"))
        skin->set_selectedFill(FillStyle::SolidColor(AppPalette::GRID_ROW_SELECTED_FILL));
}

void AppTheme::setNotificationItemStyles(kit::LayoutGroup& group)
{
    auto* skin = new kit::RectangleSkin(FillStyle::SolidColor(AppPalette::NOTIFICATION_FILL),
                                        LineStyle::SolidColor(1, AppPalette::NOTIFICATION_BORDER));
    skin->set_cornerRadius(6);
    group.set_backgroundSkin(skin);
}

void AppTheme::setTitleWindowHeaderStyles(kit::LayoutGroup& header)
{
    auto* skin = new kit::TabSkin();
    skin->set_fill(FillStyle::SolidColor(AppPalette::TITLE_WINDOW_HEADER_FILL));
    skin->set_border(LineStyle::None());
    header.set_backgroundSkin(skin);
}

} // namespace tesmora
