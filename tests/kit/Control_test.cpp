// The control base: initialisation, the validation cycle, sizes and common properties.
#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Shape.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace kit;

namespace {

// Records what the kit asks of it.
class Probe : public Control {
public:
    // The log is borrowed and may be null. Several probes can share one, which is how the tests
    // read the order of updates across a tree; it has to be alive whenever an update runs.
    explicit Probe(QStringList* log = nullptr, QString name = {}) : _log(log) { set_name(name); }

    int initializeCalls = 0;
    int updateCalls = 0;
    // Starts as true, so a false value proves that initialize() ran and found the control not yet
    // initialised.
    bool initializedDuringInitialize = true;
    InvalidationFlags seenAtUpdate;
    std::function<void()> onUpdate;

    using Control::saveMeasurements;

protected:
    void initialize() override
    {
        ++initializeCalls;
        initializedDuringInitialize = initialized();
    }
    void update() override
    {
        ++updateCalls;
        // Cleared on each call, so the field describes the latest update only and not the sum of
        // all updates.
        seenAtUpdate = {};
        for (InvalidationFlag f : {InvalidationFlag::DATA, InvalidationFlag::STYLES, InvalidationFlag::SIZE,
                                   InvalidationFlag::STATE, InvalidationFlag::LAYOUT}) {
            // The flags are read before Control::update() runs, while they still show what caused
            // this update.
            if (isInvalid(f))
                seenAtUpdate |= f;
        }
        if (_log)
            _log->append(name());
        // The hook runs after the name is logged and before the base update. A hook that throws
        // therefore leaves its log entry behind but skips Control::update().
        if (onUpdate)
            onUpdate();
        Control::update();
    }

private:
    QStringList* _log;
};

struct ControlOnStage : ::testing::Test {
    static WindowAttributes hidden()
    {
        WindowAttributes a;
        a.hidden = true;
        a.width = 300;
        a.height = 200;
        return a;
    }
    // Members are initialised in the order they are declared, so the window has to stay above the
    // stage reference that is taken from it. The window is hidden, and the tests drive frames
    // themselves with advanceFrame().
    std::unique_ptr<Window> window = std::make_unique<Window>(hidden());
    Stage& stage = *window->stage();
};

} // namespace

TEST_F(ControlOnStage, InitializesOnceWhenItJoinsTheStage)
{
    auto* probe = new Probe;
    int initializeEvents = 0;
    probe->addEventListener(Control::INITIALIZE, [&](Event&) {
        ++initializeEvents;
        // The event comes after initialize() has returned and the flag has been set, so a listener
        // sees a finished control.
        EXPECT_TRUE(probe->initialized());
    });
    EXPECT_FALSE(probe->initialized());
    stage.addChild(probe);
    EXPECT_EQ(probe->initializeCalls, 1);
    EXPECT_FALSE(probe->initializedDuringInitialize);
    EXPECT_TRUE(probe->initialized());
    EXPECT_EQ(initializeEvents, 1);

    // Leaving and rejoining the stage must not initialise the same control again: both counts stay
    // at 1.
    stage.removeChild(probe);
    stage.addChild(probe);
    EXPECT_EQ(probe->initializeCalls, 1);
    EXPECT_EQ(initializeEvents, 1);
}

TEST(Control, InitializesAtFirstValidationOffStage)
{
    Probe probe;
    // Without a stage there is no frame to wait for, so validateNow() has to initialise the
    // control first and then update it.
    probe.validateNow();
    EXPECT_EQ(probe.initializeCalls, 1);
    EXPECT_EQ(probe.updateCalls, 1);
    // Every flag is invalid at the first update.
    EXPECT_EQ(probe.seenAtUpdate, InvalidationFlag::DATA | InvalidationFlag::STYLES | InvalidationFlag::SIZE |
                                      InvalidationFlag::STATE | InvalidationFlag::LAYOUT);
    probe.validateNow(); // nothing invalid: no update
    EXPECT_EQ(probe.updateCalls, 1);
    probe.setInvalid(InvalidationFlag::DATA);
    EXPECT_TRUE(probe.isInvalid(InvalidationFlag::DATA));
    EXPECT_FALSE(probe.isInvalid(InvalidationFlag::SIZE));
    // Only DATA was set since the last update, so the second update must see that flag alone.
    probe.validateNow();
    EXPECT_EQ(probe.updateCalls, 2);
    EXPECT_EQ(probe.seenAtUpdate, InvalidationFlags(InvalidationFlag::DATA));
    EXPECT_FALSE(probe.isInvalid());
}

TEST_F(ControlOnStage, OnePassPerFrameParentsBeforeChildren)
{
    QStringList log;
    auto* parent = new Probe(&log, "parent");
    auto* child = new Probe(&log, "child");
    auto* grandchild = new Probe(&log, "grandchild");
    // The tree is put together from the bottom up, so the parent-first order expected below cannot
    // simply be the order in which the children were added.
    child->addChild(grandchild);
    parent->addChild(child);
    stage.addChild(parent);
    EXPECT_TRUE(stage.frameClockActive());
    EXPECT_TRUE(log.isEmpty()); // nothing before the frame
    stage.advanceFrame();
    EXPECT_EQ(log, QStringList({"parent", "child", "grandchild"}));

    log.clear();
    // The deeper control is invalidated first, yet the parent must still be updated first. The
    // child between them was not invalidated and so is missing from the log.
    grandchild->setInvalid(InvalidationFlag::DATA);
    parent->setInvalid(InvalidationFlag::DATA);
    stage.advanceFrame();
    EXPECT_EQ(log, QStringList({"parent", "grandchild"}));
    EXPECT_FALSE(stage.frameClockActive()); // idle: costs nothing
}

TEST_F(ControlOnStage, InvalidationDuringThePassGoesToThisPassOnlyWhenLater)
{
    QStringList log;
    auto* parent = new Probe(&log, "parent");
    auto* child = new Probe(&log, "child");
    parent->addChild(child);
    stage.addChild(parent);
    stage.advanceFrame();
    // The first frame has validated both probes, so what is logged from here on comes only from
    // the invalidations below.
    log.clear();

    // The parent invalidates its child (later in the order): same pass.
    parent->onUpdate = [&] { child->setInvalid(InvalidationFlag::SIZE); };
    parent->setInvalid(InvalidationFlag::DATA);
    stage.advanceFrame();
    EXPECT_EQ(log, QStringList({"parent", "child"}));

    // The child invalidates its parent (earlier) and itself: both wait for the next frame.
    log.clear();
    parent->onUpdate = nullptr;
    int rounds = 0;
    // In the first frame the child runs round 1 and invalidates both, which adds "child". The
    // second frame adds "parent" and "child" in round 2, again invalidating both. The third runs
    // round 3, which invalidates nothing, so the fourth has no work and rounds stays at 3.
    child->onUpdate = [&] {
        if (++rounds < 3) {
            parent->setInvalid(InvalidationFlag::DATA);
            child->setInvalid(InvalidationFlag::DATA);
        }
    };
    child->setInvalid(InvalidationFlag::DATA);
    stage.advanceFrame();
    EXPECT_EQ(log, QStringList({"child"}));
    stage.advanceFrame();
    EXPECT_EQ(log, QStringList({"child", "parent", "child"}));
    stage.advanceFrame();
    stage.advanceFrame();
    EXPECT_EQ(rounds, 3);
    EXPECT_TRUE(stage.validationQueue().empty());
}

TEST_F(ControlOnStage, AnUpdateThatThrowsDoesNotStopThePass)
{
    QStringList log;
    auto* bad = new Probe(&log, "bad");
    auto* good = new Probe(&log, "good");
    bad->onUpdate = [] { throw std::runtime_error("broken update"); };
    stage.addChild(bad);
    stage.addChild(good);
    stage.advanceFrame();
    EXPECT_TRUE(log.contains("good"));
    // The throw skipped Control::update(), so the flags have to be cleared without its help.
    // Otherwise the broken control would be tried, and would throw, in every frame.
    EXPECT_FALSE(bad->isInvalid()); // not retried every frame
}

TEST(Control, SizesExplicitMeasuredAndLimited)
{
    Probe probe;
    int resizes = 0;
    probe.addEventListener(Event::RESIZE, [&](Event&) { ++resizes; });
    // The return value tells whether the size changed: true for the first 120 by 30, false when
    // the same numbers are saved again.
    EXPECT_TRUE(probe.saveMeasurements(120, 30));
    EXPECT_DOUBLE_EQ(probe.width(), 120);
    EXPECT_EQ(resizes, 1);
    EXPECT_FALSE(probe.saveMeasurements(120, 30));

    probe.set_maxWidth(100);
    // The measured width of 120 is cut to the maximum of 100. Below, the measured height of 30 is
    // raised to the minimum of 40 in the same way.
    probe.saveMeasurements(120, 30);
    EXPECT_DOUBLE_EQ(probe.width(), 100);
    probe.set_minHeight(40);
    probe.saveMeasurements(120, 30);
    EXPECT_DOUBLE_EQ(probe.height(), 40);

    // Clears the flags left from the start, so that the SIZE flag checked below can only come from
    // set_width().
    probe.validateNow();
    probe.set_width(250); // explicit wins over measurement and takes effect at once
    // The maximum of 100 is still set, but it does not hold back an explicit width: 250 stays 250.
    EXPECT_DOUBLE_EQ(probe.width(), 250);
    EXPECT_TRUE(probe.isInvalid(InvalidationFlag::SIZE));
    probe.saveMeasurements(120, 30);
    EXPECT_DOUBLE_EQ(probe.width(), 250);
    probe.validateNow();
    const int before = resizes;
    probe.set_width(250); // equal value: nothing
    EXPECT_EQ(resizes, before);
    EXPECT_FALSE(probe.isInvalid());
    // Dropping the explicit width lets measurements count again, and 80 lies under the maximum of
    // 100.
    probe.resetWidth();
    probe.saveMeasurements(80, 30);
    EXPECT_DOUBLE_EQ(probe.width(), 80);
}

TEST(Control, SettersIgnoreEqualValues)
{
    Probe probe;
    // A new control starts with all flags invalid, so they are cleared before the setters are
    // tried.
    probe.validateNow();
    int layoutChanges = 0;
    probe.addEventListener(Control::LAYOUT_DATA_CHANGE, [&](Event&) { ++layoutChanges; });
    // These three calls repeat the defaults: enabled, included in the layout, and no variant.
    probe.set_enabled(true);
    probe.set_includeInLayout(true);
    probe.set_variant({});
    EXPECT_FALSE(probe.isInvalid());
    EXPECT_EQ(layoutChanges, 0);
    probe.set_enabled(false);
    EXPECT_TRUE(probe.isInvalid(InvalidationFlag::STATE));
    probe.set_includeInLayout(false);
    EXPECT_EQ(layoutChanges, 1);
    EXPECT_TRUE(probe.visible()); // independent of visibility
}

TEST(Control, LayoutDataChangesAreAnnounced)
{
    struct Percent : LayoutData {
        // The number is not stored; changed() alone is what the control has to hear.
        void set(double) { changed(); }
    };
    Probe probe;
    int changes = 0;
    probe.addEventListener(Control::LAYOUT_DATA_CHANGE, [&](Event&) { ++changes; });
    auto data = std::make_shared<Percent>();
    probe.set_layoutData(data);
    EXPECT_EQ(changes, 1);
    data->set(50);
    EXPECT_EQ(changes, 2);
    // Taking the data away is itself the third change. The test still holds the old object, so it
    // can call set(60) on it and show that the count stays at 3.
    probe.set_layoutData(nullptr);
    data->set(60);
    EXPECT_EQ(changes, 3); // the old data no longer reports
}

TEST_F(ControlOnStage, DisabledControlTakesNoInput)
{
    auto* panel = new Probe;
    panel->setSize(200, 100);
    auto* inner = new Probe;
    inner->setSize(50, 50);
    // Only the inner probe has a fill. The panel draws nothing, so a point the inner probe does
    // not take falls through to the stage.
    inner->graphics().beginFill(0);
    inner->graphics().drawRect(0, 0, 50, 50);
    inner->graphics().endFill();
    panel->addChild(inner);
    stage.addChild(panel);
    EXPECT_EQ(stage.input().targetAt({10, 10}), inner);
    panel->set_enabled(false);
    EXPECT_TRUE(inner->enabled()); // its own property is untouched...
    EXPECT_FALSE(inner->isEnabled()); // ...but it takes no input
    EXPECT_EQ(stage.input().targetAt({10, 10}), &stage);
    panel->set_enabled(true);
    EXPECT_EQ(stage.input().targetAt({10, 10}), inner);
}

TEST_F(ControlOnStage, DisposeRemovesListenersAndEndsValidation)
{
    auto* probe = new Probe;
    stage.addChild(probe);
    stage.advanceFrame();
    int stageMoves = 0;
    int own = 0;
    // Lifts listen() to public so that the test can call it from outside.
    struct Open : Probe {
        using Control::listen;
    };
    auto* listener = new Open;
    stage.addChild(listener);
    // One listener sits on the stage and one on the control itself; dispose() has to remove both.
    listener->listen(&stage, "ping", [&](Event&) { ++stageMoves; });
    listener->addEventListener("pong", [&](Event&) { ++own; });
    listener->dispose();
    listener->dispose(); // twice is fine
    stage.dispatchEvent("ping");
    listener->dispatchEvent("pong");
    EXPECT_EQ(stageMoves, 0);
    EXPECT_EQ(own, 0);
    // The count is taken after dispose(), so the comparison shows that a later invalidation no
    // longer leads to an update, although the control is still on the stage.
    const int updates = listener->updateCalls;
    listener->setInvalid(InvalidationFlag::DATA);
    stage.advanceFrame();
    EXPECT_EQ(listener->updateCalls, updates);
}

TEST(Control, BackgroundSkinIsStretchedAndReplacedNotStacked)
{
    Probe probe;
    probe.setSize(80, 30);
    // Each skin is drawn at 10 by 10, so the 80 by 30 expected below can only come from stretching
    // it to the control.
    auto makeSkin = [] {
        auto* skin = new Shape;
        skin->graphics().beginFill(0xCCCCCC);
        skin->graphics().drawRect(0, 0, 10, 10);
        skin->graphics().endFill();
        return skin;
    };
    probe.set_backgroundSkin(makeSkin());
    probe.validateNow();
    EXPECT_DOUBLE_EQ(probe.backgroundSkin()->width(), 80);
    EXPECT_DOUBLE_EQ(probe.backgroundSkin()->height(), 30);
    EXPECT_EQ(probe.numChildren(), 0); // not one of the listed children
    // The QPointer turns null when the skin is destroyed, which makes it possible to check the
    // deletion without touching freed memory.
    QPointer<DisplayObject> first = probe.backgroundSkin();
    probe.set_backgroundSkin(makeSkin());
    EXPECT_NE(probe.backgroundSkin(), first.data());
    EXPECT_EQ(first->parent(), nullptr);
    // No event loop runs in this test, so the deferred deletion has to be delivered by hand. Until
    // then the old skin is detached but still alive, which is why its parent can be read above.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()); // the replaced skin is gone
    int skins = 0;
    // The skin is left out of numChildren(), so stacked skins would show only in the QObject
    // children.
    for (QObject* o : probe.children())
        skins += qobject_cast<Shape*>(o) ? 1 : 0;
    EXPECT_EQ(skins, 1);
}

TEST_F(ControlOnStage, ListenersItRegisteredGoWithTheControl)
{
    struct Open : Probe {
        using Control::listen;
    };
    auto* control = new Open;
    stage.addChild(control);
    int heard = 0;
    control->listen(&stage, "ping", [&](Event&) { ++heard; });
    stage.dispatchEvent("ping");
    // The control is deleted while it is still on the stage and without dispose(), so its
    // destruction alone has to remove the listener from the stage.
    delete control;
    stage.dispatchEvent("ping");
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(stage.hasEventListener("ping"));
}

TEST_F(ControlOnStage, MovingToAnotherStageTakesPendingValidationAlong)
{
    auto* probe = new Probe;
    stage.addChild(probe);
    stage.advanceFrame();
    // The flag is set while the probe is still on the first stage, so the pending work has to move
    // with it to the second. The first stage's next frame leaves the count at 1, and the second
    // stage's frame brings it to 2.
    probe->setInvalid(InvalidationFlag::DATA);
    Window other(hidden());
    other.stage()->addChild(probe);
    stage.advanceFrame();
    EXPECT_EQ(probe->updateCalls, 1); // not validated by the stage it left
    other.stage()->advanceFrame();
    EXPECT_EQ(probe->updateCalls, 2);
    // Taken off and deleted here, the probe does not depend on the second window, which goes away
    // at the end of this scope.
    other.stage()->removeChild(probe);
    delete probe;
}
