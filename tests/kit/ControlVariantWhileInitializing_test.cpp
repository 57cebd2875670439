// A control that names its variant while it builds itself gets that variant's look.
#include "kit/core/Control.h"
#include "kit/theme/ClassVariantTheme.h"
#include "kit/theme/Theme.h"

#include <gtest/gtest.h>

using namespace kit;

namespace {

// The style functions of the theme write into looks, so the list shows which of them ran on this
// control and in what order.
class SelfStyled : public Control {
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("SelfStyled");
    QString styleContext() const override { return STYLE_CONTEXT; }
    QStringList looks;

protected:
    // The variant is set while initialisation is still under way, which is the case under test.
    void initialize() override { set_variant(QStringLiteral("card")); }
};

} // namespace

TEST(ControlVariantWhileInitializing, TheVariantNamedInInitializeIsApplied)
{
    auto theme = std::make_shared<ClassVariantTheme>();
    // The empty variant name registers the plain look, which runs for the "card" control too.
    theme->setStyleFunction(SelfStyled::STYLE_CONTEXT, QString(),
                            [](Control& c) { static_cast<SelfStyled&>(c).looks << "plain"; });
    theme->setStyleFunction(SelfStyled::STYLE_CONTEXT, QStringLiteral("card"),
                            [](Control& c) { static_cast<SelfStyled&>(c).looks << "card"; });
    Theme::setTheme(theme);

    SelfStyled control;
    control.initializeNow();
    EXPECT_EQ(control.looks, QStringList({"plain", "card"})) << "the plain look first, then the named one";
    control.set_variant(QStringLiteral("card"));
    EXPECT_EQ(control.looks.size(), 2) << "the same variant again changes nothing";
    // The theme is global, so it is taken down again to keep these style functions out of other
    // tests.
    Theme::setTheme(nullptr);
}
