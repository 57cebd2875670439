// The image cropper: fitting, the crop area's geometry, moving and resizing it with the
// pointer within the picture, and rendering the chosen square from full-resolution pixels.
#include "ui/ImageCropper.h"

#include "app/ui/UiTest.h"
#include "kit/core/FocusOrder.h"
#include "kit/display/Bitmap.h"
#include "kit/display/Shape.h"
#include "kit/events/MouseEvent.h"
#include "kit/testing/Screenshot.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <algorithm>
#include <stdexcept>

using tesmora::ImageCropper;

namespace {

// Loads drawn test pictures into a 300 x 300 cropper and checks how they are fitted, how pointer
// and keys change the square crop area, and which pixels come out of it. Coordinates are local to
// the cropper; stagePoint turns them into window points for the pointer input. The area is held in
// shown pixels, so dividing by the scale leads back to the picture's own pixels. Loading a picture
// puts the area back in the middle, which the table-driven pointer tests use to give each case the
// same start. The keyboard test does the opposite and lets its cases build on each other.
constexpr QRgb GREEN = 0xFF00AA00;
constexpr QRgb RED = 0xFFDD0000;
constexpr QRgb BLUE = 0xFF0000DD;

// A green picture with a red and a blue half inside the given square, so a crop that is
// off by a few pixels shows green at its edges.
kit::BitmapData marked(int w, int h, QRect square)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(GREEN));
    QPainter p(&image);
    // Blue takes the width minus half, so an odd width is still covered without a gap: 5 gives 2
    // red and 3 blue columns.
    const int half = square.width() / 2;
    p.fillRect(QRect(square.x(), square.y(), half, square.height()), QColor::fromRgba(RED));
    p.fillRect(QRect(square.x() + half, square.y(), square.width() - half, square.height()), QColor::fromRgba(BLUE));
    // Painting has to be finished before the image is handed on, as the painter would otherwise
    // still be active on it.
    p.end();
    return kit::BitmapData(image);
}

// A picture of one colour, for tests that look at geometry and not at pixels.
kit::BitmapData plain(int w, int h)
{
    return kit::BitmapData(w, h, false, 0xFF336699);
}

bool near(QRgb a, QRgb b)
{
    return ui_test::near(QColor::fromRgba(a), QColor::fromRgba(b), 24);
}

struct ImageCropperTest : ui_test::WindowTest {
    ImageCropper* add()
    {
        auto* cropper = new ImageCropper;
        cropper->targetSquareSize = 300;
        cropper->setSize(300, 300);
        // An offset other than zero makes local and stage coordinates differ, so mixing them up
        // shows in the results.
        cropper->setPosition(10, 10);
        stage->addChild(cropper);
        stage->validateNow();
        return cropper;
    }
    // Presses at a local point of the cropper, moves by (dx, dy) and releases.
    void drag(ImageCropper& c, double x, double y, double dx, double dy)
    {
        const QPoint from = stagePoint(c, x, y);
        const QPoint to = from + QPoint(int(dx), int(dy));
        press(from);
        // A stop halfway makes the cropper handle two moves, and the result must still match the
        // whole displacement from the press. The integer division cuts toward zero, so -5 stops at
        // -2 first.
        moveTo(from + QPoint(int(dx) / 2, int(dy) / 2));
        moveTo(to);
        release(to);
    }
    static QRgb pixel(const kit::BitmapData& b, int x, int y) { return b.getPixel32(x, y); }
};

} // namespace

TEST_F(ImageCropperTest, FitsAWidePictureAndCentresTheCropArea)
{
    ImageCropper* c = add();
    // The marked square is the expected crop area in picture pixels. The picture is shown at scale
    // 0.5 from (0, 50), so the area at (90, 90) with side 120 starts at 90 / 0.5 = 180 and (90 -
    // 50) / 0.5 = 80, and its side is 120 / 0.5 = 240.
    c->loadImage(marked(600, 400, QRect(180, 80, 240, 240)));
    EXPECT_TRUE(c->hasImage());
    EXPECT_TRUE(c->croppingAvailable());
    EXPECT_DOUBLE_EQ(c->scale(), 0.5);
    EXPECT_EQ(c->bitmap()->x(), 0);
    // The width decides the scale, 300 / 600 = 0.5. The picture is then 200 high, which leaves
    // (300 - 200) / 2 = 50 above it.
    EXPECT_EQ(c->bitmap()->y(), 50);
    EXPECT_FALSE(c->bitmap()->smoothing());
    // The side is 0.6 of the shorter shown side, 0.6 * 200 = 120, and centring puts the corner at
    // 150 - 60 = 90.
    EXPECT_EQ(c->cropRect(), (kit::Rectangle{90, 90, 120, 120}));
    EXPECT_EQ(c->width(), 300);
    EXPECT_EQ(c->height(), 300);
    // Bottom to top: picture, overlay, frame, handle on the area's bottom-right corner.
    EXPECT_LT(c->getChildIndex(c->bitmap()), c->getChildIndex(c->overlay()));
    EXPECT_LT(c->getChildIndex(c->overlay()), c->getChildIndex(c->cropFrame()));
    EXPECT_LT(c->getChildIndex(c->cropFrame()), c->getChildIndex(c->resizeHandle()));
    EXPECT_EQ(c->resizeHandle()->x(), 210);
    EXPECT_EQ(c->resizeHandle()->y(), 210);

    // The picture's pixels (180, 80) to (420, 320): red and blue halves, no green at all.
    const kit::BitmapData thumb = c->cropImage(150, 150);
    ASSERT_EQ(thumb.width(), 150);
    ASSERT_EQ(thumb.height(), 150);
    // One output pixel stands for 240 / 150 = 1.6 picture pixels, and the halves meet at x 75. The
    // samples at 2 and 147 lie about three picture pixels inside the square, so a small shift of
    // the crop brings green into them.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {2, 147}, {60, 75}})
        EXPECT_TRUE(near(pixel(thumb, x, y), RED)) << x << "," << y << " " << std::hex << pixel(thumb, x, y);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{147, 2}, {147, 147}, {90, 75}})
        EXPECT_TRUE(near(pixel(thumb, x, y), BLUE)) << x << "," << y << " " << std::hex << pixel(thumb, x, y);

    // The surround is darkened by half, the frame is white, the crop area untouched.
    const QImage shot = kit::test::renderToImage(*c);
    // The point lies on the picture but left of the area. Green 0xAA at half brightness is 0x55.
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(shot, *c, 30, 150), QColor(0, 0x55, 0), 30)) << "surround";
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(shot, *c, 90, 150), QColor(255, 255, 255), 40)) << "frame";
    // Local x 120 is picture x 240, left of the middle at 300, so the undimmed colour is red.
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(shot, *c, 120, 150), QColor::fromRgba(RED), 30)) << "inside";
    kit::test::saveScreenshot(*c, QStringLiteral("image-cropper"));
}

TEST_F(ImageCropperTest, ASquarePictureHasNoCropAndRendersWhole)
{
    ImageCropper* c = add();
    c->loadImage(marked(1000, 1000, QRect(0, 0, 1000, 1000)));
    EXPECT_DOUBLE_EQ(c->scale(), 0.3);
    EXPECT_EQ(c->bitmap()->x(), 0);
    EXPECT_EQ(c->bitmap()->y(), 0);
    EXPECT_FALSE(c->croppingAvailable());
    // With a square picture these parts are not created at all, so callers must expect null from
    // the three getters.
    EXPECT_EQ(c->overlay(), nullptr);
    EXPECT_EQ(c->cropFrame(), nullptr);
    EXPECT_EQ(c->resizeHandle(), nullptr);
    drag(*c, 150, 150, 20, 20);
    EXPECT_FALSE(c->isDragging());
    // Without a crop area the whole picture is rendered: column 2 comes from about x 13 and column
    // 147 from about x 980, on either side of the colour change at 500.
    const kit::BitmapData whole = c->cropImage(150, 150);
    EXPECT_TRUE(near(pixel(whole, 2, 75), RED));
    EXPECT_TRUE(near(pixel(whole, 147, 75), BLUE));
}

TEST_F(ImageCropperTest, ASmallPictureIsNeverEnlargedAndItsEdgesWinOverTheMinimum)
{
    ImageCropper* c = add();
    c->loadImage(plain(100, 50));
    // Fitting would allow a scale of 3, but it is capped at 1. The picture is centred instead, at
    // (300 - 100) / 2 = 100 and (300 - 50) / 2 = 125.
    EXPECT_DOUBLE_EQ(c->scale(), 1.0);
    EXPECT_EQ(c->bitmap()->x(), 100);
    EXPECT_EQ(c->bitmap()->y(), 125);
    EXPECT_EQ(c->cropRect(), (kit::Rectangle{135, 135, 30, 30})) << "the first side is not raised to the minimum";
    // The handle sits at 135 + 30 = 165. Dragging by -5 asks for a side of 25, the minimum raises
    // that to 50, and the picture's bottom at 175 leaves only 175 - 135 = 40. The edge limit
    // therefore has to be applied after the minimum.
    drag(*c, 165, 165, -5, -5);
    EXPECT_EQ(c->cropRect().width, 40) << "raised to 50, then held by the bottom edge";
    EXPECT_EQ(c->cropRect().height, 40);
}

TEST_F(ImageCropperTest, DraggingStopsAtThePicturesEdges)
{
    ImageCropper* c = add();
    c->loadImage(plain(600, 400)); // shown at (0, 50), 300 x 200; area 120 at (90, 90)
    struct Case {
        const char* why;
        double dx, dy;
        kit::Rectangle expected;
    };
    // With side 120 the corner can go from 0 to 300 - 120 = 180 across and from 50 to 250 - 120 =
    // 130 down. A move of 200 to the right asks for 290 and stops at 180; the size never changes.
    const Case cases[] = {
        {"plain move", 30, 20, {120, 110, 120, 120}},
        {"past the right and bottom edges", 200, 150, {180, 130, 120, 120}},
        {"past the left and top edges", -150, -150, {0, 50, 120, 120}},
    };
    for (const Case& k : cases) {
        // Loading again puts the area back at (90, 90), so a case does not start where the last
        // one ended.
        c->loadImage(plain(600, 400));
        drag(*c, 150, 150, k.dx, k.dy);
        EXPECT_EQ(c->cropRect(), k.expected) << k.why;
        EXPECT_FALSE(c->isDragging()) << k.why;
    }

    c->loadImage(plain(600, 400));
    const QPoint border = stagePoint(*c, 90, 100);
    press(border);
    EXPECT_TRUE(c->isDragging()) << "a press on the border starts a move";
    release(border);
    // This point is on the picture but left of the area, which starts at 90.
    press(stagePoint(*c, 30, 150));
    EXPECT_FALSE(c->isDragging()) << "a press outside the area does nothing";
    EXPECT_FALSE(c->isResizing());
    release(stagePoint(*c, 30, 150));
}

TEST_F(ImageCropperTest, ResizingFromTheHandleKeepsTheMinimumAndTheEdges)
{
    ImageCropper* c = add();
    struct Case {
        const char* why;
        double dx, dy;
        double side;
    };
    // The side grows by the larger of dx and dy with their signs kept, and is then limited. For
    // (-30, -40) the larger is -30, giving 90; for (-40, 0) it is 0, so the side stays 120. For
    // (0, 90) the wanted 210 is cut to 250 - 90 = 160.
    const Case cases[] = {
        {"up and left shrinks", -30, -40, 90},
        {"far up and left stops at the minimum", -200, -200, 50},
        {"exactly left keeps the side (the other displacement is 0)", -40, 0, 120},
        {"exactly up keeps the side", 0, -40, 120},
        {"down grows to the bottom edge, the nearer one", 0, 90, 120 + 40},
        {"right and down grows by the larger displacement", 20, 10, 140},
    };
    for (const Case& k : cases) {
        c->loadImage(plain(600, 400)); // area 120 at (90, 90); room: 210 right, 160 down
        drag(*c, 210, 210, k.dx, k.dy);
        EXPECT_EQ(c->cropRect().width, k.side) << k.why;
        EXPECT_EQ(c->cropRect().height, k.side) << k.why;
        EXPECT_EQ(c->cropRect().x, 90) << k.why << ": the top-left corner stays";
        EXPECT_EQ(c->resizeHandle()->x(), 90 + k.side) << k.why;
        EXPECT_FALSE(c->isResizing()) << k.why;
    }
}

TEST_F(ImageCropperTest, ClearAndReloadEndAMoveAndItsStageListeners)
{
    ImageCropper* c = add();
    // Clearing a cropper that never had a picture is allowed, while rendering from it throws.
    c->clear();
    EXPECT_FALSE(c->hasImage());
    EXPECT_THROW(c->cropImage(150, 150), std::logic_error);

    // The stage may have move listeners of its own, so later counts are compared with this number
    // and not with zero.
    const int before = stage->listenerCount(kit::MouseEvent::MOUSE_MOVE);
    c->loadImage(plain(600, 400));
    press(stagePoint(*c, 150, 150));
    ASSERT_TRUE(c->isDragging());
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_MOVE), before + 1);

    // Loading while the button is down must end the move and remove its stage listeners; otherwise
    // the old drag would go on with the new picture.
    c->loadImage(plain(400, 600));
    EXPECT_FALSE(c->isDragging());
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_MOVE), before);
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_UP), 0);
    // A 400 x 600 picture is shown 200 wide, so it starts at (300 - 200) / 2 = 50.
    EXPECT_EQ(c->bitmap()->x(), 50) << "the new picture is shown";
    // Ends the press begun before the reload, so that the next press starts with the button up.
    release(stagePoint(*c, 150, 150));

    press(stagePoint(*c, 150, 150));
    c->clear();
    EXPECT_FALSE(c->hasImage());
    EXPECT_EQ(c->numChildren(), 0);
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_MOVE), before);
    release(stagePoint(*c, 150, 150));

    // Destroyed in the middle of a move: the stage keeps nothing of it.
    c->loadImage(plain(600, 400));
    press(stagePoint(*c, 150, 150));
    ASSERT_TRUE(c->isDragging());
    delete c;
    // Only the stage is asked from here on, as the cropper is gone. A listener left behind would
    // call into a deleted object at the next pointer move.
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_MOVE), before);
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_UP), 0);
    // The cropper can no longer convert coordinates, so the point is written out: local (150, 150)
    // plus its position (10, 10).
    release(QPoint(160, 160));
}

TEST_F(ImageCropperTest, ConfirmAndCancelReachTheHostsCallbacks)
{
    ImageCropper* c = add();
    c->loadImage(plain(600, 400));
    // The picture was loaded without callbacks, so both handlers have to cope with empty ones.
    c->onConfirmClick(); // no callbacks: nothing happens
    c->onCancelClick();

    QSize confirmed;
    bool cancelled = false;
    c->loadImage(plain(600, 400), [&](const kit::BitmapData& b) { confirmed = QSize(b.width(), b.height()); },
                 [&] { cancelled = true; });
    c->onConfirmClick();
    c->onCancelClick();
    // The area covers 120 / 0.5 = 240 picture pixels, so 200 is the size the result is rendered at
    // and not the size of the area.
    EXPECT_EQ(confirmed, QSize(200, 200));
    EXPECT_TRUE(cancelled);
}

// The keyboard alone picks the square too: the cropper is a Tab stop (while there is an
// area to move) with its ring; the arrows move the area by KEY_STEP, Shift with the arrows
// resizes it (Right and Down grow it, Left and Up shrink it), within the picture.
TEST_F(ImageCropperTest, TheArrowsMoveAndResizeTheAreaWithinThePicture)
{
    ImageCropper* c = add();
    c->loadImage(plain(400, 400));
    stage->validateNow();
    const std::vector<QWidget*> square = kit::focusOrder(stage);
    EXPECT_EQ(std::count(square.begin(), square.end(), c), 0) << "a square picture has no area to move";

    c->loadImage(plain(600, 400)); // shown at (0, 50), 300 x 200; area 120 at (90, 90)
    stage->validateNow();
    const std::vector<QWidget*> order = kit::focusOrder(stage);
    EXPECT_EQ(std::count(order.begin(), order.end(), c), 1) << "a Tab stop";
    c->setFocus(Qt::TabFocusReason);
    // Waits for the focus to arrive, because the keys are sent to the window and reach the cropper
    // only while it has focus.
    ASSERT_TRUE(testing_support::waitUntil([&] { return c->hasFocus(); }));
    EXPECT_TRUE(c->showsFocusRing());

    const double s = ImageCropper::KEY_STEP;
    ASSERT_EQ(s, 5) << "an arrow moves by a few pixels";
    // Each row starts from the area the row before it left, so rows cannot be reordered or removed
    // without working out the later ones again. From x 90, eighteen steps of 5 reach 180 and the
    // other 82 presses change nothing. Growing from (0, 50) stops at side 200, the picture's shown
    // height.
    const struct {
        const char* why;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int times;
        kit::Rectangle expected;
    } cases[] = {
        {"Right", Qt::Key_Right, {}, 1, {90 + s, 90, 120, 120}},
        {"Down", Qt::Key_Down, {}, 1, {90 + s, 90 + s, 120, 120}},
        {"Left", Qt::Key_Left, {}, 1, {90, 90 + s, 120, 120}},
        {"Up", Qt::Key_Up, {}, 1, {90, 90, 120, 120}},
        {"Shift+Right grows", Qt::Key_Right, Qt::ShiftModifier, 1, {90, 90, 120 + s, 120 + s}},
        {"Shift+Up shrinks", Qt::Key_Up, Qt::ShiftModifier, 1, {90, 90, 120, 120}},
        {"right to the picture's edge", Qt::Key_Right, {}, 100, {180, 90, 120, 120}},
        {"down to the picture's edge", Qt::Key_Down, {}, 100, {180, 130, 120, 120}},
        {"no room to grow in the corner", Qt::Key_Down, Qt::ShiftModifier, 3, {180, 130, 120, 120}},
        {"left to the picture's edge", Qt::Key_Left, {}, 100, {0, 130, 120, 120}},
        {"up to the picture's edge", Qt::Key_Up, {}, 100, {0, 50, 120, 120}},
        {"grows to the picture's bottom", Qt::Key_Right, Qt::ShiftModifier, 100, {0, 50, 200, 200}},
        {"shrinks to the minimum", Qt::Key_Left, Qt::ShiftModifier, 100, {0, 50, 50, 50}},
    };
    for (const auto& k : cases) {
        for (int i = 0; i < k.times; ++i)
            QTest::keyClick(handle, k.key, k.modifiers);
        EXPECT_EQ(c->cropRect(), k.expected) << k.why;
    }
    const kit::Shape* handleShape = c->resizeHandle();
    // The corner is the area's origin plus its side: 0 + 50 across and 50 + 50 = 100 down.
    EXPECT_EQ(handleShape->x(), 50);
    EXPECT_EQ(handleShape->y(), 100) << "the handle follows the area";
}
