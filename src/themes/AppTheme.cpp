/*
 * Builds the application's theme, makes it the kit's active theme, and holds the text and check
 * box styles along with helpers that style functions share. The constructor maps pairs of control
 * class and variant to static style functions, which the kit looks up when it styles a control. A
 * style that starts from the kit's look must run applyDefaultStyle first, then fetch what that
 * left on the control, through defaultSkin or a getter, and change it. The style functions keep no
 * state of their own, so what they do depends on the control and the kit's fallback theme.
 */
#include "themes/AppTheme.h"
#include "themes/AppPalette.h"

#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/FormItem.h"
#include "kit/controls/Label.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/TextInput.h"
#include "kit/controls/ToggleButton.h"
#include "kit/core/ToggleButtonState.h"
#include "kit/display/Shape.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/lists/GridView.h"
#include "kit/lists/LayoutGroupItemRenderer.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/navigation/TabBar.h"
#include "kit/skins/BaseSkin.h"
#include "kit/skins/MultiSkin.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "platform/Trace.h"

namespace tesmora {

void AppTheme::initializeTheme()
{
    // A second theme object would leave instance() and the kit's active theme to be kept in step,
    // so a repeated call stops here.
    if (_instance)
        return;
    // The styles build on the kit's default look; it is the fallback theme of every kit
    // application already, and installing it again changes nothing.
    kit::DefaultTheme::install();
    // make_shared needs the constructor to be public; the static pointer keeps the theme alive
    // until the program ends.
    _instance = std::make_shared<AppTheme>();
    kit::Theme::setTheme(_instance);
}

AppTheme::AppTheme()
{
    // The order is the registry's: one line per (class, variant).
    setStyleFunction<kit::Check>(QString(), &AppTheme::setCheckboxStyles);
    setStyleFunction<kit::FormItem>(QString(), &AppTheme::setFormItemStyles);
    // This is the kit's own variant name, so the style takes the place of the kit's for ordinary
    // tabs and has to ask for the kit's look itself.
    setStyleFunction<kit::ToggleButton>(kit::TabBar::CHILD_VARIANT_TAB, &AppTheme::setDefaultTabbarButtonStyles);
    setStyleFunction<kit::TextInput>(THEME_VARIANT_HEADER_SEARCH, &AppTheme::setHeaderSearchInputStyles);
    setStyleFunction<kit::Button>(THEME_VARIANT_DROPDOWN_BUTTON_SEARCH, &AppTheme::setHeaderSearchDropdownStyles);
    // The bar and its tabs are two separate registrations. The bar's style does not pass the root
    // variant on to its tabs, so they need it set where the bar is made.
    setStyleFunction<kit::TabBar>(THEME_VARIANT_ROOT_TABBAR, &AppTheme::setRootSectionTabbarStyles);
    setStyleFunction<kit::ToggleButton>(THEME_VARIANT_CHILD_VARIANT_TAB_ROOT,
                                        &AppTheme::setRootSectionTabbarButtonStyles);
    setStyleFunction<kit::Label>(QString(), &AppTheme::setDefaultLabelStyles);
    setStyleFunction<kit::Button>(THEME_BUTTON_LARGE_GREEN, &AppTheme::setLargeGreenButtonStyles);
    setStyleFunction<kit::Label>(THEME_VARIANT_TEXT_LINK, &AppTheme::setTextLinkyLabelStyles);
    setStyleFunction<kit::TextInput>(QString(), &AppTheme::setAppTextInputStyles);
    setStyleFunction<kit::ComboBox>(QString(), &AppTheme::setComboBoxDefaultStyles);
    setStyleFunction<kit::NumericStepper>(QString(), &AppTheme::setNumericStepperDefaultStyles);
    setStyleFunction<kit::GridView>(kit::GridView::VARIANT_BORDERLESS, &AppTheme::setGridViewBorderlessNativeStyle);
    setStyleFunction<kit::LayoutGroupItemRenderer>(THEME_VARIANT_GRIDVIEW_ROW, &AppTheme::setGridViewRowStyles);
    setStyleFunction<kit::SortOrderHeaderRenderer>(kit::GridView::CHILD_VARIANT_HEADER_RENDERER,
                                                   &AppTheme::setGridViewHeaderStyles);
    setStyleFunction<kit::LayoutGroup>(THEME_NOTIFICATION_ROW, &AppTheme::setNotificationItemStyles);
    setStyleFunction<kit::LayoutGroup>(TITLE_WINDOW_HEADER, &AppTheme::setTitleWindowHeaderStyles);
    setStyleFunction<kit::Label>(TITLE_WINDOW_TITLE, &AppTheme::setTitleWindowTitleStyles);
    setStyleFunction<kit::Button>(TITLE_WINDOW_CLOSE_BUTTON,
                                  &AppTheme::setTitleWindowCloseButtonStyles);
}

void AppTheme::setDefaultLabelStyles(kit::Label& label)
{
    label.set_textFormat(kit::TextFormat(DEFAULT_FONT, FONT_SIZE, AppPalette::LABEL_TEXT));
}

void AppTheme::setTextLinkyLabelStyles(kit::Label& label)
{
    // LINK_TEXT and LABEL_TEXT are both 0x000000, so the last flag, the underline, is all that
    // sets a link apart from a plain label.
    label.set_textFormat(kit::TextFormat(DEFAULT_FONT, FONT_SIZE, AppPalette::LINK_TEXT, false, false, true));
}

void AppTheme::setFormItemStyles(kit::FormItem& formItem)
{
    formItem.set_wordWrap(true);
    formItem.setPadding(2);
    formItem.set_textFormat(kit::TextFormat(DEFAULT_FONT, FONT_SIZE, AppPalette::FORM_ITEM_TEXT, true, false, false,
                                            {}, {}, kit::TextFormatAlign::RIGHT, 0, 20));
    // Drawn once per form item: styling again keeps the marker it has.
    if (!formItem.requiredSkin())
        formItem.set_requiredSkin(drawRequiredMarker(defaultTheme().dangerTextColor()));
}

// Returns a new shape that the caller must hand on. The three strokes cross at (8, 3.5): one runs
// upright from y 0.5 to 6.5, the other two slant between x 5 and x 11.
kit::Shape* AppTheme::drawRequiredMarker(quint32 colour)
{
    // A six-pointed asterisk. The invisible rectangle gives the marker its measured size
    // of 8 by 7, narrower than the strokes, which reach x 11.
    auto* marker = new kit::Shape;
    kit::Graphics& g = marker->graphics();
    g.lineStyle(1, colour);
    g.moveTo(8, 0.5);
    g.lineTo(8, 6.5);
    g.moveTo(5, 1.5);
    g.lineTo(11, 5.5);
    g.moveTo(5, 5.5);
    g.lineTo(11, 1.5);
    // Ends the stroke; otherwise the sizing rectangle below would get a visible outline in the
    // marker's colour.
    g.lineStyle();
    g.beginFill(AppPalette::SIZING_RECT, 0);
    g.drawRect(0, 0, 8, 7);
    g.endFill();
    return marker;
}

void AppTheme::setCheckboxStyles(kit::Check& check)
{
    // The kit's style has to run first: it supplies the icon that the rest of this function takes
    // apart.
    applyDefaultStyle(check, kit::Check::STYLE_CONTEXT, QString());
    check.set_textFormat(kit::TextFormat(DEFAULT_FONT, FONT_SIZE));

    auto* icon = dynamic_cast<kit::MultiSkin*>(check.icon());
    auto* selected = icon ? dynamic_cast<kit::ProgrammaticSkin*>(icon->selectedView()) : nullptr;
    // A missing icon, an icon of another type and an unsuitable selected view all end up here as
    // null. The text format is set by then, so only the drawn tick is lost.
    if (!selected) {
        platform::trace(QStringLiteral("AppTheme: the default check box has no box with a selected view; "
                                       "it keeps the default tick"));
        return;
    }
    // The 20 by 20 size goes with drawTick, which centres its mark on (10, 10); change the two
    // together.
    icon->set_minWidth(20);
    icon->set_minHeight(20);
    selected->set_minWidth(20);
    selected->set_minHeight(20);
    // The default mark goes; the selected box shows the drawn tick only.
    while (selected->numChildren() > 0)
        delete selected->removeChildAt(0);
    selected->addChild(drawTick(defaultTheme().textColor()));
    // A disabled selected box shows the same bold tick, greyed, rather than the kit's thin
    // mark beside the bold one of the enabled box.
    if (auto* disabledSelected = dynamic_cast<kit::ProgrammaticSkin*>(
            icon->getViewForState(kit::ToggleButtonState::DISABLED_SELECTED))) {
        disabledSelected->set_minWidth(20);
        disabledSelected->set_minHeight(20);
        // Removing index 0 moves the next child down, so the loop ends when the box is empty. The
        // removed child has no parent left to own it, hence the delete.
        while (disabledSelected->numChildren() > 0)
            delete disabledSelected->removeChildAt(0);
        disabledSelected->addChild(drawTick(defaultTheme().disabledTextColor()));
    }
}

// Before turning, the long bar covers x -1 to 2 and y -8 to 6, the short one x -5 to 0 and y 3 to
// 6, so they meet in a corner at the bottom. Turned and moved, the long bar's top right corner (2,
// -8) lands near (17.1, 5.8) and the short bar's lower left corner (-5, 6) near (2.2, 10.7), both
// inside the 20 by 20 box.
kit::Shape* AppTheme::drawTick(quint32 colour)
{
    // A long and a short bar about the origin; placed at the box's centre and turned by
    // 45 degrees they form the tick.
    auto* tick = new kit::Shape;
    kit::Graphics& g = tick->graphics();
    g.beginFill(colour);
    g.drawRect(-1, -8, 3, 14);
    g.endFill();
    g.beginFill(colour);
    g.drawRect(-5, 3, 5, 3);
    g.endFill();
    tick->setPosition(10, 10);
    tick->set_rotation(45);
    return tick;
}

// Asks the fallback theme directly, not the active one. A style can therefore request the kit's
// look under the very class and variant it is registered for without being called again itself.
void AppTheme::applyDefaultStyle(kit::Control& control, const QString& styleContext, const QString& variant)
{
    const kit::StyleFunction fn = kit::Theme::fallbackTheme()->getStyleFunction(styleContext, variant);
    if (!fn) {
        platform::trace(QStringLiteral("AppTheme: the default look has no style for %1 \"%2\"; "
                                       "only the application's settings apply")
                            .arg(styleContext, variant));
        return;
    }
    fn(control);
}

// Call it after applyDefaultStyle. The skin stays the control's background, so callers change it
// but must not delete it, and they must check for null. The look argument only names the control
// in the trace.
kit::BaseSkin* AppTheme::defaultSkin(kit::Control& control, const char* look)
{
    auto* skin = dynamic_cast<kit::BaseSkin*>(control.backgroundSkin());
    if (!skin)
        platform::trace(QStringLiteral("AppTheme: the default look gave the %1 no skin to change").arg(look));
    return skin;
}

const kit::DefaultTheme& AppTheme::defaultTheme()
{
    // Looked up on each call, so a fallback theme installed later is picked up.
    if (auto* installed = dynamic_cast<const kit::DefaultTheme*>(kit::Theme::fallbackTheme()))
        return *installed;
    // Another fallback theme has no values to read: take the kit's own, once traced.
    static const kit::DefaultTheme standIn;
    // A static's initialiser runs once, which limits the message to the first call that gets this
    // far.
    static const bool traced = [] {
        platform::trace(QStringLiteral("AppTheme: the fallback theme is not the kit's default look; "
                                       "its values are taken from a default look of our own"));
        return true;
    }();
    Q_UNUSED(traced);
    return standIn;
}

// Always holds a colour, the same blue as the text inputs' focus glow.
std::optional<quint32> AppTheme::focusRingColor() const
{
    return AppPalette::FOCUS_RING;
}

std::optional<quint32> AppTheme::currentRowColor() const
{
    return AppPalette::CURRENT_ROW;
}

} // namespace tesmora
