/*
 * Exercises the kit's event dispatcher through small listeners that write into local counters,
 * strings and lists, which are compared after a synchronous dispatch. The first tests settle who
 * is called and in what order: priority, duplicates, destroyed owners, and changes made while an
 * event is being delivered. Node supplies a parent chain through bubbleParent, which the
 * propagation tests use to follow an event from its target upwards. The last ones cover reuse of
 * an event object, exceptions thrown by a listener and the bulk removal done by ScopedListeners.
 */
#include "kit/events/EventDispatcher.h"

#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/MainThread.h"

using namespace kit;

namespace {

class Node : public EventDispatcher {
public:
    Node* parent = nullptr;

protected:
    EventDispatcher* bubbleParent() const override { return parent; }
};

// The counter tells one registration from two: a method stored twice would leave calls at 2 after
// a single dispatch.
struct Owner : QObject {
    int calls = 0;
    void onEvent(Event&) { ++calls; }
};

} // namespace

TEST(EventDispatcher, PriorityThenRegistrationOrder)
{
    EventDispatcher d;
    QString order;
    d.addEventListener("x", [&](Event&) { order += 'a'; });
    d.addEventListener("x", [&](Event&) { order += 'b'; }, 5);
    d.addEventListener("x", [&](Event&) { order += 'c'; });
    d.addEventListener("x", [&](Event&) { order += 'd'; }, 5);
    d.dispatchEvent("x");
    // b and d carry priority 5 and go first in the order they were added; a and c, added without a
    // priority, follow in theirs.
    EXPECT_EQ(order, "bdac");
}

TEST(EventDispatcher, SameOwnerAndMethodIsAddedOnce)
{
    EventDispatcher d;
    Owner o;
    const ListenerId a = d.addEventListener("x", &o, &Owner::onEvent);
    const ListenerId b = d.addEventListener("x", &o, &Owner::onEvent);
    EXPECT_EQ(a, b);
    d.dispatchEvent("x");
    EXPECT_EQ(o.calls, 1);
    // One removal must leave nothing behind, because the second add handed back the existing id
    // instead of storing another entry.
    d.removeEventListener("x", &o, &Owner::onEvent);
    EXPECT_FALSE(d.hasEventListener("x"));
}

TEST(EventDispatcher, DestroyedOwnerIsNeverCalled)
{
    EventDispatcher d;
    auto* o = new Owner;
    d.addEventListener("x", o, &Owner::onEvent);
    delete o;
    d.dispatchEvent("x"); // would be a use-after-free under ASan
    SUCCEED();
}

TEST(EventDispatcher, RemovingDuringDispatchIsSafe)
{
    EventDispatcher d;
    int second = 0;
    ListenerId b;
    // b is captured by reference because it gets its value on the next line, after this lambda is
    // built but before the dispatch reads it.
    d.addEventListener("x", [&](Event&) { d.removeEventListener(b); });
    b = d.addEventListener("x", [&](Event&) { ++second; });
    d.dispatchEvent("x");
    EXPECT_EQ(second, 0);
    int added = 0;
    d.addEventListener("y", [&](Event&) { d.addEventListener("y", [&](Event&) { ++added; }); });
    d.dispatchEvent("y");
    EXPECT_EQ(added, 0) << "a listener added during delivery waits for the next event";
}

TEST(EventDispatcher, DispatcherDestroyedByItsListener)
{
    auto* d = new EventDispatcher;
    int after = 0;
    // The delete happens inside dispatchEvent, so the delivery loop may not touch the dispatcher
    // once this listener returns. It is also the reason why the test has no delete of its own.
    d->addEventListener("x", [&](Event&) { delete d; });
    d->addEventListener("x", [&](Event&) { ++after; });
    d->dispatchEvent("x");
    EXPECT_EQ(after, 0);
}

TEST(EventDispatcher, BubblesWithTargetAndCurrentTarget)
{
    Node root, mid, leaf;
    mid.parent = &root;
    leaf.parent = &mid;
    QList<EventDispatcher*> targets, currents;
    auto record = [&](Event& e) {
        targets.append(e.target());
        currents.append(e.currentTarget());
    };
    // Registration runs leaf, root, mid while the expected calls run leaf, mid, root, so the order
    // has to come from the parent chain.
    leaf.addEventListener("click", record);
    root.addEventListener("click", record);
    mid.addEventListener("click", record);
    Event e("click", true);
    leaf.dispatchEvent(e);
    EXPECT_EQ(targets, (QList<EventDispatcher*>{&leaf, &leaf, &leaf}));
    EXPECT_EQ(currents, (QList<EventDispatcher*>{&leaf, &mid, &root}));

    Event quiet("click", false);
    targets.clear();
    leaf.dispatchEvent(quiet);
    EXPECT_EQ(targets.size(), 1) << "a non-bubbling event stays at its target";
}

TEST(EventDispatcher, StopPropagationFinishesTheCurrentNode)
{
    Node root, leaf;
    leaf.parent = &root;
    int leafCalls = 0, rootCalls = 0;
    // stopPropagation still lets the leaf's second listener run, giving 2 calls, but the root gets
    // none. The immediate variant further down also skips the rest of the same dispatcher, giving
    // 1.
    leaf.addEventListener("x", [&](Event& e) { ++leafCalls, e.stopPropagation(); });
    leaf.addEventListener("x", [&](Event&) { ++leafCalls; });
    root.addEventListener("x", [&](Event&) { ++rootCalls; });
    Event e("x", true);
    leaf.dispatchEvent(e);
    EXPECT_EQ(leafCalls, 2);
    EXPECT_EQ(rootCalls, 0);

    leafCalls = 0;
    EventDispatcher d;
    d.addEventListener("y", [&](Event& ev) { ++leafCalls, ev.stopImmediatePropagation(); });
    d.addEventListener("y", [&](Event&) { ++leafCalls; });
    d.dispatchEvent("y");
    EXPECT_EQ(leafCalls, 1);
}

TEST(EventDispatcher, PreventDefaultOnlyWhenCancelable)
{
    EventDispatcher d;
    d.addEventListener("x", [](Event& e) { e.preventDefault(); });
    Event cancelable("x", false, true);
    Event plain("x");
    // The return value is false when a listener prevented the default. The plain event is not
    // cancelable, so the same listener leaves its result true.
    EXPECT_FALSE(d.dispatchEvent(cancelable));
    EXPECT_TRUE(d.dispatchEvent(plain));
}

TEST(EventDispatcher, AnEventCanBeDispatchedAgainElsewhere)
{
    EventDispatcher a, b;
    EventDispatcher* seenTarget = nullptr;
    a.addEventListener("x", [](Event& e) { e.stopImmediatePropagation(); });
    b.addEventListener("x", [&](Event& e) { seenTarget = e.target(); });
    TextEvent e("x", "payload");
    a.dispatchEvent(e);
    // The event arrives here with its propagation already stopped by a's listener. A new dispatch
    // has to reset that and the target, or seenTarget would stay null.
    b.dispatchEvent(e);
    EXPECT_EQ(seenTarget, &b);
    auto copy = e.clone();
    ASSERT_NE(copy->as<TextEvent>(), nullptr);
    EXPECT_EQ(copy->as<TextEvent>()->text(), "payload");
}

TEST(EventDispatcher, ThrowingListenerIsReportedAndOthersStillRun)
{
    EventDispatcher d;
    int reported = 0, later = 0;
    platform::setUncaughtHandler([&](std::exception_ptr) { ++reported; });
    d.addEventListener("x", [](Event&) { throw std::runtime_error("bad"); });
    d.addEventListener("x", [&](Event&) { ++later; });
    d.dispatchEvent("x");
    // The handler holds a reference to the local counter, so it is taken out before the test
    // returns.
    platform::setUncaughtHandler({});
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(later, 1);
}

TEST(ScopedListeners, RemovesWhatItHoldsAndSurvivesDeadDispatchers)
{
    auto* d = new EventDispatcher;
    EventDispatcher stays;
    ScopedListeners scoped;
    scoped.add(d, "x", [](Event&) {});
    scoped.add(&stays, "x", [](Event&) {});
    // scoped still has an entry for d at this point; clear() must pass over it and go on to the
    // one held for stays.
    delete d;
    scoped.clear();
    EXPECT_FALSE(stays.hasEventListener("x"));
}
