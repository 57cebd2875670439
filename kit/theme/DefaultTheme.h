#pragma once

#include "kit/skins/RectangleSkin.h"
#include "kit/skins/TabSkin.h"
#include "kit/skins/TriangleSkin.h"
#include "kit/skins/UnderlineSkin.h"
#include "kit/text/TextFormat.h"
#include "kit/theme/ClassVariantTheme.h"

namespace kit {

// The kit's own look, installed as the fallback theme (Theme::setFallbackTheme): it
// styles every control and kit variant that the application's theme leaves alone.
//
// A calm light look: white surfaces on a very light grey, mid-grey borders, one blue
// accent, dark grey text in 14 px Arial (Liberation Sans stands in on Linux), corners of
// 4 px and a padding scale of 4 / 8 / 12 / 16. Application themes read the values below
// (textColor, dangerTextColor, xlargePadding...) to stay consistent with it, and build
// on its skin and text-format helpers.
//
// Each control family registers its default styles from its own file in
// kit/theme/defaults/ (a registerXStyles(DefaultTheme&) function, listed in
// DefaultTheme.cpp).
class DefaultTheme : public ClassVariantTheme {
public:
    DefaultTheme();

    // Installs a DefaultTheme as the fallback theme unless one is installed already.
    static void install();
    // The installed fallback theme; throws std::logic_error when it is not a DefaultTheme.
    static DefaultTheme& installed();

    // Type.
    QString fontName() const { return TextFormat::DEFAULT_FONT; }
    double fontSize() const { return 14; }
    // Headings (window titles) are the text size in bold: they stand out by weight, and a
    // panel of the kit's look sits beside titled windows of an application's own look.
    double headingFontSize() const { return fontSize(); }
    double detailFontSize() const { return 12; }

    // Text colours.
    quint32 textColor() const { return 0x1F2328; }
    quint32 secondaryTextColor() const { return 0x59636E; }
    quint32 disabledTextColor() const { return 0x8C959F; }
    quint32 dangerTextColor() const { return 0xCF222E; }
    quint32 accentTextColor() const { return 0xFFFFFF; } // text on the accent colour
    quint32 linkColor() const { return accentColor(); }

    // Surfaces and lines.
    quint32 backgroundColor() const { return 0xF6F8FA; } // behind everything
    quint32 surfaceColor() const { return 0xFFFFFF; }    // panels, pop-ups, lists, inputs
    quint32 headerColor() const { return 0xEEF1F4; }     // header strips, tool bars
    quint32 controlColor() const { return 0xF6F8FA; }    // button faces
    quint32 controlHoverColor() const { return 0xEAEEF2; }
    quint32 controlDownColor() const { return 0xDDE2E7; }
    quint32 disabledFillColor() const { return 0xF0F2F4; }
    quint32 borderColor() const { return 0xAEB6BE; }     // mid-grey frames of controls
    quint32 dividerColor() const { return 0xD8DEE4; }    // lines between areas
    quint32 disabledBorderColor() const { return 0xD0D7DE; }
    quint32 accentColor() const { return 0x0969DA; }     // focus, primary actions, selection
    quint32 accentHoverColor() const { return 0x0860C8; }
    quint32 accentDownColor() const { return 0x0552AE; }
    quint32 selectionColor() const { return 0xDDEBFF; }  // selected rows and tabs
    quint32 itemHoverColor() const { return 0xF0F4F8; }
    quint32 dangerColor() const { return dangerTextColor(); }
    std::optional<quint32> focusRingColor() const override { return accentColor(); }

    // Spacing and shapes.
    double smallPadding() const { return 4; }
    double mediumPadding() const { return 8; }
    double largePadding() const { return 12; }
    double xlargePadding() const { return 16; }
    double cornerRadius() const { return 4; }
    double borderThickness() const { return 1; }
    double controlHeight() const { return 30; } // buttons, inputs, drop-downs
    double itemHeight() const { return 32; }    // list and grid rows

    // Text formats in the theme's font.
    TextFormat textFormat() const;
    TextFormat secondaryTextFormat() const;
    TextFormat disabledTextFormat() const;
    TextFormat dangerTextFormat() const;
    TextFormat accentTextFormat() const; // on accent fills
    TextFormat headingTextFormat() const;
    TextFormat detailTextFormat() const;

    // Skins, each a new object that the caller (usually a control) owns.
    // A button face: fills for ButtonState UP, HOVER, DOWN and DISABLED, border, radius.
    RectangleSkin* buttonSkin() const;
    // The accent-filled face of a primary action.
    RectangleSkin* primaryButtonSkin() const;
    // A toggle button's face: a button face whose selected states show the selection.
    RectangleSkin* toggleButtonSkin() const;
    // A text field's frame: TextInputState ENABLED, FOCUSED (accent), ERROR (danger),
    // DISABLED.
    RectangleSkin* inputSkin() const;
    // A framed white surface (panels, pop-ups, list backgrounds).
    RectangleSkin* surfaceSkin() const;
    // A list or grid row: clear, light under the pointer, selection-coloured when selected.
    RectangleSkin* itemSkin() const;
    // A tab: header-coloured, white when selected, light under the pointer.
    TabSkin* tabSkin() const;
    // A header strip with a divider along its bottom.
    UnderlineSkin* headerSkin() const;
    // A small arrow (drop-downs, sort orders) in the text colour, greyed when disabled.
    TriangleSkin* arrowSkin(TriangleSkin::PointPosition pointing) const;
};

} // namespace kit
