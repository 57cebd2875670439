// Default styles of grids: a framed white grid under a header strip, the borderless
// variant, which draws nothing of its own and gives its scroll bar its own room, and the
// header cells: quieter bold text on the header colour, a divider below, sort arrows.
#include "kit/lists/GridView.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {
namespace {

void styleHeader(DefaultTheme& theme, SortOrderHeaderRenderer& header)
{
    header.set_backgroundSkin(theme.headerSkin());
    TextFormat format = theme.secondaryTextFormat();
    format.bold = true;
    header.set_textFormat(format);
    header.set_disabledTextFormat(theme.disabledTextFormat());
    header.set_paddingTop(theme.mediumPadding());
    header.set_paddingBottom(theme.mediumPadding());
    header.set_paddingLeft(theme.largePadding());
    header.set_paddingRight(theme.largePadding());
    header.set_gap(theme.smallPadding());
    header.set_horizontalAlign(HorizontalAlign::LEFT);
    // Arrows a theme gave before stay: they may have been made to measure.
    if (!header.sortAscendingIcon())
        header.set_sortAscendingIcon(theme.arrowSkin(TriangleSkin::PointPosition::TOP));
    if (!header.sortDescendingIcon())
        header.set_sortDescendingIcon(theme.arrowSkin(TriangleSkin::PointPosition::BOTTOM));
}

} // namespace

void registerGridViewStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<GridView>(QString(), [&theme](GridView& grid) {
        grid.set_backgroundSkin(theme.surfaceSkin());
        grid.setPadding(theme.borderThickness());
        grid.set_fixedScrollBars(true);
    });
    theme.setStyleFunction<GridView>(GridView::VARIANT_BORDERLESS, [](GridView& grid) {
        grid.set_backgroundSkin(nullptr);
        grid.setPadding(0);
        grid.set_fixedScrollBars(true);
    });
    const auto header = [&theme](SortOrderHeaderRenderer& cell) { styleHeader(theme, cell); };
    theme.setStyleFunction<SortOrderHeaderRenderer>(QString(), header);
    theme.setStyleFunction<SortOrderHeaderRenderer>(GridView::CHILD_VARIANT_HEADER_RENDERER, header);
}

} // namespace kit
