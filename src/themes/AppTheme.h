#pragma once

#include "kit/theme/ClassVariantTheme.h"

#include <QString>
#include <memory>

namespace kit {
class BaseSkin;
class Button;
class Check;
class ComboBox;
class Control;
class DefaultTheme;
class FormItem;
class GridView;
class Label;
class LayoutGroup;
class LayoutGroupItemRenderer;
class NumericStepper;
class Shape;
class SortOrderHeaderRenderer;
class TabBar;
class TextInput;
class ToggleButton;
} // namespace kit

namespace tesmora {

// The application's one theme: fonts, colours, skins, sizes and paddings of the window's
// controls. It styles a chosen set of control classes and variants; everything else keeps
// the kit's default look, and several of its styles start from that look and change parts
// of it. Views pick a look by setting a control's variant to one of the names below.
//
// Lookup (the kit's rule): a control of class C with variant V gets the first of this
// theme's (C, V), the default look's (C, V) when V is set, this theme's (C, none), the
// default look's (C, none). So an unknown variant gets this theme's plain style for the
// class, and a variant that only the kit knows keeps the kit's look.
//
// Main thread only.
class AppTheme : public kit::ClassVariantTheme {
public:
    inline static const QString DEFAULT_FONT = QStringLiteral("Arial");
    // The kit's device-font name for the system's fixed-width font; no style here uses it.
    inline static const QString FIXEDWIDTH_FONT = QStringLiteral("_typewriter");
    static constexpr int FONT_SIZE = 14;

    inline static const QString THEME_VARIANT_TEXT_LINK = QStringLiteral("kestrane-standard-text-link");
    inline static const QString THEME_VARIANT_GRIDVIEW_ROW = QStringLiteral("grid-view-row-styles");
    inline static const QString THEME_VARIANT_ROOT_TABBAR = QStringLiteral("root-section-tabbar-styles");
    inline static const QString THEME_VARIANT_CHILD_VARIANT_TAB_ROOT =
        QStringLiteral("root-section-tabbar-tab-styles");
    inline static const QString THEME_VARIANT_HEADER_SEARCH = QStringLiteral("header-search-input");
    inline static const QString THEME_VARIANT_DROPDOWN_BUTTON_SEARCH = QStringLiteral("header-search-dropdown");
    inline static const QString THEME_NOTIFICATION_ROW = QStringLiteral("notification-box-style");
    inline static const QString THEME_BUTTON_LARGE_GREEN = QStringLiteral("button-large-green-theme");
    // The parts of the titled popup window; TitleWindow gives them to its header, title and
    // close button under its own CHILD_VARIANT_ names. They live here so that the theme,
    // which the shared controls build on, names no control of theirs.
    inline static const QString TITLE_WINDOW_HEADER = QStringLiteral("titleWindow--header");
    inline static const QString TITLE_WINDOW_TITLE = QStringLiteral("titleWindow--title");
    inline static const QString TITLE_WINDOW_CLOSE_BUTTON = QStringLiteral("titleWindow--closeButton");

    // Installs the theme for the whole application, once; later calls change nothing.
    static void initializeTheme();
    // The installed theme; null until initializeTheme runs.
    static AppTheme* instance() { return _instance.get(); }

    // Registers every style function, in a fixed order.
    AppTheme();

    std::optional<quint32> focusRingColor() const override;
    std::optional<quint32> currentRowColor() const override;

private:
    // Runs the default look's style for (styleContext, variant) on control. A missing one
    // is traced and skipped: the application's own settings still follow.
    static void applyDefaultStyle(kit::Control& control, const QString& styleContext, const QString& variant);
    // The background skin the default look gave control, to be changed in place; null
    // (traced) when it gave none that has a fill and a border.
    static kit::BaseSkin* defaultSkin(kit::Control& control, const char* look);
    // The values of the kit's default look (textColor, xlargePadding...): the installed
    // fallback theme, or (traced) a default look of our own when another one is installed.
    static const kit::DefaultTheme& defaultTheme();

    // Drawn icons.
    static kit::Shape* drawTick(quint32 colour);
    static kit::Shape* drawCloseCross();
    static kit::Shape* drawRequiredMarker(quint32 colour);

    // Text (AppTheme.cpp)
    static void setCheckboxStyles(kit::Check& check);
    static void setFormItemStyles(kit::FormItem& formItem);
    static void setDefaultLabelStyles(kit::Label& label);
    static void setTextLinkyLabelStyles(kit::Label& label);

    // Buttons and tabs (AppThemeButtons.cpp)
    static void setDefaultTabbarButtonStyles(kit::ToggleButton& tab);
    static void setHeaderSearchDropdownStyles(kit::Button& button);
    static void setRootSectionTabbarStyles(kit::TabBar& tabBar);
    static void setRootSectionTabbarButtonStyles(kit::ToggleButton& tab);
    static void setLargeGreenButtonStyles(kit::Button& button);

    // Inputs (AppThemeInputs.cpp)
    static void setHeaderSearchInputStyles(kit::TextInput& input);
    static void setAppTextInputStyles(kit::TextInput& input);
    static void setComboBoxDefaultStyles(kit::ComboBox& comboBox);
    static void setNumericStepperDefaultStyles(kit::NumericStepper& stepper);

    // Grids and panels (AppThemePanels.cpp)
    static void setGridViewBorderlessNativeStyle(kit::GridView& grid);
    static void setGridViewRowStyles(kit::LayoutGroupItemRenderer& renderer);
    static void setGridViewHeaderStyles(kit::SortOrderHeaderRenderer& header);
    static void setNotificationItemStyles(kit::LayoutGroup& group);
    static void setTitleWindowHeaderStyles(kit::LayoutGroup& header);
    static void setTitleWindowTitleStyles(kit::Label& title);
    static void setTitleWindowCloseButtonStyles(kit::Button& button);

    inline static std::shared_ptr<AppTheme> _instance;
};

} // namespace tesmora
