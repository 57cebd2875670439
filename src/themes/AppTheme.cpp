#include "themes/AppTheme.h"

#include "kit/layout/LayoutGroup.h"
#include "kit/lists/GridView.h"
#include "kit/lists/LayoutGroupItemRenderer.h"
#include "kit/skins/BaseSkin.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "platform/Trace.h"

namespace tesmora {

void AppTheme::initializeTheme()
{
    if (_instance)
        return;
    // The styles build on the kit's default look; it is the fallback theme of every kit
    // application already, and installing it again changes nothing.
    kit::DefaultTheme::install();
    _instance = std::make_shared<AppTheme>();
    kit::Theme::setTheme(_instance);
}

AppTheme::AppTheme()
{
    setStyleFunction<kit::GridView>(kit::GridView::VARIANT_BORDERLESS, &AppTheme::setGridViewBorderlessNativeStyle);
    setStyleFunction<kit::LayoutGroupItemRenderer>(THEME_VARIANT_GRIDVIEW_ROW, &AppTheme::setGridViewRowStyles);
    setStyleFunction<kit::LayoutGroup>(THEME_NOTIFICATION_ROW, &AppTheme::setNotificationItemStyles);
    setStyleFunction<kit::LayoutGroup>(TITLE_WINDOW_HEADER, &AppTheme::setTitleWindowHeaderStyles);
}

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

kit::BaseSkin* AppTheme::defaultSkin(kit::Control& control, const char* look)
{
    auto* skin = dynamic_cast<kit::BaseSkin*>(control.backgroundSkin());
    if (!skin)
        platform::trace(QStringLiteral("AppTheme: the default look gave the %1 no skin to change").arg(look));
    return skin;
}

const kit::DefaultTheme& AppTheme::defaultTheme()
{
    if (auto* installed = dynamic_cast<const kit::DefaultTheme*>(kit::Theme::fallbackTheme()))
        return *installed;
    // Another fallback theme has no values to read: take the kit's own, once traced.
    static const kit::DefaultTheme standIn;
    static const bool traced = [] {
        platform::trace(QStringLiteral("AppTheme: the fallback theme is not the kit's default look; "
                                       "its values are taken from a default look of our own"));
        return true;
    }();
    Q_UNUSED(traced);
    return standIn;
}

} // namespace tesmora
