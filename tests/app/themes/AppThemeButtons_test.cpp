// Styles of push buttons, tab buttons and tab bars.
#include "StageFixture.h"

#include "kit/controls/Button.h"
#include "kit/display/Shape.h"

using namespace tesmora;
using kit::ButtonState;
using kit::FillStyle;
using kit::LineStyle;
using kit::TextFormat;
using tesmora::test::StageFixture;

namespace {

struct ButtonStyles : StageFixture {};

kit::RectangleSkin* rectangle(kit::DisplayObject* skin)
{
    return dynamic_cast<kit::RectangleSkin*>(skin);
}

} // namespace

TEST_F(ButtonStyles, LargeGreenButtonSkinsPerState)
{
    auto* button = place(new kit::Button(QStringLiteral("Connect")));
    button->set_variant(AppTheme::THEME_BUTTON_LARGE_GREEN);
    stage->validateNow();

    struct Case {
        kit::DisplayObject* skin;
        quint32 fill;
        double alpha;
        const char* state;
    };
    const Case cases[] = {
        {button->backgroundSkin(), 0x158532, 1.0, "up"},
        {button->getSkinForState(ButtonState::HOVER), 0x12B33C, 1.0, "hover"},
        {button->getSkinForState(ButtonState::DOWN), 0x158532, 0.3, "down: the green at 30 percent"},
    };
    for (const Case& c : cases) {
        kit::RectangleSkin* skin = rectangle(c.skin);
        ASSERT_NE(skin, nullptr) << c.state;
        EXPECT_EQ(skin->fill(), FillStyle::SolidColor(c.fill)) << c.state;
        EXPECT_TRUE(skin->border().isNone()) << c.state;
        EXPECT_EQ(skin->cornerRadius(), 4) << c.state;
        EXPECT_DOUBLE_EQ(skin->alpha(), c.alpha) << c.state;
    }
    EXPECT_NE(cases[0].skin, cases[2].skin) << "no skin serves two states";
    EXPECT_EQ(button->getSkinForState(ButtonState::DISABLED), nullptr);
    EXPECT_EQ(button->textFormat(), TextFormat(QStringLiteral("Arial"), 16, 0xFFFFFF));
    EXPECT_EQ(button->paddingLeft(), 12);
    EXPECT_EQ(button->paddingRight(), 12);
    EXPECT_EQ(button->paddingTop(), 4);
    EXPECT_EQ(button->paddingBottom(), 4);

    // The pointer walks the states; the shown skin follows.
    moveTo(centre(button));
    stage->validateNow();
    EXPECT_EQ(button->currentSkin(), cases[1].skin);
    press(centre(button));
    stage->validateNow();
    EXPECT_EQ(button->currentSkin(), cases[2].skin);
    release(centre(button));
    moveTo(nowhere());
}

TEST_F(ButtonStyles, DisabledLargeGreenButtonKeepsItsGreenWithGreyText)
{
    auto* button = place(new kit::Button(QStringLiteral("Connect")));
    button->set_variant(AppTheme::THEME_BUTTON_LARGE_GREEN);
    button->set_enabled(false);
    stage->validateNow();
    EXPECT_EQ(button->currentSkin(), button->backgroundSkin());
    EXPECT_EQ(button->currentTextFormat(), TextFormat(QStringLiteral("Arial"), 16, 0x666666));
    EXPECT_EQ(test::rgbAt(*button, 3, button->height() / 2), 0x158532u) << "the face stays green";
}

TEST_F(ButtonStyles, CloseButtonIsAnUnframedCrossUntilThePointerComes)
{
    auto* button = place(new kit::Button());
    button->set_variant(AppTheme::TITLE_WINDOW_CLOSE_BUTTON);
    stage->validateNow();
    EXPECT_EQ(button->width(), 18) << "a 12-pixel icon inside paddings of 3";
    EXPECT_EQ(button->height(), 18);
    auto* cross = dynamic_cast<kit::Shape*>(button->icon());
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->width(), 12);
    EXPECT_EQ(cross->height(), 12);
    EXPECT_EQ(button->horizontalAlign(), kit::HorizontalAlign::CENTER);
    EXPECT_EQ(button->verticalAlign(), kit::VerticalAlign::MIDDLE);

    kit::RectangleSkin* skin = rectangle(button->backgroundSkin());
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->fill().isNone());
    EXPECT_TRUE(skin->border().isNone());
    EXPECT_EQ(skin->cornerRadius(), 2);
    const LineStyle frame = LineStyle::SolidColor(1, 0x000000);
    EXPECT_EQ(skin->getBorderForState(ButtonState::HOVER), frame);
    EXPECT_EQ(skin->getBorderForState(ButtonState::DOWN), frame);
    const auto hover = skin->getFillForState(ButtonState::HOVER);
    const auto down = skin->getFillForState(ButtonState::DOWN);
    ASSERT_TRUE(hover && down);
    EXPECT_EQ(hover->kind(), FillStyle::Kind::Gradient);
    EXPECT_EQ(hover->colors(), (std::vector<quint32>{0xFFFFFF, 0xCCCCCC}));
    EXPECT_EQ(hover->alphas(), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(hover->ratios(), (std::vector<int>{0, 255}));
    EXPECT_NEAR(hover->radians(), M_PI / 2, 1e-9) << "light at the top";
    EXPECT_NEAR(down->radians(), 3 * M_PI / 2, 1e-9) << "light at the bottom";

    // Up: nothing but the cross; under the pointer: a frame.
    EXPECT_EQ(test::rgbAt(*button, 0, 9), 0xFF000000u);
    moveTo(centre(button));
    stage->validateNow();
    EXPECT_EQ(test::rgbAt(*button, 0, 9), 0x000000u);
    moveTo(nowhere());
}
