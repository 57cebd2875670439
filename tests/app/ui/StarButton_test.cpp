// The star drawn by StarButton, checked on rendered pixels.
#include "ui/StarButton.h"

#include "UiTest.h"
#include "kit/display/Shape.h"
#include "kit/testing/Screenshot.h"

using tesmora::StarButton;
using ui_test::colourAt;
using ui_test::near;

namespace {

// Renders stars to images and samples their pixels to check the shape, the fill and the clip that
// limits it. A star keeps two shapes, a grey base and a coloured fill, and a partial fill adds a
// third child as a mask. The sampled points are fractions of SIZE, so they move with it. Calls to
// setFillAmount replace the earlier fill, and a new colour shows when the next one is drawn.
constexpr double SIZE = 40;
const QColor GOLD(0xFF, 0xD7, 0x00);
const QColor GREY(0xCC, 0xCC, 0xCC);

// Clip shapes are the children beyond the base and the fill.
int clipCount(const StarButton& star)
{
    // Relies on the base and the fill being present at any amount, zero included; another
    // permanent child would make this count wrong.
    return star.numChildren() - 2;
}

} // namespace

TEST(StarButton, DrawsAFivePointedStarPointingUpInItsBox)
{
    StarButton star(SIZE, false);
    const QImage image = kit::test::renderToImage(star);
    const double r = SIZE / 2;
    // The five outer points lie on the circle of radius r, the first straight up.
    for (int k = 0; k < 5; ++k) {
        // y grows downwards, so -90 degrees points up, and the steps are 72 degrees.
        const double angle = -M_PI / 2 + k * 2 * M_PI / 5;
        // Samples at 0.85 of the radius, just inside the tip, to stay off its soft edge. The first
        // point is (20, 20 - 17) = (20, 3).
        const double x = r + 0.85 * r * std::cos(angle);
        const double y = r + 0.85 * r * std::sin(angle);
        EXPECT_TRUE(near(colourAt(image, star, x, y), GREY)) << "point " << k;
    }
    EXPECT_TRUE(near(colourAt(image, star, r, r), GREY)) << "centre";
    // Between two points, beyond the inner radius, is outside the star.
    const double between = -M_PI / 2 + M_PI / 5;
    EXPECT_EQ(colourAt(image, star, r + 0.8 * r * std::cos(between), r + 0.8 * r * std::sin(between)).alpha(), 0);
    EXPECT_EQ(colourAt(image, star, 1, 1).alpha(), 0) << "box corner";
    // The side points reach 20 * cos(18°), about 19, to each side, so the star is about 38 wide in
    // a box of 40, hence the tolerance.
    EXPECT_NEAR(star.width(), SIZE, 3);
    EXPECT_LE(star.height(), SIZE);
}

TEST(StarButton, FillAmountColoursTheLeftPartThroughOneClip)
{
    struct Case {
        double amount;
        bool leftGold;
        bool rightGold;
        int clips;
        const char* why;
    };
    const Case cases[] = {
        {0, false, false, 0, "nothing filled"},
        {-0.5, false, false, 0, "below zero counts as nothing"},
        {0.5, true, false, 1, "left half only"},
        {1, true, true, 0, "whole star, no clip needed"},
        {1.5, true, true, 0, "above one is whole"},
    };
    for (const Case& c : cases) {
        StarButton star(SIZE, true);
        star.setFillAmount(c.amount);
        const QImage image = kit::test::renderToImage(star);
        // Points on the horizontal middle line, inside the star's body.
        const QColor left = colourAt(image, star, SIZE * 0.35, SIZE * 0.5);
        const QColor right = colourAt(image, star, SIZE * 0.65, SIZE * 0.5);
        EXPECT_TRUE(near(left, c.leftGold ? GOLD : GREY)) << c.why;
        EXPECT_TRUE(near(right, c.rightGold ? GOLD : GREY)) << c.why;
        EXPECT_EQ(clipCount(star), c.clips) << c.why;
        // The amount is kept as given: 1.5 is drawn as a whole star but still reads back as 1.5.
        EXPECT_DOUBLE_EQ(star.currentFill(), c.amount) << c.why;
    }
}

TEST(StarButton, SuccessiveFractionsReplaceTheClip)
{
    StarButton star(SIZE, true);
    star.setFillAmount(0.3);
    star.setFillAmount(0.6);
    EXPECT_EQ(clipCount(star), 1);
    EXPECT_NE(star.fillShape()->mask(), nullptr);
    EXPECT_EQ(star.starShape()->mask(), nullptr) << "the base star is always whole";
    const QImage image = kit::test::renderToImage(star);
    // The first clip ended at 0.3 * 40 = 12 and the second ends at 24. The sample at 20 is gold
    // only if the second one counts, and the one at 28 lies beyond both.
    EXPECT_TRUE(near(colourAt(image, star, SIZE * 0.5, SIZE * 0.5), GOLD)) << "the newer, wider clip counts";
    EXPECT_TRUE(near(colourAt(image, star, SIZE * 0.7, SIZE * 0.5), GREY));

    star.setFillAmount(1);
    // A whole star needs no mask, so the one left by the fraction has to be removed both as a
    // child and from the fill.
    EXPECT_EQ(clipCount(star), 0);
    EXPECT_EQ(star.fillShape()->mask(), nullptr);
}

TEST(StarButton, InteractiveStarShowsTheHandAndKeepsPointerEventsToItself)
{
    StarButton interactive(SIZE, true);
    EXPECT_TRUE(interactive.showsHandCursor());
    // With its children closed to the pointer, the star itself is the target of an event and not
    // one of its shapes.
    EXPECT_FALSE(interactive.mouseChildren());
    StarButton still(SIZE, false);
    EXPECT_FALSE(still.showsHandCursor());
}

TEST(StarButton, NewColourAppliesAtTheNextFill)
{
    StarButton star(SIZE, false);
    // Set before the fill, because the colour is used when the fill is drawn.
    star.set_starColor(0x3366CC);
    star.setFillAmount(1);
    const QImage image = kit::test::renderToImage(star);
    EXPECT_TRUE(near(colourAt(image, star, SIZE / 2, SIZE / 2), QColor(0x33, 0x66, 0xCC)));
}
