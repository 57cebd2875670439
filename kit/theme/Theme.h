#pragma once

#include "kit/theme/ClassVariantTheme.h"

#include <memory>

namespace kit {

// The themes of the application: the primary theme that the application installs, and
// the fallback theme, the kit's default look, which styles whatever the primary theme
// leaves alone.
//
// A control of style context C with variant V is styled by the first of:
//   1. the primary theme's (C, V);
//   2. when V is set, the fallback theme's (C, V);
//   3. the primary theme's (C, no variant);
//   4. the fallback theme's (C, no variant).
// When none of them has one, the same lookup runs for the control's baseStyleContext().
// Only one function runs. Controls are styled when they initialise and again when their
// variant changes.
class Theme {
public:
    Theme() = delete;

    // Installs the primary theme for the whole application; the previous one is disposed.
    static void setTheme(std::shared_ptr<ClassVariantTheme> theme);
    static ClassVariantTheme* theme();
    // Never null: an empty registry until a default look is installed.
    static ClassVariantTheme* fallbackTheme();
    static void setFallbackTheme(std::shared_ptr<ClassVariantTheme> theme);

    // The function the lookup rule picks, or null.
    static StyleFunction findStyleFunction(const QString& styleContext, const QString& variant);
    // Styles the control; false when no theme has a style for it.
    static bool applyStyles(Control& control);
    // The focus ring's colour: the primary theme's, else the fallback theme's, else a blue.
    static quint32 focusRingColor();
    // The current row's line: the primary theme's, else the fallback theme's, else the
    // focus ring's colour.
    static quint32 currentRowColor();
};

} // namespace kit
