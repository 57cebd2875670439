// Skins: per-state fills and borders, the shapes they draw and the multi-state skin.
#include "kit/core/ButtonState.h"
#include "kit/core/TextInputState.h"
#include "kit/core/ToggleButtonState.h"
#include "kit/display/Shape.h"
#include "kit/skins/MultiSkin.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/skins/TabSkin.h"
#include "kit/skins/TriangleSkin.h"
#include "kit/skins/UnderlineSkin.h"
#include "kit/testing/Screenshot.h"
#include "StatefulControl.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <memory>
#include <gtest/gtest.h>

using namespace kit;
using kit::test::rgbAt;
using kit::test::StatefulControl;

namespace {

// The alpha bits keep it apart from opaque black: rgbAt masks a visible colour to 24 bits, so
// black comes back as 0x000000 and cannot equal this.
constexpr quint32 NOTHING = 0xFF000000u; // rgbAt's answer for a transparent pixel

FillStyle solid(quint32 colour)
{
    return FillStyle::SolidColor(colour);
}

// A control of 60 by 40 with the skin as its background.
struct SkinnedControl : ::testing::Test {
    StatefulControl control;
    // Sizes the control before handing over the skin, so the skin is stretched to 60 by 40 from
    // the start, and returns it under its own type so that a test can go on setting it.
    template <typename Skin>
    Skin* skin(Skin* s)
    {
        control.setSize(60, 40);
        control.set_backgroundSkin(s);
        return s;
    }
};

} // namespace

TEST_F(SkinnedControl, RectangleSkinShowsTheFillOfTheCurrentState)
{
    auto* rect = skin(new RectangleSkin(solid(0x111111)));
    rect->setFillForState(ButtonState::HOVER, solid(0x22AA22));
    rect->setFillForState(ButtonState::DOWN, solid(0x2222AA));
    rect->set_disabledFill(solid(0x888888));
    rect->set_selectedFill(solid(0xAA2222));

    struct Case {
        QString state;
        bool enabled;
        bool selected;
        quint32 expected;
        const char* why;
    };
    // The order of choice is the state's own fill, then disabled, then selected, then the default.
    // For UP, disabled and selected, the state has no fill, so the disabled 0x888888 is taken
    // before selectedFill is looked at.
    const Case cases[] = {
        {ButtonState::UP, true, false, 0x111111, "no fill for UP: the default fill"},
        {ButtonState::HOVER, true, false, 0x22AA22, "the state's own fill"},
        {ButtonState::DOWN, true, true, 0x2222AA, "a state's own fill wins over selection"},
        {ButtonState::UP, true, true, 0xAA2222, "selected without a state fill: selectedFill"},
        {ButtonState::UP, false, true, 0x888888, "disabled wins over selected"},
        {ButtonState::HOVER, false, false, 0x22AA22, "a state fill wins even while disabled"},
    };
    // Each case sets all three inputs, so none depends on what the one before it left on the
    // shared control.
    for (const Case& c : cases) {
        control.set_enabled(c.enabled);
        control.set_selected(c.selected);
        control.set_state(c.state);
        // The middle of the 60 by 40 skin, well away from its edges.
        EXPECT_EQ(rgbAt(*rect, 30, 20), c.expected) << c.why;
    }

    // An empty optional takes the entry for the state away, which differs from storing a fill that
    // paints nothing.
    rect->setFillForState(ButtonState::HOVER, std::nullopt);
    // The last case left the control disabled; without this the disabled fill 0x888888 would
    // answer instead of the default.
    control.set_enabled(true);
    control.set_selected(false);
    control.set_state(ButtonState::HOVER);
    EXPECT_EQ(rgbAt(*rect, 30, 20), 0x111111u) << "a removed state fill falls back";
}

TEST_F(SkinnedControl, BordersFollowTheStateLikeFills)
{
    auto* rect = skin(new RectangleSkin(solid(0xFFFFFF), LineStyle::SolidColor(2, 0x444444)));
    // The line is 2 thick, so the probes at x 1 hit the second pixel of the left border while x 30
    // shows the fill.
    rect->setBorderForState(TextInputState::FOCUSED, LineStyle::SolidColor(2, 0x0000FF));
    rect->set_disabledBorder(LineStyle::SolidColor(2, 0xCCCCCC));
    rect->set_selectedBorder(LineStyle::None());

    control.set_state(TextInputState::ENABLED);
    EXPECT_EQ(rgbAt(*rect, 1, 20), 0x444444u) << "the border lies inside the skin";
    EXPECT_EQ(rgbAt(*rect, 30, 20), 0xFFFFFFu);
    control.set_state(TextInputState::FOCUSED);
    EXPECT_EQ(rgbAt(*rect, 1, 20), 0x0000FFu);
    // FOCUSED has a border of its own, so the state returns to one without before the disabled
    // border is asked for.
    control.set_state(TextInputState::ENABLED);
    control.set_enabled(false);
    EXPECT_EQ(rgbAt(*rect, 1, 20), 0xCCCCCCu);
    control.set_enabled(true);
    control.set_selected(true);
    EXPECT_EQ(rgbAt(*rect, 1, 20), 0xFFFFFFu) << "a None border draws no line";
}

TEST_F(SkinnedControl, SkinStretchesToItsControlAndRedrawsOnResize)
{
    auto* rect = skin(new RectangleSkin(solid(0x336699)));
    EXPECT_EQ(rect->width(), 60);
    EXPECT_EQ(rect->height(), 40);
    control.setSize(120, 30);
    control.validateNow();
    EXPECT_EQ(rect->width(), 120);
    EXPECT_EQ(rect->height(), 30);
    // The point (118, 28) lies outside the old 60 by 40 area, so a skin that took the new size but
    // kept its old drawing would fail here.
    EXPECT_EQ(rgbAt(*rect, 118, 28), 0x336699u) << "redrawn out to the new corner";
}

TEST_F(SkinnedControl, SkinIsNoEventTargetButMakesTheControlSolid)
{
    // With nothing painted, a hit can come only from the area the skin covers, and it must be
    // reported as the control's, not the skin's.
    skin(new RectangleSkin(FillStyle::None()));
    const auto hit = control.hitTarget(QPointF(30, 20));
    EXPECT_TRUE(hit.hit) << "even an unfilled skin covers its area";
    EXPECT_EQ(hit.target, &control);
}

TEST(Skins, OwnSizeAndLimits)
{
    RectangleSkin skin(solid(0x000000));
    EXPECT_EQ(skin.width(), 0);
    skin.set_minWidth(12);
    skin.set_minHeight(6);
    EXPECT_EQ(skin.width(), 12) << "unsized: its minimum";
    skin.setSize(30, 20);
    EXPECT_EQ(skin.width(), 30);
    EXPECT_EQ(skin.scaleX(), 1) << "setting the size never scales";
    // Drops the explicit 30, so the width falls back to the minimum of 12, as it was before
    // setSize.
    skin.resetWidth();
    EXPECT_EQ(skin.width(), 12);
}

TEST(Skins, RoundedCornersAndTabs)
{
    RectangleSkin rounded(solid(0x202020));
    rounded.set_cornerRadius(10);
    rounded.setSize(60, 40);
    // NOTHING needs an alpha of zero, so the pixel must lie wholly outside the curve. Its inner
    // corner (1, 1) is about 12.7 from the arc's centre (10, 10), beyond the radius of 10.
    EXPECT_EQ(rgbAt(rounded, 0, 0), NOTHING) << "corner cut by the radius";
    EXPECT_EQ(rgbAt(rounded, 30, 20), 0x202020u);

    TabSkin tab(solid(0x202020));
    tab.setSize(60, 40);
    // Read before the test sets a radius, so this is the skin's own default.
    EXPECT_EQ(tab.cornerRadius(), 4) << "a tab is rounded unless told otherwise";
    tab.set_cornerRadius(10);
    EXPECT_EQ(rgbAt(tab, 0, 0), NOTHING) << "top corners rounded";
    EXPECT_EQ(rgbAt(tab, 59, 0), NOTHING);
    // Row 39 is the last of 40, so these two probes are the outermost bottom pixels, where even a
    // small rounding would show.
    EXPECT_EQ(rgbAt(tab, 0, 39), 0x202020u) << "bottom corners square";
    EXPECT_EQ(rgbAt(tab, 59, 39), 0x202020u);
}

TEST(Skins, TrianglePointsWhereAsked)
{
    TriangleSkin triangle(solid(0xB00043));
    triangle.setSize(40, 30);
    struct Case {
        TriangleSkin::PointPosition position;
        QPointF point;  // the tip, filled
        QPointF corner; // beside the tip, empty
    };
    // The tips are probed two or three pixels inside the edge. A triangle filling the 40 by 30 box
    // with its tip at the top is about 2.7 wide at y 2, which holds (20, 2) and leaves (2, 2)
    // empty.
    const Case cases[] = {
        {TriangleSkin::PointPosition::TOP, {20, 2}, {2, 2}},
        {TriangleSkin::PointPosition::BOTTOM, {20, 27}, {2, 27}},
        {TriangleSkin::PointPosition::LEFT, {2, 15}, {2, 2}},
        {TriangleSkin::PointPosition::RIGHT, {37, 15}, {37, 2}},
    };
    for (const Case& c : cases) {
        // One triangle serves all cases, so the setter has to redraw it and clear the previous
        // shape.
        triangle.set_pointPosition(c.position);
        EXPECT_EQ(rgbAt(triangle, c.point.x(), c.point.y()), 0xB00043u);
        EXPECT_EQ(rgbAt(triangle, c.corner.x(), c.corner.y()), NOTHING);
    }
}

TEST_F(SkinnedControl, TriangleGreysOutWithItsControl)
{
    auto* triangle = skin(new TriangleSkin(solid(0xB00043)));
    triangle->set_disabledFill(solid(0xCCCCCC));
    // The control stays in its first state, for which this skin has no fill, so the disabled fill
    // is reached.
    control.set_enabled(false);
    EXPECT_EQ(rgbAt(*triangle, 30, 30), 0xCCCCCCu);
}

TEST_F(SkinnedControl, UnderlineDrawsItsBorderAtTheBottomOnly)
{
    auto* underline = skin(new UnderlineSkin(solid(0xF0F0F0), LineStyle::SolidColor(2, 0x000000)));
    underline->setBorderForState(ButtonState::HOVER, LineStyle::SolidColor(2, 0x0000FF));
    // The line is 2 thick at the bottom of a 40 high skin, so row 39 belongs to it; row 0 and
    // column 0 must show the fill.
    EXPECT_EQ(rgbAt(*underline, 30, 39), 0x000000u);
    EXPECT_EQ(rgbAt(*underline, 30, 0), 0xF0F0F0u) << "no line along the top";
    EXPECT_EQ(rgbAt(*underline, 0, 20), 0xF0F0F0u) << "no line along the sides";
    control.set_state(ButtonState::HOVER);
    EXPECT_EQ(rgbAt(*underline, 30, 39), 0x0000FFu);
}

TEST(Skins, GradientFillSpansTheSkin)
{
    // The stops 0 and 255 are the two ends, and the quarter turn runs them downwards. Over 100
    // rows the grey is about 246 at y 3 and 6 at y 97, so the bounds 230 and 25 leave room for
    // rounding.
    RectangleSkin skin(FillStyle::Gradient(GradientType::Linear, {0xFFFFFF, 0x000000}, {1.0, 1.0}, {0, 255},
                                           M_PI / 2));
    skin.setSize(20, 100);
    EXPECT_GT(qGray(rgbAt(skin, 10, 3)), 230) << "light at the top for 90 degrees";
    EXPECT_LT(qGray(rgbAt(skin, 10, 97)), 25) << "dark at the bottom";
}

TEST_F(SkinnedControl, MultiSkinShowsOneViewPerState)
{
    auto* multi = skin(new MultiSkin);
    auto* normal = new RectangleSkin(solid(0x111111));
    auto* hover = new RectangleSkin(solid(0x222222));
    auto* selected = new RectangleSkin(solid(0x333333));
    auto* disabled = new RectangleSkin(solid(0x444444));
    // The skin is already the control's background when its views arrive, so views given later
    // have to be taken up too.
    multi->set_defaultView(normal);
    multi->setViewForState(ButtonState::HOVER, hover);
    multi->set_selectedView(selected);
    multi->set_disabledView(disabled);

    struct Case {
        QString state;
        bool enabled;
        bool selected;
        DisplayObject* expected;
    };
    // The choice follows the same order as the rectangle skin's fills: HOVER has its own view and
    // keeps it while disabled, whereas UP has none and goes to the disabled view before the
    // selected one.
    const Case cases[] = {
        {ButtonState::UP, true, false, normal},    {ButtonState::HOVER, true, false, hover},
        {ButtonState::UP, true, true, selected},   {ButtonState::UP, false, true, disabled},
        {ButtonState::HOVER, false, false, hover},
    };
    // Nothing is validated between the setters and the checks, so the view must have been swapped,
    // parented and sized by the time a setter returns.
    for (const Case& c : cases) {
        control.set_state(c.state);
        control.set_enabled(c.enabled);
        control.set_selected(c.selected);
        EXPECT_EQ(multi->currentView(), c.expected);
        EXPECT_EQ(multi->numChildren(), 1) << "only the shown view is a child";
        EXPECT_EQ(c.expected->parent(), multi);
        EXPECT_EQ(c.expected->width(), 60) << "a skin view takes the multi-skin's size";
    }
    // The control is still disabled from the last case; that does not matter here, because HOVER
    // has a view of its own.
    control.set_state(ButtonState::HOVER);
    EXPECT_EQ(rgbAt(*multi, 30, 20), 0x222222u);
}

TEST(Skins, MultiSkinMeasuresItsViewAndKeepsItsMinimum)
{
    MultiSkin multi;
    auto* tick = new Shape;
    tick->graphics().beginFill(0x000000);
    tick->graphics().drawRect(0, 0, 10, 8);
    tick->graphics().endFill();
    auto* box = new RectangleSkin(solid(0xFFFFFF));
    // The minimum is larger than the 10 by 8 tick, so the box measures 20 with or without its
    // child.
    box->set_minWidth(20);
    box->set_minHeight(20);
    box->addChild(tick);
    multi.set_defaultView(box);
    EXPECT_EQ(multi.width(), 20);
    // The multi-skin's own minimum of 24 beats the 20 its view measures.
    multi.set_minHeight(24);
    EXPECT_EQ(multi.height(), 24);
    box->removeChildren();
    EXPECT_EQ(box->numChildren(), 0) << "a view can be emptied and refilled (a check mark)";
}

TEST(Skins, RectangleSkinScreenshot)
{
    auto* row = new StatefulControl;
    row->setSize(200, 36);
    auto* skin = new RectangleSkin(solid(0xF6F8FA), LineStyle::SolidColor(1, 0xAEB6BE));
    skin->set_cornerRadius(4);
    row->set_backgroundSkin(skin);
    // An empty path means that no screenshot was saved.
    EXPECT_FALSE(kit::test::saveScreenshot(*row, "skin-rectangle", testing_support::artefactDir()).isEmpty());
    // Fill inside, a darker line along the edges, and nothing in the rounded-off corners.
    // The picture holds what is drawn outside the control too: the line's outer half.
    const QImage picture = kit::test::renderToImage(*row).convertToFormat(QImage::Format_ARGB32);
    // The control sits in the middle of a picture that may be larger, so half the surplus is its
    // offset: a picture 202 wide gives a left of 1, and the control's x 100 is found at 101.
    const int left = (picture.width() - 200) / 2, top = (picture.height() - 36) / 2;
    ASSERT_GE(left, 0);
    ASSERT_GE(top, 0);
    EXPECT_EQ(picture.pixel(left + 100, top + 18), 0xFFF6F8FAu) << "the fill";
    // Steps three pixels inwards from the picture's edge and returns the darkest grey met, so the
    // thin line is found whichever of these pixels it falls on. If all three are transparent it
    // returns 255, which fails the checks below.
    const auto darkestAlong = [&](int x0, int y0, int dx, int dy) {
        int value = 255;
        for (int i = 0; i < 3; ++i) {
            const QRgb pixel = picture.pixel(x0 + i * dx, y0 + i * dy);
            // A fully transparent pixel usually has zero colour bits and would count as black,
            // passing for a line that is not there.
            if (qAlpha(pixel) > 0)
                value = std::min(value, qGray(pixel));
        }
        return value;
    };
    // The fill's grey is 247, so the bound is 217. The line's own grey is 180, and even mixed half
    // and half with the fill it comes to about 214, still below the bound.
    EXPECT_LT(darkestAlong(left + 100, 0, 0, 1), qGray(0xF6F8FA) - 30) << "the top line";
    EXPECT_LT(darkestAlong(0, top + 18, 1, 0), qGray(0xF6F8FA) - 30) << "the left line";
    // Smoothing can leave some colour in a pixel on the curve, so the corner is asked to be less
    // than half opaque, not empty.
    EXPECT_LT(qAlpha(picture.pixel(left, top)), 128) << "the corner is rounded off";
    delete row;
}

TEST(Skins, DrawnIconLinesHaveTheirCaps)
{
    // A stroke from (2, 6) to (10, 6), 2 thick: square caps reach one pixel past each end.
    auto lineWith = [](CapsStyle caps) {
        // The fill has an alpha of 0, so it widens the shape's bounds but still reads as NOTHING
        // where no stroke covers it.
        auto shape = std::make_unique<Shape>();
        shape->graphics().beginFill(0xFF00FF, 0);
        shape->graphics().drawRect(0, 0, 12, 12);
        shape->graphics().endFill();
        shape->graphics().lineStyle(2, 0x000000, 1, caps);
        shape->graphics().moveTo(2, 6);
        shape->graphics().lineTo(10, 6);
        return shape;
    };
    auto square = lineWith(CapsStyle::SQUARE);
    auto flat = lineWith(CapsStyle::NONE);
    // colourAt truncates 10.5 to pixel 10, the first one past the stroke's end. A square cap adds
    // half the thickness, 1, and covers it up to x 11; without a cap the line stops at 10.
    EXPECT_EQ(rgbAt(*square, 10.5, 6), 0x000000u);
    EXPECT_EQ(rgbAt(*flat, 10.5, 6), NOTHING);
    EXPECT_EQ(square->width(), 12) << "the invisible rectangle gives the icon its size";
}

TEST(Skins, ControlAnnouncesEnablingAndKeepsItsSkinsOwnSize)
{
    StatefulControl control;
    QStringList heard;
    control.addEventListener(Control::ENABLE, [&](Event& e) { heard << e.type(); });
    control.addEventListener(Control::DISABLE, [&](Event& e) { heard << e.type(); });
    control.set_enabled(false);
    // Repeats the current value and must stay silent, so three calls leave two entries.
    control.set_enabled(false);
    control.set_enabled(true);
    EXPECT_EQ(heard, QStringList({"disable", "enable"}));

    auto* skin = new RectangleSkin(solid(0xFFFFFF));
    // Only a height is asked for, so the skin's own size is (0, 30). The control must note it
    // before stretching the skin to 200 by 50, or measuring would take the stretched size for the
    // wanted one.
    skin->set_height(30);
    control.setSize(200, 50);
    control.set_backgroundSkin(skin);
    EXPECT_EQ(skin->height(), 50) << "stretched to the control at once";
    EXPECT_EQ(control.backgroundSkinSize(), QSizeF(0, 30)) << "what the skin asked for, for measuring";
    // Taking the skin away must also clear the size noted for it, or the control would go on
    // measuring with a height of 30.
    control.set_backgroundSkin(nullptr);
    EXPECT_EQ(control.backgroundSkinSize(), QSizeF(0, 0));
}
