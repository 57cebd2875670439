/*
 * Holds the primary and fallback themes in one function-local static and answers style and colour
 * queries from them, the primary first where both could answer. applyStyles gets one function from
 * findStyleFunction, trying the control's own context before its base context, and runs it on the
 * control. Both setters swap the new theme in before disposing of the old one, so code that
 * dispose() triggers already finds the new theme.
 */
#include "kit/theme/Theme.h"

#include "kit/core/Control.h"

namespace kit {
namespace {

// The two installed themes: documented process-wide state of the kit.
struct Installed {
    std::shared_ptr<ClassVariantTheme> primary;
    // Starts as an empty registry rather than null, because findStyleFunction calls it without a
    // check.
    std::shared_ptr<ClassVariantTheme> fallback = std::make_shared<ClassVariantTheme>();
};

Installed& installed()
{
    static Installed themes;
    return themes;
}

} // namespace

void Theme::setTheme(std::shared_ptr<ClassVariantTheme> theme)
{
    std::shared_ptr<ClassVariantTheme> previous = std::exchange(installed().primary, std::move(theme));
    // Installing the current theme again must not dispose of it, since it stays in use.
    if (previous && previous != installed().primary)
        previous->dispose();
}

ClassVariantTheme* Theme::theme()
{
    return installed().primary.get();
}

ClassVariantTheme* Theme::fallbackTheme()
{
    return installed().fallback.get();
}

void Theme::setFallbackTheme(std::shared_ptr<ClassVariantTheme> theme)
{
    if (!theme)
        theme = std::make_shared<ClassVariantTheme>();
    std::shared_ptr<ClassVariantTheme> previous = std::exchange(installed().fallback, std::move(theme));
    if (previous != installed().fallback)
        previous->dispose();
}

StyleFunction Theme::findStyleFunction(const QString& styleContext, const QString& variant)
{
    ClassVariantTheme* primary = theme();
    ClassVariantTheme* fallback = fallbackTheme();
    if (primary) {
        if (StyleFunction fn = primary->getStyleFunction(styleContext, variant))
            return fn;
    }
    // Without a variant this step would repeat the last one. With a variant, the fallback's danger
    // button beats the primary theme's plain button.
    if (!variant.isEmpty()) {
        if (StyleFunction fn = fallback->getStyleFunction(styleContext, variant))
            return fn;
    }
    if (primary) {
        if (StyleFunction fn = primary->getStyleFunction(styleContext, QString()))
            return fn;
    }
    return fallback->getStyleFunction(styleContext, QString());
}

bool Theme::applyStyles(Control& control)
{
    StyleFunction fn = findStyleFunction(control.styleContext(), control.variant());
    const QString base = control.baseStyleContext();
    // A base equal to the control's own context would only repeat the failed lookup.
    if (!fn && !base.isEmpty() && base != control.styleContext())
        fn = findStyleFunction(base, control.variant());
    if (!fn)
        return false;
    fn(control);
    return true;
}

quint32 Theme::focusRingColor()
{
    for (const ClassVariantTheme* candidate : {theme(), fallbackTheme()}) {
        if (candidate) {
            if (const std::optional<quint32> colour = candidate->focusRingColor())
                return *colour;
        }
    }
    return 0x0969DA;
}

quint32 Theme::currentRowColor()
{
    for (const ClassVariantTheme* candidate : {theme(), fallbackTheme()}) {
        if (candidate) {
            if (const std::optional<quint32> colour = candidate->currentRowColor())
                return *colour;
        }
    }
    return focusRingColor();
}

} // namespace kit
