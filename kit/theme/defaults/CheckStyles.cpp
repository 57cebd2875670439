// Default styles of check boxes and radio buttons: an 18-pixel box (a circle for radios)
// before the text, framed in the accent colour with a tick (a dot) while selected.
#include "kit/controls/Check.h"
#include "kit/controls/Radio.h"
#include "kit/display/Shape.h"
#include "kit/skins/MultiSkin.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {
namespace {

// The dot follows this size, but the tick's points are written out for 18 pixels and must be
// redrawn if it changes.
constexpr double BOX = 18;

// The size is set explicitly because the box has no content to take one from.
RectangleSkin* box(DefaultTheme& theme, quint32 fill, quint32 border, double radius)
{
    auto* skin = new RectangleSkin(FillStyle::SolidColor(fill), LineStyle::SolidColor(theme.borderThickness(), border));
    skin->set_cornerRadius(radius);
    skin->setSize(BOX, BOX);
    return skin;
}

Shape* tick(quint32 colour)
{
    auto* shape = new Shape;
    shape->graphics().lineStyle(2, colour, 1.0, CapsStyle::ROUND, JointStyle::ROUND);
    shape->graphics().moveTo(4.5, 9.5);
    shape->graphics().lineTo(7.5, 12.5);
    shape->graphics().lineTo(13.5, 5.5);
    return shape;
}

// Centred at (9, 9) with radius 4.5, so it spans 4.5 to 13.5, half the width of the box.
Shape* dot(quint32 colour)
{
    auto* shape = new Shape;
    shape->graphics().beginFill(colour);
    shape->graphics().drawCircle(BOX / 2, BOX / 2, 4.5);
    shape->graphics().endFill();
    return shape;
}

// The box in its looks; mark draws what a selected box shows.
MultiSkin* toggleIcon(DefaultTheme& theme, double radius, Shape* (*mark)(quint32))
{
    auto* icon = new MultiSkin;
    icon->set_defaultView(box(theme, theme.surfaceColor(), theme.borderColor(), radius));
    RectangleSkin* hover = box(theme, theme.surfaceColor(), theme.accentColor(), radius);
    icon->setViewForState(ToggleButtonState::HOVER, hover);
    icon->setViewForState(ToggleButtonState::DOWN, box(theme, theme.controlDownColor(), theme.accentColor(), radius));
    RectangleSkin* selected = box(theme, theme.surfaceColor(), theme.accentColor(), radius);
    // The mark is a child of its box, which places its coordinates relative to the box's corner. A
    // display object has one parent, so mark is called again for the disabled box below.
    selected->addChild(mark(theme.accentColor()));
    icon->set_selectedView(selected);
    icon->set_disabledView(box(theme, theme.disabledFillColor(), theme.disabledBorderColor(), radius));
    RectangleSkin* disabledSelected = box(theme, theme.disabledFillColor(), theme.disabledBorderColor(), radius);
    disabledSelected->addChild(mark(theme.disabledTextColor()));
    // Has a view of its own so that a disabled box still shows whether it is selected, with the
    // mark in grey.
    icon->setViewForState(ToggleButtonState::DISABLED_SELECTED, disabledSelected);
    return icon;
}

void setToggleBasics(DefaultTheme& theme, ToggleButton& button)
{
    button.set_textFormat(theme.textFormat());
    button.set_disabledTextFormat(theme.disabledTextFormat());
    button.set_horizontalAlign(HorizontalAlign::LEFT);
    button.set_gap(theme.mediumPadding() - 2);
    button.set_paddingTop(2);
    button.set_paddingBottom(2);
}

} // namespace

void registerCheckStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<Check>(QString(), [&theme](Check& check) {
        setToggleBasics(theme, check);
        check.set_icon(toggleIcon(theme, 3, tick));
    });
    theme.setStyleFunction<Radio>(QString(), [&theme](Radio& radio) {
        setToggleBasics(theme, radio);
        // A radius of half the box, 9 of 18, turns the square into a circle.
        radio.set_icon(toggleIcon(theme, BOX / 2, dot));
    });
}

} // namespace kit
