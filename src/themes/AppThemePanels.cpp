// Styles of grids, notification boxes and the popup window's parts.
#include "themes/AppTheme.h"
#include "themes/AppPalette.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/display/Shape.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/lists/GridView.h"
#include "kit/lists/LayoutGroupItemRenderer.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/skins/TabSkin.h"
#include "kit/skins/TriangleSkin.h"

#include <numbers>

namespace tesmora {

using kit::ButtonState;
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

namespace {

kit::TriangleSkin* sortArrow(kit::TriangleSkin::PointPosition pointing)
{
    auto* arrow = new kit::TriangleSkin(FillStyle::SolidColor(AppPalette::GRID_SORT_ARROW));
    arrow->set_pointPosition(pointing);
    arrow->set_disabledFill(FillStyle::SolidColor(AppPalette::GRID_SORT_ARROW_DISABLED));
    arrow->setSize(8, 6);
    return arrow;
}

} // namespace

void AppTheme::setGridViewHeaderStyles(kit::SortOrderHeaderRenderer& header)
{
    header.set_backgroundSkin(new kit::RectangleSkin(FillStyle::SolidColor(AppPalette::GRID_HEADER_FILL),
                                                     LineStyle::SolidColor(1, AppPalette::GRID_HEADER_BORDER)));
    header.set_textFormat(kit::TextFormat(DEFAULT_FONT, FONT_SIZE, AppPalette::GRID_HEADER_TEXT));
    // Arrows the cell has already stay: styling again makes no new ones.
    if (!header.sortAscendingIcon())
        header.set_sortAscendingIcon(sortArrow(kit::TriangleSkin::PointPosition::TOP));
    if (!header.sortDescendingIcon())
        header.set_sortDescendingIcon(sortArrow(kit::TriangleSkin::PointPosition::BOTTOM));
    header.set_horizontalAlign(kit::HorizontalAlign::LEFT);
    header.set_paddingLeft(10);
    header.set_gap(4);
    header.set_minHeight(36);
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

void AppTheme::setTitleWindowTitleStyles(kit::Label& title)
{
    title.set_textFormat(kit::TextFormat(DEFAULT_FONT, FONT_SIZE, AppPalette::TITLE_WINDOW_TITLE_TEXT, true));
}

namespace {

// The close button's shading: light to dark along the angle (in degrees, 90 = top down).
FillStyle closeButtonShade(double degrees)
{
    return FillStyle::Gradient(kit::GradientType::Linear,
                               {AppPalette::CLOSE_BUTTON_GRADIENT_LIGHT, AppPalette::CLOSE_BUTTON_GRADIENT_DARK},
                               {0.5, 0.5}, {0, 255}, std::numbers::pi * degrees / 180);
}

} // namespace

void AppTheme::setTitleWindowCloseButtonStyles(kit::Button& button)
{
    // Nothing behind the cross while up or disabled; a frame and a shade under the
    // pointer, the shade turned over while pressed.
    auto* skin = new kit::RectangleSkin(FillStyle::None(), LineStyle::None());
    const LineStyle frame = LineStyle::SolidColor(1, AppPalette::CLOSE_BUTTON_BORDER);
    skin->setBorderForState(ButtonState::HOVER, frame);
    skin->setFillForState(ButtonState::HOVER, closeButtonShade(90));
    skin->setBorderForState(ButtonState::DOWN, frame);
    skin->setFillForState(ButtonState::DOWN, closeButtonShade(270));
    skin->set_cornerRadius(2);
    button.set_backgroundSkin(skin);

    button.set_icon(drawCloseCross());
    button.setPadding(3);
    button.set_horizontalAlign(kit::HorizontalAlign::CENTER);
    button.set_verticalAlign(kit::VerticalAlign::MIDDLE);
}

kit::Shape* AppTheme::drawCloseCross()
{
    // The invisible square gives the icon its 12 by 12 size; the strokes lie inside it.
    auto* cross = new kit::Shape;
    kit::Graphics& g = cross->graphics();
    g.beginFill(AppPalette::SIZING_RECT, 0);
    g.drawRect(0, 0, 12, 12);
    g.endFill();
    g.lineStyle(2, AppPalette::CLOSE_BUTTON_CROSS, 1, kit::CapsStyle::SQUARE);
    g.moveTo(2, 2);
    g.lineTo(10, 10);
    g.moveTo(2, 10);
    g.lineTo(10, 2);
    return cross;
}

} // namespace tesmora
