// The application theme's installation, its registry and the lookup it relies on.
#include "ThemeFixture.h"

#include "kit/layout/LayoutGroup.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/skins/UnderlineSkin.h"

using namespace tesmora;
using tesmora::test::ThemeFixture;

namespace {

struct AppThemeTest : ThemeFixture {};

} // namespace

TEST_F(AppThemeTest, InstalledOnceAsThePrimaryTheme)
{
    AppTheme* first = AppTheme::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(kit::Theme::theme(), first);
    AppTheme::initializeTheme();
    EXPECT_EQ(AppTheme::instance(), first) << "a second call keeps the installed theme";
    EXPECT_EQ(kit::Theme::theme(), first);
}

TEST_F(AppThemeTest, LookupAgainstTheDefaultLook)
{
    // LayoutGroup: the application styles two variants and leaves the plain group and the
    // kit's tool bar to the default look.
    auto notification = styled<kit::LayoutGroup>(AppTheme::THEME_NOTIFICATION_ROW);
    auto* box = dynamic_cast<kit::RectangleSkin*>(notification->backgroundSkin());
    ASSERT_NE(box, nullptr) << "a registered variant gets the application's style";
    EXPECT_EQ(box->fill(), kit::FillStyle::SolidColor(0xFFFFCC));

    auto toolBar = styled<kit::LayoutGroup>(kit::LayoutGroup::VARIANT_TOOL_BAR);
    EXPECT_NE(dynamic_cast<kit::UnderlineSkin*>(toolBar->backgroundSkin()), nullptr)
        << "a variant only the kit knows keeps the kit's look";

    auto unknown = styled<kit::LayoutGroup>(QStringLiteral("no-such-variant"));
    EXPECT_EQ(unknown->backgroundSkin(), nullptr) << "no plain LayoutGroup style here: the default look's";
}
