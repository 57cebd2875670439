// The display list: child operations, bubbling, stage membership, geometry and hit testing.
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Shape.h"
#include "kit/display/Sprite.h"
#include "kit/events/MouseEvent.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace kit;

namespace {

// Draws the rectangle from the sprite's own origin and then moves the sprite, so x and y are in
// the parent's coordinates. The fill is what gives the sprite its size and makes it hittable. The
// new sprite has no parent, so the caller has to add it to one.
Sprite* box(double x, double y, double w, double h, quint32 colour = 0x336699)
{
    auto* s = new Sprite;
    s->graphics().beginFill(colour);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    s->setPosition(x, y);
    return s;
}

struct StageFixture : ::testing::Test {
    WindowAttributes attributes()
    {
        WindowAttributes a;
        a.width = 400;
        a.height = 300;
        a.hidden = true;
        return a;
    }
    // Must be declared before the stage reference, which is read from it during construction.
    std::unique_ptr<Window> window = std::make_unique<Window>(attributes());
    Stage& stage = *window->stage();
};

} // namespace

TEST(DisplayObjectContainer, ChildOperationsKeepOrder)
{
    Sprite root;
    auto* a = root.addChild(new Sprite);
    auto* b = root.addChild(new Sprite);
    // Inserting at 0 pushes the others up, so the order is now c a b, with a at 1 and b at 2.
    auto* c = root.addChildAt(new Sprite, 0);
    EXPECT_EQ(root.numChildren(), 3);
    EXPECT_EQ(root.getChildAt(0), c);
    EXPECT_EQ(root.getChildIndex(a), 1);
    EXPECT_EQ(root.getChildIndex(b), 2);

    root.setChildIndex(c, 2); // a b c
    EXPECT_EQ(root.getChildAt(2), c);
    root.addChild(a); // re-adding moves to the top: b c a
    EXPECT_EQ(root.getChildAt(2), a);
    EXPECT_EQ(root.getChildAt(0), b);

    EXPECT_TRUE(root.contains(a));
    EXPECT_TRUE(root.contains(&root));
    // Lookups do not throw: an index past the end gives a null pointer, and an object that is not
    // a child gives -1.
    EXPECT_EQ(root.getChildAt(7), nullptr);
    EXPECT_EQ(root.getChildIndex(&root), -1);

    // A removed child is no longer owned by the container, so the unique_ptr takes it over and
    // deletes it.
    std::unique_ptr<DisplayObject> removed(root.removeChildAt(1)); // c
    EXPECT_EQ(removed.get(), c);
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(root.numChildren(), 2);

    Sprite stranger;
    EXPECT_EQ(root.removeChild(&stranger), &stranger); // not a child: untouched
    EXPECT_EQ(root.numChildren(), 2);
}

TEST(DisplayObjectContainer, RejectsCyclesAndBadIndexes)
{
    Sprite root;
    auto* child = static_cast<Sprite*>(root.addChild(new Sprite));
    EXPECT_THROW(child->addChild(&root), std::invalid_argument);
    EXPECT_THROW(root.addChild(&root), std::invalid_argument);
    // The add below fails, so the sprite keeps no parent and still belongs to the test; the
    // unique_ptr frees it.
    auto extra = std::make_unique<Sprite>();
    EXPECT_THROW(root.addChildAt(extra.get(), 5), std::out_of_range);
    EXPECT_EQ(extra->parent(), nullptr);
}

TEST(DisplayObjectContainer, MovingAChildTakesItFromTheOldParent)
{
    Sprite a;
    Sprite b;
    auto* child = a.addChild(new Sprite);
    // No removeChild() comes first: adding to the new parent takes the child off the old one's
    // list.
    b.addChild(child);
    EXPECT_EQ(a.numChildren(), 0);
    EXPECT_EQ(child->parent(), &b);
}

TEST(DisplayObjectContainer, RemoveChildrenTakesAnInclusiveRange)
{
    Sprite root;
    std::vector<DisplayObject*> kids;
    for (int i = 0; i < 5; ++i)
        kids.push_back(root.addChild(new Sprite));
    // Both ends count, so indexes 1, 2 and 3 go and the first and last of the five stay.
    root.removeChildren(1, 3);
    EXPECT_EQ(root.numChildren(), 2);
    EXPECT_EQ(root.getChildAt(0), kids[0]);
    EXPECT_EQ(root.getChildAt(1), kids[4]);
    // The removed children are handed back alive, so the test has to delete them itself.
    for (int i = 1; i <= 3; ++i)
        delete kids[static_cast<size_t>(i)];
}

TEST(DisplayObjectContainer, DeletingAChildTakesItOffTheList)
{
    struct Counting : Sprite {
        int deleted = 0;
        // Called when a child is destroyed instead of being removed through the container.
        void childDeleted() override { ++deleted; }
    };
    Counting root;
    auto* child = new Shape;
    child->graphics().beginFill(0);
    child->graphics().drawRect(0, 0, 50, 50);
    child->graphics().endFill();
    root.addChild(child);
    EXPECT_GE(root.QWidget::width(), 50);
    // The child is deleted directly, without removeChild(), so the parent has to notice it and
    // shrink by itself.
    delete child;
    EXPECT_EQ(root.numChildren(), 0);
    EXPECT_EQ(root.deleted, 1);
    EXPECT_EQ(root.QWidget::width(), 0); // its area went with it
}

TEST(DisplayObject, EventsBubbleAlongDisplayParents)
{
    Sprite root;
    auto* middle = static_cast<Sprite*>(root.addChild(new Sprite));
    auto* leaf = middle->addChild(new Sprite);
    QStringList heard;
    root.addEventListener("ping", [&](Event& e) {
        heard << "root";
        // The target stays the leaf all the way up, while the current target is the object whose
        // listener is running.
        EXPECT_EQ(e.target(), leaf);
        EXPECT_EQ(e.currentTarget(), &root);
    });
    middle->addEventListener("ping", [&](Event&) { heard << "middle"; });
    // The second argument makes the event bubble. It then passes the middle sprite before the
    // root.
    Event ping("ping", true);
    leaf->dispatchEvent(ping);
    EXPECT_EQ(heard, QStringList({"middle", "root"}));
}

TEST(Shape, MeasuresItsFillsNotItsStrokes)
{
    // An icon sized by an invisible rectangle while its strokes reach beyond it.
    Shape marker;
    marker.graphics().lineStyle(1, 0xCC0000);
    marker.graphics().moveTo(8, 0.5);
    marker.graphics().lineTo(8, 6.5);
    marker.graphics().moveTo(5, 1.5);
    marker.graphics().lineTo(11, 5.5);
    // Turns the stroke off, so the rectangle that follows is a plain fill.
    marker.graphics().lineStyle();
    // An alpha of 0 draws nothing, but the fill still counts for the size: 8 by 7, although the
    // strokes reach x = 11.
    marker.graphics().beginFill(0xFF00FF, 0);
    marker.graphics().drawRect(0, 0, 8, 7);
    marker.graphics().endFill();
    EXPECT_DOUBLE_EQ(marker.width(), 8);
    EXPECT_DOUBLE_EQ(marker.height(), 7);
    // ...but its widget covers the strokes, so they are drawn.
    EXPECT_GE(marker.QWidget::width(), 11);

    Shape lines;
    lines.graphics().lineStyle(2, 0);
    lines.graphics().moveTo(0, 0);
    lines.graphics().lineTo(10, 0);
    // The line is 10 long and 2 thick, so it reaches 1 beyond each end: 10 + 1 + 1 = 12.
    EXPECT_DOUBLE_EQ(lines.width(), 12); // no fill: the lines with their thickness
}

TEST(Shape, ScaleAndRotationApplyToTheDrawing)
{
    Shape s;
    s.graphics().beginFill(0);
    s.graphics().drawRect(0, 0, 10, 20);
    s.graphics().endFill();
    s.set_scaleX(2);
    EXPECT_DOUBLE_EQ(s.width(), 20);
    // Setting a height changes the scale and not the drawing: 10 / 20 = 0.5.
    s.set_height(10);
    EXPECT_DOUBLE_EQ(s.scaleY(), 0.5);
    s.set_scaleX(1);
    s.set_scaleY(1);
    s.set_rotation(90);
    // A quarter turn swaps the sides of the 10 by 20 rectangle. The result goes through
    // trigonometry, hence the small tolerance.
    EXPECT_NEAR(s.width(), 20, 1e-9);
    EXPECT_NEAR(s.height(), 10, 1e-9);
    // Angles are brought back into one turn: 450 - 360 = 90.
    s.set_rotation(450);
    EXPECT_DOUBLE_EQ(s.rotation(), 90);
}

TEST(DisplayObject, ContentLeftOfTheOriginIsNotCutOff)
{
    Sprite parent;
    auto* tick = new Shape;
    tick->graphics().beginFill(0);
    tick->graphics().drawRect(-5, -8, 10, 10);
    tick->graphics().endFill();
    tick->setPosition(2, 3);
    parent.addChild(tick);
    // The child's widget starts at its drawn left edge, less the antialiasing margin.
    EXPECT_EQ(tick->QWidget::pos(), QPoint(-3, -5) + parent.origin() + QPoint(-1, -1));
    // The drawing starts at (-5, -8) and is moved by (2, 3), so its corner is at (-3, -5). With
    // the margin of 1 that is (-4, -6), and the parent shifts its origin by (4, 6) to make room.
    // The child's widget then lands at (-3 + 4 - 1, -5 + 6 - 1) = (0, 0).
    EXPECT_EQ(parent.origin(), QPoint(4, 6));
    // The reported bounds leave out both the shift and the margin.
    EXPECT_EQ(parent.getBounds(&parent), (Rectangle{-3, -5, 10, 10}));
}

TEST_F(StageFixture, AddedAndRemovedFromStageReachTheWholeSubtree)
{
    auto* outer = new Sprite;
    auto* inner = outer->addChild(new Sprite);
    QStringList log;
    outer->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { log << "outer+"; });
    inner->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) {
        log << "inner+";
        EXPECT_EQ(inner->stage(), &stage);
    });
    inner->addEventListener(Event::REMOVED_FROM_STAGE, [&](Event&) {
        log << "inner-";
        EXPECT_EQ(inner->stage(), &stage); // still on stage while it hears the removal
    });
    // Both sprites join through this one call, and the outer one hears of it before the inner one.
    stage.addChild(outer);
    EXPECT_EQ(log, QStringList({"outer+", "inner+"}));
    stage.removeChild(outer);
    EXPECT_EQ(log.last(), "inner-");
    EXPECT_EQ(inner->stage(), nullptr);
    // Removal from the stage gave the subtree back to the test; deleting the outer sprite takes
    // the inner one with it.
    delete outer;
}

TEST_F(StageFixture, PointerPassesThroughEmptyPartsOfAContainer)
{
    auto* below = stage.addChild(box(0, 0, 400, 300, 0xEEEEEE));
    auto* overlay = static_cast<Sprite*>(stage.addChild(new Sprite)); // transparent, no background
    auto* button = overlay->addChild(box(50, 50, 40, 20));
    EXPECT_EQ(stage.input().targetAt({60, 55}), button);
    // The overlay lies on top but draws nothing at this point, so the hit goes to the box beneath
    // it.
    EXPECT_EQ(stage.input().targetAt({200, 200}), below);

    overlay->set_mouseChildren(false); // hits on children now go to the overlay itself
    EXPECT_EQ(stage.input().targetAt({60, 55}), overlay);
    overlay->set_mouseEnabled(false); // and now to nothing of it
    EXPECT_EQ(stage.input().targetAt({60, 55}), below);

    below->set_visible(false);
    // An invisible object takes no hits, and the overlay is already out of play, so the stage
    // itself is left as the target.
    EXPECT_EQ(stage.input().targetAt({200, 200}), &stage);
}

TEST_F(StageFixture, ShapesAreHitForTheirParent)
{
    auto* star = static_cast<Sprite*>(stage.addChild(new Sprite));
    auto* drawing = new Shape;
    drawing->graphics().beginFill(0xFFD700);
    drawing->graphics().drawCircle(10, 10, 10);
    drawing->graphics().endFill();
    star->addChild(drawing);
    // A shape is never the target itself; its drawing makes the parent sprite hittable.
    EXPECT_EQ(stage.input().targetAt({10, 10}), star);
    // The point (1, 1) lies inside the circle's 20 by 20 box but about 12.7 from its centre at
    // (10, 10), beyond the radius of 10. The test therefore goes by the drawn form, not by the
    // box.
    EXPECT_EQ(stage.input().targetAt({1, 1}), &stage); // outside the circle
}

TEST_F(StageFixture, HitTestPointAndBounds)
{
    auto* parent = static_cast<Sprite*>(stage.addChild(new Sprite));
    parent->setPosition(100, 50);
    auto* child = parent->addChild(box(10, 10, 20, 20));
    // The offsets add up: 100 + 10 = 110 and 50 + 10 = 60.
    EXPECT_EQ(child->getBounds(&stage), (Rectangle{110, 60, 20, 20}));
    EXPECT_TRUE(child->hitTestPoint(115, 65));
    // The box spans 110 to 130 across, so 105 falls to the left of it, although it is inside the
    // parent's area.
    EXPECT_FALSE(child->hitTestPoint(105, 65));
    EXPECT_EQ(child->localToGlobal({1, 2}), (Point{111, 62}));
    EXPECT_EQ(child->globalToLocal({111, 62}), (Point{1, 2}));
}

TEST_F(StageFixture, MaskClipsHitsToTheMaskShape)
{
    auto* holder = static_cast<Sprite*>(stage.addChild(new Sprite));
    auto* content = static_cast<Sprite*>(holder->addChild(box(0, 0, 100, 40)));
    auto* clip = new Shape;
    clip->graphics().beginFill(0xFF0000);
    // The mask covers only the left half of the 100 wide content, so x = 25 is a hit and x = 75 is
    // not, until the mask is removed.
    clip->graphics().drawRect(0, 0, 50, 40);
    clip->graphics().endFill();
    holder->addChild(clip);
    content->set_mask(clip);
    EXPECT_EQ(content->mask(), clip);
    EXPECT_TRUE(clip->QWidget::isHidden()); // a mask is not drawn
    EXPECT_EQ(stage.input().targetAt({25, 20}), content);
    EXPECT_EQ(stage.input().targetAt({75, 20}), &stage);
    content->set_mask(nullptr);
    EXPECT_EQ(stage.input().targetAt({75, 20}), content);
}

namespace {

// A shell that puts whatever is added into an inner area once it has one, and uses the
// base operations for its own parts.
class Shell : public Sprite {
public:
    // Null until build() has run; this pointer alone decides which way the two overrides go.
    Sprite* inner = nullptr;

    void build()
    {
        inner = new Sprite;
        // The base version has to be named here. The pointer is already set, so a plain addChild()
        // would try to add the inner sprite to itself, which is rejected as a cycle.
        DisplayObjectContainer::addChild(inner);
    }
    DisplayObject* addChild(DisplayObject* child) override
    {
        return inner ? inner->addChild(child) : DisplayObjectContainer::addChild(child);
    }
    DisplayObject* removeChild(DisplayObject* child) override
    {
        return inner ? inner->removeChild(child) : DisplayObjectContainer::removeChild(child);
    }
};

} // namespace

TEST(DisplayObjectContainer, ChildOperationsCanBeRedirected)
{
    Shell shell;
    // There is no inner area yet, so this child lands on the shell itself and stays there after
    // build().
    auto* early = shell.addChild(new Sprite);
    shell.build();
    auto* late = shell.addChild(new Sprite);
    EXPECT_EQ(early->parent(), &shell);
    EXPECT_EQ(late->parent(), shell.inner);
    EXPECT_EQ(shell.numChildren(), 2); // early and inner: the counting is not redirected
    shell.removeChild(early);          // goes to the inner area, where early is not
    EXPECT_EQ(early->parent(), &shell);
    DisplayObjectContainer& base = shell;
    base.addChildAt(new Sprite, 0); // not overridden here: it acts on the shell itself
    EXPECT_EQ(shell.numChildren(), 3);
}

TEST(Shape, RoundRectanglesAndEllipsesMeasureTheirBox)
{
    Shape s;
    s.graphics().beginFill(0);
    s.graphics().drawRoundRect(5, 5, 40, 20, 10);
    s.graphics().drawEllipse(0, 30, 60, 10);
    s.graphics().endFill();
    // The round rectangle covers y 5 to 25 and the ellipse x 0 to 60 and y 30 to 40. Together they
    // span 60 by 35 from (0, 5).
    EXPECT_EQ(s.getBounds(&s), (Rectangle{0, 5, 60, 35}));
    s.graphics().clear();
    EXPECT_DOUBLE_EQ(s.width(), 0);
    EXPECT_TRUE(s.graphics().isEmpty());
}

TEST(DisplayObject, ListenersOfADestroyedOwnerAreNeverCalled)
{
    struct Owner : Sprite {
        int calls = 0;
        void onPing(Event&) { ++calls; }
    };
    Sprite source;
    auto* owner = new Owner;
    // Passing the owner along with its method ties the listener to the owner's lifetime, so the
    // delete below needs no removeEventListener() before it.
    source.addEventListener("ping", owner, &Owner::onPing);
    source.dispatchEvent("ping");
    EXPECT_EQ(owner->calls, 1);
    delete owner;
    source.dispatchEvent("ping"); // a use-after-free under ASan if it were called
    SUCCEED();
}

TEST_F(StageFixture, ClippingContainerCutsOffDrawingAndHits)
{
    struct Viewport : Sprite {
        bool clipsChildren() const override { return true; }
        // Together with clipsChildren() this sets the visible area. The viewport stands at (10,
        // 10), so it shows y 10 to 60: the point (20, 100) is inside the 200 high content but
        // outside the view.
        QRectF ownPaintBounds() const override { return QRectF(0, 0, 100, 50); }
    };
    auto* viewport = new Viewport;
    viewport->setPosition(10, 10);
    stage.addChild(viewport);
    auto* content = viewport->addChild(box(0, 0, 100, 200)); // scrolled content, taller than the view
    EXPECT_EQ(stage.input().targetAt({20, 20}), content);
    EXPECT_EQ(stage.input().targetAt({20, 100}), &stage);
    // The widget keeps the size of the view and does not grow with the taller content.
    EXPECT_EQ(viewport->QWidget::size(), QSize(100, 50));
}
