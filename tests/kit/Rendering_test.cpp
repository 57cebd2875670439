// What display objects draw, checked on rendered pixels (pictures land in the artefacts folder).
#include "kit/display/Bitmap.h"
#include "kit/display/Shape.h"
#include "kit/display/Sprite.h"
#include "kit/testing/Screenshot.h"

#include <QColor>
#include <cmath>
#include <gtest/gtest.h>

using namespace kit;

namespace {

// The colour at a local point of root in its rendering.
QColor colourAt(const QImage& image, const DisplayObject& root, double x, double y)
{
    // Rounds down rather than toward zero, so a local x of -0.5 lands in pixel column -1, not 0.
    // Adding root.origin() then turns local coordinates, which may be negative, into image
    // coordinates counted from the picture's top left corner.
    const QPoint p = QPoint(int(std::floor(x)), int(std::floor(y))) + root.origin();
    // A point off the picture reads as fully transparent. Compared with an opaque colour, its
    // alpha differs by 255, so a sample taken outside the image fails near() instead of reading an
    // invalid pixel.
    if (!image.rect().contains(p))
        return QColor(0, 0, 0, 0);
    // fromRgba keeps the pixel's alpha; building a QColor directly from the QRgb would make it
    // opaque, and the half-transparent checks need the real value.
    return QColor::fromRgba(image.pixel(p));
}

// Compares channel by channel, alpha included, and the tolerance is inclusive: with the default,
// 128 against 134 matches and 128 against 135 does not. One channel out of range is enough to
// fail.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The result has no parent yet, so the caller has to hand it to addChild. The outline starts at
// local (0, 0) and x, y go into the position, which leaves the shape's own coordinates independent
// of where it is placed.
Shape* rect(double x, double y, double w, double h, quint32 colour, double alpha = 1)
{
    auto* s = new Shape;
    s->graphics().beginFill(colour, alpha);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    s->setPosition(x, y);
    return s;
}

// A five-pointed star in a size x size box, as the rating control draws it.
void drawStar(Graphics& g, double size, quint32 colour)
{
    // Drops what was drawn before, so calling this again on the same graphics replaces the star
    // instead of adding a second one.
    g.clear();
    g.beginFill(colour);
    const double r = size / 2;
    for (int k = 0; k < 10; ++k) {
        // Ten corners, 36 degrees apart, starting at -90 degrees. As y grows downwards, that is
        // the top tip: for size 32 the first point is (16, 0).
        const double angle = -M_PI / 2 + k * M_PI / 5;
        // Even corners are tips on the full radius, odd ones the notches between them. For size 32
        // that gives 16 and 6.4.
        const double radius = k % 2 ? r * 0.4 : r;
        const double x = r + radius * std::cos(angle);
        const double y = r + radius * std::sin(angle);
        k == 0 ? g.moveTo(x, y) : g.lineTo(x, y);
    }
    g.endFill();
}

} // namespace

TEST(Rendering, FillsLinesAndGradients)
{
    Sprite root;
    root.graphics().beginFill(0xFFFFFF);
    root.graphics().drawRect(0, 0, 200, 100);
    root.graphics().endFill();
    auto* invisible = rect(10, 10, 30, 30, 0xFF00FF, 0); // sizes, draws nothing
    root.addChild(invisible);
    auto* lines = new Shape;
    lines->graphics().lineStyle(2, 0x000000);
    lines->graphics().moveTo(50, 10);
    lines->graphics().lineTo(90, 10);
    root.addChild(lines);
    auto* gradient = new Shape;
    // The gradient box covers the same area as the rectangle drawn below, so pure red falls on its
    // left edge, x = 100, and pure blue on its right edge, x = 200. The samples at 102 and 197 are
    // about 2.5 percent in from either end, where the main channel is still near 249; hence the
    // limit of 230.
    gradient->graphics().beginGradientFill(GradientType::Linear, {0xFF0000, 0x0000FF}, {1, 1}, {0, 255},
                                           GradientBox{100, 40, 0, 100, 50});
    gradient->graphics().drawRect(100, 50, 100, 40);
    gradient->graphics().endFill();
    root.addChild(gradient);
    auto* circle = new Shape;
    circle->graphics().beginFill(0x00AA00);
    circle->graphics().drawCircle(30, 70, 20);
    circle->graphics().endFill();
    root.addChild(circle);

    const QImage image = test::renderToImage(root);
    test::saveScreenshot(root, "rendering-fills");
    EXPECT_TRUE(near(colourAt(image, root, 20, 20), Qt::white)) << "alpha 0 draws nothing";
    EXPECT_TRUE(near(colourAt(image, root, 70, 10), Qt::black));
    EXPECT_TRUE(near(colourAt(image, root, 70, 14), Qt::white));
    EXPECT_GT(colourAt(image, root, 102, 70).red(), 230);
    EXPECT_GT(colourAt(image, root, 197, 70).blue(), 230);
    EXPECT_TRUE(near(colourAt(image, root, 30, 70), QColor(0x00, 0xAA, 0x00)));
    // This point is inside the circle's bounding box but 18 pixels from the centre in both
    // directions, about 25.5 in all against a radius of 20. A circle filled as a square would fail
    // here.
    EXPECT_TRUE(near(colourAt(image, root, 12, 52), Qt::white)) << "outside the circle";
    // Transparent fills still count towards the size, so a shape can take up room without being
    // seen.
    EXPECT_DOUBLE_EQ(invisible->width(), 30);
}

TEST(Rendering, LaterChildrenPaintOnTop)
{
    Sprite root;
    root.addChild(rect(0, 0, 40, 40, 0xFF0000));
    // The two squares overlap from 20 to 40 in both directions, so (30, 30) belongs to both and
    // shows whichever is painted last.
    auto* top = root.addChild(rect(20, 20, 40, 40, 0x0000FF));
    QImage image = test::renderToImage(root);
    EXPECT_TRUE(near(colourAt(image, root, 30, 30), Qt::blue));
    // Index 0 is the bottom of the paint order. The image is a snapshot, so it has to be rendered
    // again before the new order can be seen.
    root.setChildIndex(top, 0);
    image = test::renderToImage(root);
    EXPECT_TRUE(near(colourAt(image, root, 30, 30), Qt::red));
}

TEST(Rendering, AlphaVisibilityAndContentOutsideTheParent)
{
    Sprite root;
    root.addChild(rect(0, 0, 100, 50, 0xFFFFFF));
    auto* half = root.addChild(rect(0, 0, 40, 40, 0x000000));
    // Black at half alpha over white gives 255 * 0.5, about 128 in each channel, which is what the
    // grey sample below expects.
    half->set_alpha(0.5);
    auto* hidden = root.addChild(rect(50, 0, 40, 40, 0xFF0000));
    hidden->set_visible(false);
    // Cast back to Sprite because the holder needs to take a child of its own.
    auto* holder = static_cast<Sprite*>(root.addChild(new Sprite));
    holder->setPosition(60, 10);
    holder->addChild(rect(-10, 30, 10, 10, 0x00FF00)); // left of and below its parent's origin
    const QImage image = test::renderToImage(root);
    const QColor grey = colourAt(image, root, 20, 20);
    EXPECT_NEAR(grey.red(), 128, 8);
    // The point lies inside the hidden square, which spans x 50 to 90 and y 0 to 40, so white here
    // can only be the backdrop.
    EXPECT_TRUE(near(colourAt(image, root, 70, 20), Qt::white)) << "invisible children draw nothing";
    // The holder is at (60, 10) and its child at (-10, 30), so the green square covers x 50 to 60
    // and y 40 to 50. It would be lost if drawing were cut off at the holder's own origin.
    EXPECT_TRUE(near(colourAt(image, root, 55, 45), Qt::green));
}

TEST(Rendering, GlowReachesOutsideTheObject)
{
    Sprite root;
    root.addChild(rect(0, 0, 120, 80, 0xFFFFFF));
    // The field is as white as the backdrop, so any colour around it must come from the glow.
    auto* field = root.addChild(rect(30, 20, 60, 40, 0xFFFFFF));
    field->set_filters({GlowFilter{0x27A5EC, 1, 8, 8, 2, false}});
    const QImage image = test::renderToImage(root);
    test::saveScreenshot(root, "rendering-glow");
    // The field's left edge is at x = 30, so this sample is 3 pixels outside it. The glow colour
    // has little red (0x27) and much blue (0xEC), so over white it pulls red down far more than
    // blue, which the next two checks rely on.
    const QColor outside = colourAt(image, root, 27, 40);
    EXPECT_LT(outside.red(), 200) << "tinted by the glow";
    EXPECT_GT(outside.blue(), outside.red());
    // The middle of the field stays white: an outer glow must not tint the object it surrounds.
    EXPECT_TRUE(near(colourAt(image, root, 60, 40), Qt::white));
    EXPECT_TRUE(near(colourAt(image, root, 5, 5), Qt::white)) << "beyond the blur";
}

TEST(Rendering, InnerGlowStaysInsideTheShape)
{
    Sprite root;
    root.addChild(rect(0, 0, 100, 60, 0xFFFFFF));
    auto* panel = root.addChild(rect(20, 10, 60, 40, 0xFFFFFF));
    // The last value is true here and false in the outer glow test; it turns the glow inwards.
    panel->set_filters({GlowFilter{0xFF0000, 1, 8, 8, 2, true}});
    const QImage image = test::renderToImage(root);
    test::saveScreenshot(root, "rendering-inner-glow");
    // The panel spans x 20 to 80, so this is the second pixel column inside its left edge. Red
    // over white leaves the red channel at 255 and lowers blue, so the gap between the two
    // measures the tint.
    const QColor edge = colourAt(image, root, 21, 30);
    EXPECT_GT(edge.red(), edge.blue() + 40) << "red inside the edge";
    // The centre is 20 pixels from the nearest edge. The wider tolerance allows for a faint
    // remainder of the blur.
    EXPECT_TRUE(near(colourAt(image, root, 50, 30), Qt::white, 12)) << "the middle stays clear";
    EXPECT_TRUE(near(colourAt(image, root, 17, 30), Qt::white)) << "nothing outside";
}

TEST(Rendering, MaskShowsTheLeftPartOfAStar)
{
    // The rating control's half star: a full grey star, a gold star clipped to its left half.
    Sprite star;
    auto* base = new Shape;
    drawStar(base->graphics(), 32, 0xCCCCCC);
    auto* fill = new Shape;
    drawStar(fill->graphics(), 32, 0xFFD700);
    auto* clip = new Shape;
    // The clip is red and is added last, so if it were painted like an ordinary child it would
    // cover the gold half and the first sample would show it.
    clip->graphics().beginFill(0xFF0000);
    clip->graphics().drawRect(0, 0, 16, 32);
    clip->graphics().endFill();
    star.addChild(base);
    star.addChild(fill);
    star.addChild(clip);
    // The clip covers x 0 to 16 of the 32 pixel star, so gold survives only there. To the right of
    // it the grey star underneath shows through.
    fill->set_mask(clip);
    const QImage image = test::renderToImage(star);
    test::saveScreenshot(star, "rendering-half-star");
    EXPECT_TRUE(near(colourAt(image, star, 12, 18), QColor(0xFF, 0xD7, 0x00)));
    EXPECT_TRUE(near(colourAt(image, star, 20, 18), QColor(0xCC, 0xCC, 0xCC)));
    EXPECT_FALSE(near(colourAt(image, star, 12, 18), Qt::red)) << "the clip itself is not drawn";
}

TEST(Rendering, RotatedTickInItsBox)
{
    // A check mark: two bars turned 45 degrees about the box's centre.
    Sprite box;
    box.graphics().beginFill(0xFFFFFF);
    box.graphics().drawRect(0, 0, 20, 20);
    box.graphics().endFill();
    auto* tick = new Shape;
    tick->graphics().beginFill(0x333333);
    // Both bars are drawn around local (0, 0), because rotation turns about that point; the
    // position (10, 10) then puts it in the middle of the 20 x 20 box. This long bar runs from y
    // -8 to 6, the short one crosses its foot.
    tick->graphics().drawRect(-1, -8, 3, 14);
    tick->graphics().endFill();
    tick->graphics().beginFill(0x333333);
    tick->graphics().drawRect(-5, 3, 5, 3);
    tick->graphics().endFill();
    tick->setPosition(10, 10);
    tick->set_rotation(45);
    box.addChild(tick);
    const QImage image = test::renderToImage(box);
    test::saveScreenshot(box, "rendering-tick");
    // The long bar now runs from the lower left to the upper right.
    EXPECT_TRUE(near(colourAt(image, box, 14, 6), QColor(0x33, 0x33, 0x33), 40));
    // Without the rotation the long bar would cover this point, as it would stand upright over x 9
    // to 12 and y 2 to 16. White here therefore shows that the turn took place; the wide tolerance
    // leaves room for softened edges.
    EXPECT_TRUE(near(colourAt(image, box, 10, 3), Qt::white, 40));
}

TEST(Rendering, BitmapsScaleWithOrWithoutSmoothing)
{
    // Two pixels side by side, the left black, the right made white on the next line.
    BitmapData pixels(2, 1, false, 0xFF000000);
    pixels.setPixel32(1, 0, 0xFFFFFFFF);
    Bitmap bitmap(pixels);
    EXPECT_DOUBLE_EQ(bitmap.width(), 2);
    // Setting the size changes the scale, not the pixels: 20 over a source width of 2 gives a
    // scaleX of 10. Each source pixel then covers ten columns, black 0 to 9 and white 10 to 19.
    bitmap.set_width(20);
    bitmap.set_height(10);
    EXPECT_DOUBLE_EQ(bitmap.scaleX(), 10);
    QImage image = test::renderToImage(bitmap);
    EXPECT_TRUE(near(colourAt(image, bitmap, 8, 5), Qt::black)) << "nearest pixel without smoothing";
    EXPECT_TRUE(near(colourAt(image, bitmap, 11, 5), Qt::white));
    bitmap.set_smoothing(true);
    image = test::renderToImage(bitmap);
    // Column 9 touches the seam between the two pixels. Smoothing mixes them there, so the value
    // has to be clear of both black and white; without smoothing it would be plain black.
    const QColor blend = colourAt(image, bitmap, 9, 5);
    EXPECT_GT(blend.red(), 40);
    EXPECT_LT(blend.red(), 215);
}

TEST(Rendering, AHalfTransparentContainerDrawsItsChildren)
{
    // A disabled control is dimmed as a whole: what it holds must show at its alpha.
    Sprite root;
    root.addChild(rect(0, 0, 100, 50, 0xFFFFFF));
    auto* dimmed = static_cast<Sprite*>(root.addChild(new Sprite));
    dimmed->setPosition(10, 5);
    auto* inner = static_cast<Sprite*>(dimmed->addChild(new Sprite));
    inner->addChild(rect(0, 0, 40, 40, 0x000000));
    dimmed->addChild(rect(50, 0, 30, 40, 0x0000FF));
    // Only the outer container is dimmed; everything inside keeps its own alpha of 1. The half
    // alpha therefore has to reach both the direct child and the square nested one level deeper.
    dimmed->set_alpha(0.5);
    const QImage image = test::renderToImage(root);
    test::saveScreenshot(root, "rendering-half-transparent-container");
    EXPECT_NEAR(colourAt(image, root, 30, 25).red(), 128, 8) << "a grandchild at half alpha";
    // With the container at x = 10, the blue child covers x 60 to 90. Half blue over white keeps
    // blue at 255 and brings red down to about 128.
    const QColor blue = colourAt(image, root, 75, 25);
    EXPECT_NEAR(blue.red(), 128, 8) << "a child at half alpha";
    EXPECT_NEAR(blue.blue(), 255, 8);
    EXPECT_TRUE(near(colourAt(image, root, 95, 25), Qt::white)) << "nothing drawn beyond the children";

    // Taken alone, on a transparent background: black and blue at half alpha.
    const QImage alone = test::renderToImage(*dimmed).convertToFormat(QImage::Format_ARGB32);
    // Points are now in the container's own space, without its (10, 5) offset. The colours stay
    // pure and only alpha drops to 128, because there is no backdrop to mix with; the alpha of the
    // rendered object itself is applied too.
    EXPECT_TRUE(near(colourAt(alone, *dimmed, 20, 20), QColor(0, 0, 0, 128)));
    EXPECT_TRUE(near(colourAt(alone, *dimmed, 60, 20), QColor(0, 0, 255, 128)));
}
