#pragma once

// The application theme installed over the kit's default look, as the program runs it,
// and helpers to look at what a style did.
#include "themes/AppTheme.h"

#include "kit/core/Control.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/testing/Screenshot.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tesmora::test {

struct ThemeFixture : ::testing::Test {
    ThemeFixture()
    {
        AppTheme::initializeTheme();
        // Every test starts from the program's arrangement, whatever one before changed.
        kit::Theme::setFallbackTheme(std::make_shared<kit::DefaultTheme>());
    }
    const kit::DefaultTheme& defaults() const { return kit::DefaultTheme::installed(); }

    // A control of type C with the variant, styled as on initialisation.
    template <typename C>
    static std::unique_ptr<C> styled(const QString& variant = {})
    {
        auto control = std::make_unique<C>();
        control->set_variant(variant);
        control->initializeNow();
        return control;
    }
};

// The colour at a local point of a rendered display object; 0xFF000000 when transparent.
inline quint32 rgbAt(kit::DisplayObject& object, double x, double y)
{
    const QImage image = kit::test::renderToImage(object);
    const QColor c = image.pixelColor(QPoint(static_cast<int>(x), static_cast<int>(y)) + object.origin());
    return c.alpha() == 0 ? 0xFF000000u : (c.rgb() & 0xFFFFFF);
}

// Spins the event loop until pred holds (focus changes arrive through it).
inline bool waitFor(const std::function<bool()>& pred)
{
    return testing_support::waitUntil(pred, 2000);
}

} // namespace tesmora::test
