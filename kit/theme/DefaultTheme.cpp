/*
 * Builds the kit's default look and manages its place as the fallback theme. The constructor fills
 * the inherited style table, one family of controls at a time; install() puts such a theme in
 * place and installed() hands it back. The remaining methods turn the theme's colours, sizes and
 * font name into text formats and skins. Each skin method returns a newly allocated object, so a
 * caller can adjust its skin without changing another control's.
 */
#include "kit/theme/DefaultTheme.h"

#include "kit/core/ButtonState.h"
#include "kit/core/TextInputState.h"
#include "kit/core/ToggleButtonState.h"
#include "kit/theme/Theme.h"
#include "kit/theme/defaults/DefaultStyles.h"

#include <stdexcept>

namespace kit {

// The table is filled during construction, so the theme is complete before install() passes it on.
// Should two families register the same style context and variant, the later line here wins.
DefaultTheme::DefaultTheme()
{
    // Every family's default styles; a family adds its line to its own section.
    registerLayoutGroupStyles(*this);
    // -- controls --
    registerLabelStyles(*this);
    registerButtonStyles(*this);
    registerCheckStyles(*this);
    registerTextInputStyles(*this);
    registerFormItemStyles(*this);
    registerPanelStyles(*this);
    registerChooserStyles(*this);
    registerScrollBarStyles(*this);
    // -- collections --
    registerListViewStyles(*this);
    registerGridViewStyles(*this);
    registerTabBarStyles(*this);
}

void DefaultTheme::install()
{
    // A second call keeps the installed theme and whatever was registered on it since. A theme
    // derived from this class counts as installed too; a missing fallback or one of another kind
    // is replaced.
    if (dynamic_cast<DefaultTheme*>(Theme::fallbackTheme()))
        return;
    Theme::setFallbackTheme(std::make_shared<DefaultTheme>());
}

DefaultTheme& DefaultTheme::installed()
{
    // The cast gives null both for no fallback theme and for one of another class, so either case
    // throws. The returned reference is not an owner: it lasts only as long as the theme itself is
    // kept.
    auto* theme = dynamic_cast<DefaultTheme*>(Theme::fallbackTheme());
    if (!theme)
        throw std::logic_error("the fallback theme is not the kit's default look");
    return *theme;
}

TextFormat DefaultTheme::textFormat() const
{
    // Just font, size and colour are set here; the settings left out, such as bold and alignment,
    // fall back to TextFormat's own defaults.
    return TextFormat(fontName(), fontSize(), textColor());
}

TextFormat DefaultTheme::secondaryTextFormat() const
{
    return TextFormat(fontName(), fontSize(), secondaryTextColor());
}

TextFormat DefaultTheme::disabledTextFormat() const
{
    return TextFormat(fontName(), fontSize(), disabledTextColor());
}

TextFormat DefaultTheme::dangerTextFormat() const
{
    return TextFormat(fontName(), fontSize(), dangerTextColor());
}

TextFormat DefaultTheme::accentTextFormat() const
{
    return TextFormat(fontName(), fontSize(), accentTextColor());
}

TextFormat DefaultTheme::headingTextFormat() const
{
    // The last argument is bold, which makes this the one format here that differs from body text
    // in weight as well as size.
    return TextFormat(fontName(), headingFontSize(), textColor(), true);
}

TextFormat DefaultTheme::detailTextFormat() const
{
    return TextFormat(fontName(), detailFontSize(), secondaryTextColor());
}

RectangleSkin* DefaultTheme::buttonSkin() const
{
    auto* skin = new RectangleSkin(FillStyle::SolidColor(controlColor()),
                                   LineStyle::SolidColor(borderThickness(), borderColor()));
    skin->setFillForState(ButtonState::HOVER, FillStyle::SolidColor(controlHoverColor()));
    skin->setFillForState(ButtonState::DOWN, FillStyle::SolidColor(controlDownColor()));
    skin->setFillForState(ButtonState::DISABLED, FillStyle::SolidColor(disabledFillColor()));
    skin->setBorderForState(ButtonState::DISABLED, LineStyle::SolidColor(borderThickness(), disabledBorderColor()));
    // The disabled look is given twice, for the named DISABLED state and as the skin's general
    // disabled fill and border. Both use the same colours and must be changed together, or a
    // control would look different depending on which of the two applies.
    skin->set_disabledFill(FillStyle::SolidColor(disabledFillColor()));
    skin->set_disabledBorder(LineStyle::SolidColor(borderThickness(), disabledBorderColor()));
    skin->set_cornerRadius(cornerRadius());
    return skin;
}

RectangleSkin* DefaultTheme::primaryButtonSkin() const
{
    // No border is passed, unlike buttonSkin(), so the disabled look below needs a fill alone.
    auto* skin = new RectangleSkin(FillStyle::SolidColor(accentColor()));
    skin->setFillForState(ButtonState::HOVER, FillStyle::SolidColor(accentHoverColor()));
    skin->setFillForState(ButtonState::DOWN, FillStyle::SolidColor(accentDownColor()));
    skin->setFillForState(ButtonState::DISABLED, FillStyle::SolidColor(disabledFillColor()));
    skin->set_disabledFill(FillStyle::SolidColor(disabledFillColor()));
    skin->set_cornerRadius(cornerRadius());
    return skin;
}

RectangleSkin* DefaultTheme::toggleButtonSkin() const
{
    // Starts from the plain button, so the unselected states, the disabled look and the corner
    // radius come from there, and a change to buttonSkin() also reaches toggle buttons.
    RectangleSkin* skin = buttonSkin();
    const LineStyle accentLine = LineStyle::SolidColor(borderThickness(), accentColor());
    skin->set_selectedFill(FillStyle::SolidColor(selectionColor()));
    skin->set_selectedBorder(accentLine);
    // The hover and down shades of a selected button are fixed here, not derived from
    // selectionColor(); a change to that colour needs new values for these two as well.
    skin->setFillForState(ToggleButtonState::HOVER_SELECTED, FillStyle::SolidColor(0xCFE3FF));
    skin->setFillForState(ToggleButtonState::DOWN_SELECTED, FillStyle::SolidColor(0xBDD7FA));
    skin->setFillForState(ToggleButtonState::DISABLED_SELECTED, FillStyle::SolidColor(disabledFillColor()));
    skin->setBorderForState(ToggleButtonState::DISABLED_SELECTED,
                            LineStyle::SolidColor(borderThickness(), disabledBorderColor()));
    return skin;
}

RectangleSkin* DefaultTheme::inputSkin() const
{
    auto* skin = new RectangleSkin(FillStyle::SolidColor(surfaceColor()),
                                   LineStyle::SolidColor(borderThickness(), borderColor()));
    // Focus and error use a width of 2 whatever borderThickness() returns. Since both have the
    // same width, going from one to the other changes the line's colour but not its weight.
    skin->setBorderForState(TextInputState::FOCUSED, LineStyle::SolidColor(2, accentColor()));
    skin->setBorderForState(TextInputState::ERROR, LineStyle::SolidColor(2, dangerColor()));
    skin->setFillForState(TextInputState::DISABLED, FillStyle::SolidColor(disabledFillColor()));
    skin->setBorderForState(TextInputState::DISABLED, LineStyle::SolidColor(borderThickness(), disabledBorderColor()));
    skin->set_disabledFill(FillStyle::SolidColor(disabledFillColor()));
    skin->set_disabledBorder(LineStyle::SolidColor(borderThickness(), disabledBorderColor()));
    skin->set_cornerRadius(cornerRadius());
    return skin;
}

RectangleSkin* DefaultTheme::surfaceSkin() const
{
    auto* skin = new RectangleSkin(FillStyle::SolidColor(surfaceColor()),
                                   LineStyle::SolidColor(borderThickness(), dividerColor()));
    skin->set_cornerRadius(cornerRadius());
    return skin;
}

RectangleSkin* DefaultTheme::itemSkin() const
{
    auto* skin = new RectangleSkin(FillStyle::SolidColor(surfaceColor()));
    skin->setFillForState(ButtonState::HOVER, FillStyle::SolidColor(itemHoverColor()));
    // A pressed row borrows the hover colour of controls, so changing controlHoverColor() alters
    // rows as well as buttons.
    skin->setFillForState(ButtonState::DOWN, FillStyle::SolidColor(controlHoverColor()));
    skin->set_selectedFill(FillStyle::SolidColor(selectionColor()));
    return skin;
}

TabSkin* DefaultTheme::tabSkin() const
{
    auto* skin = new TabSkin(FillStyle::SolidColor(headerColor()),
                             LineStyle::SolidColor(borderThickness(), dividerColor()));
    skin->setFillForState(ToggleButtonState::HOVER, FillStyle::SolidColor(controlHoverColor()));
    skin->setFillForState(ToggleButtonState::DOWN, FillStyle::SolidColor(controlDownColor()));
    // The selected tab takes the same fill as surfaceSkin(), so it matches a surface shown next to
    // it, while the other tabs keep the header colour.
    skin->set_selectedFill(FillStyle::SolidColor(surfaceColor()));
    skin->set_selectedBorder(LineStyle::SolidColor(borderThickness(), borderColor()));
    skin->set_disabledFill(FillStyle::SolidColor(disabledFillColor()));
    skin->set_cornerRadius(cornerRadius());
    return skin;
}

UnderlineSkin* DefaultTheme::headerSkin() const
{
    // headerColor() is also the fill of an unselected tab, and dividerColor() its border, so
    // headers and tab bars change together.
    return new UnderlineSkin(FillStyle::SolidColor(headerColor()),
                             LineStyle::SolidColor(borderThickness(), dividerColor()));
}

TriangleSkin* DefaultTheme::arrowSkin(TriangleSkin::PointPosition pointing) const
{
    // The arrow uses the colours of textFormat() and disabledTextFormat(), so it matches a label
    // beside it in both conditions.
    auto* skin = new TriangleSkin(FillStyle::SolidColor(textColor()));
    skin->set_disabledFill(FillStyle::SolidColor(disabledTextColor()));
    skin->set_pointPosition(pointing);
    using Point = TriangleSkin::PointPosition;
    const bool upright = pointing == Point::TOP || pointing == Point::BOTTOM;
    // The triangle is 8 along its base and 5 from base to point. Pointing up or down gives 8 by 5;
    // pointing left or right swaps the two to 5 by 8, so the arrow keeps its proportions when
    // turned.
    skin->setSize(upright ? 8 : 5, upright ? 5 : 8);
    return skin;
}

} // namespace kit
