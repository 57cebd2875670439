// Default styles of panels and progress bars: a white framed surface with a soft shadow,
// a header strip and a footer row of buttons aligned right; a slim rounded progress bar.
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/controls/Callout.h"
#include "kit/controls/HProgressBar.h"
#include "kit/controls/Label.h"
#include "kit/controls/Panel.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {
namespace {

// Shared by the header and the footer, which differ only in alignment. Its side padding equals the
// panel's content padding, 12, so titles and buttons line up with the content. Each call makes a
// new layout, so no two groups share one.
std::shared_ptr<HorizontalLayout> row(DefaultTheme& theme, HorizontalAlign align)
{
    auto layout = std::make_shared<HorizontalLayout>();
    layout->set_gap(theme.mediumPadding());
    layout->set_paddingTop(theme.mediumPadding());
    layout->set_paddingBottom(theme.mediumPadding());
    layout->set_paddingLeft(theme.largePadding());
    layout->set_paddingRight(theme.largePadding());
    layout->set_horizontalAlign(align);
    layout->set_verticalAlign(VerticalAlign::MIDDLE);
    return layout;
}

// Also styles alerts, which are panels; the alert's style adds its own minimum width afterwards.
void stylePanel(DefaultTheme& theme, Panel& panel)
{
    panel.set_backgroundSkin(raisedSurfaceSkin(theme));
    auto layout = std::make_shared<VerticalLayout>();
    layout->set_gap(theme.mediumPadding());
    layout->set_paddingTop(theme.largePadding());
    layout->set_paddingBottom(theme.largePadding());
    layout->set_paddingLeft(theme.largePadding());
    layout->set_paddingRight(theme.largePadding());
    panel.set_layout(layout);
}

} // namespace

// Outside the unnamed namespace because the chooser lists use it too. surfaceSkin() makes a new
// skin on each call, so the filter added here leaves plain surfaces without a shadow.
RectangleSkin* raisedSurfaceSkin(DefaultTheme& theme)
{
    RectangleSkin* skin = theme.surfaceSkin();
    skin->set_filters({GlowFilter{0x000000, 0.16, 12, 12, 1.0, false}});
    return skin;
}

void registerPanelStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<Panel>(QString(), [&theme](Panel& panel) { stylePanel(theme, panel); });
    theme.setStyleFunction<Alert>(QString(), [&theme](Alert& alert) {
        stylePanel(theme, alert);
        alert.set_minWidth(280);
    });
    theme.setStyleFunction<Label>(Alert::CHILD_VARIANT_MESSAGE, [&theme](Label& label) {
        label.set_textFormat(theme.textFormat());
    });
    // Only one style function runs for a control, so this one has to fetch and run the plain
    // button style itself. It asks when the button is styled, not at registration, so the order in
    // which the families register doesn't matter.
    theme.setStyleFunction<Button>(Alert::CHILD_VARIANT_BUTTON, [&theme](Button& button) {
        if (StyleFunction fn = theme.getStyleFunction(Button::STYLE_CONTEXT, QString()))
            fn(button);
        // Comes after the plain style so that nothing in it can replace this width.
        button.set_minWidth(72);
    });
    theme.setStyleFunction<Callout>(QString(), [&theme](Callout& callout) {
        callout.set_backgroundSkin(raisedSurfaceSkin(theme));
        // Filled with the surface colour, like the callout's body, so that the two read as one
        // shape.
        auto* arrow = new TriangleSkin(FillStyle::SolidColor(theme.surfaceColor()),
                                       LineStyle::SolidColor(theme.borderThickness(), theme.dividerColor()));
        arrow->setSize(16, 8);
        callout.set_arrowSkin(arrow);
        callout.setPadding(theme.smallPadding());
    });

    theme.setStyleFunction<LayoutGroup>(Panel::CHILD_VARIANT_HEADER, [&theme](LayoutGroup& header) {
        // Rounded on top like the panel it heads; its frame's bottom line divides it off.
        auto* skin = new TabSkin(FillStyle::SolidColor(theme.headerColor()),
                                 LineStyle::SolidColor(theme.borderThickness(), theme.dividerColor()));
        skin->set_cornerRadius(theme.cornerRadius());
        header.set_backgroundSkin(skin);
        header.set_layout(row(theme, HorizontalAlign::LEFT));
    });
    // Sets no background, so the panel's own surface shows behind the buttons.
    theme.setStyleFunction<LayoutGroup>(Panel::CHILD_VARIANT_FOOTER, [&theme](LayoutGroup& footer) {
        footer.set_layout(row(theme, HorizontalAlign::RIGHT));
    });
    theme.setStyleFunction<HProgressBar>(QString(), [&theme](HProgressBar& bar) {
        auto* track = new RectangleSkin(FillStyle::SolidColor(theme.dividerColor()));
        // Half the 6-pixel height, which makes the ends of the track full half circles.
        track->set_cornerRadius(3);
        track->setSize(160, 6);
        bar.set_backgroundSkin(track);
        auto* fill = new RectangleSkin(FillStyle::SolidColor(theme.accentColor()));
        fill->set_disabledFill(FillStyle::SolidColor(theme.disabledTextColor()));
        fill->set_cornerRadius(3);
        // As wide as it is high, and twice the corner radius of 3: the narrowest size at which
        // both rounded ends fit, a plain circle. A longer fill keeps the same ends as the track.
        fill->setSize(6, 6);
        bar.set_fillSkin(fill);
    });
}

} // namespace kit
