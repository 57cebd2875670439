// The stack navigator: items made per activation or kept, actions keyed by event type on
// the active view, history, injection and disposal.
#include "kit/controls/Button.h"
#include "kit/controls/ControlsFixture.h"
#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/navigation/StackNavigator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace kit;

namespace {

const QString LANDING = QStringLiteral("views.intro::Landing");
const QString LISTING = QStringLiteral("views.listing::ListingMain");
const QString FORM = QStringLiteral("views.addEdit::AddEditKestoItem");

// A screen that remembers how it was used.
class Screen : public Control {
public:
    // Shared by all screens and raised and lowered by constructor and destructor, so it shows real
    // deletion. disposeCalls is separate because a view can be disposed while the object still
    // exists.
    inline static int alive = 0;
    Screen() { ++alive; }
    ~Screen() override { --alive; }

    int initializeCalls = 0;
    int disposeCalls = 0;
    bool initializedWhenInjected = false;
    bool onNavigatorWhenInjected = false;
    QString editing;

    // Counts the call and still passes it on, so the base class does its own disposal.
    void dispose() override
    {
        ++disposeCalls;
        Control::dispose();
    }

protected:
    void initialize() override { ++initializeCalls; }
};

struct Navigator : ::testing::Test {
    // A hidden window gives the navigator a real stage of 400 by 300 without anything appearing on
    // screen.
    static WindowAttributes hidden()
    {
        WindowAttributes a;
        a.hidden = true;
        a.width = 400;
        a.height = 300;
        return a;
    }

    void SetUp() override
    {
        // This has to come before the counter is reset. A screen left over from an earlier test
        // and deleted later would otherwise lower alive below the number of screens this test has.
        flushDeletes(); // views an earlier test left to deleteLater()
        Screen::alive = 0;
        navigator = new StackNavigator;
        navigator->setSize(400, 300);
        stage.addChild(navigator);
    }

    // Lets deleteLater() run.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Null when nothing is shown or when the active view is not a Screen.
    Screen* active() const { return dynamic_cast<Screen*>(navigator->activeItemView()); }

    // Must stay declared before stage, because members are initialised in order of declaration and
    // stage refers to an object obtained from the window.
    std::unique_ptr<Window> window = std::make_unique<Window>(hidden());
    Stage& stage = *window->stage();
    StackNavigator* navigator = nullptr;
};

} // namespace

TEST_F(Navigator, WithClassMakesAViewPerActivationAndDisposesItWhenLeft)
{
    auto* listing = new Screen;
    navigator->addItem(StackItem::withClass<Screen>(LANDING, {{"event-logged-in", StackAction::Push(LISTING)}}));
    navigator->addItem(StackItem::withDisplayObject(LISTING, listing, {{"complete", StackAction::Pop()}}));
    navigator->set_rootItemID(LANDING);

    // A QPointer becomes null when its object is deleted, so the test can look at the screen after
    // it was left and then confirm that it is gone.
    QPointer<Screen> firstLanding = active();
    ASSERT_TRUE(firstLanding);
    EXPECT_EQ(navigator->activeItemID(), LANDING);
    EXPECT_EQ(firstLanding->initializeCalls, 1) << "the shown view is on stage, so it initialised";
    EXPECT_EQ(firstLanding->width(), 400) << "the view fills the navigator";
    EXPECT_EQ(firstLanding->height(), 300);

    // The screen is left while it is still dispatching the event that caused it. It is disposed
    // and taken off the navigator at once, but its deletion is deferred, which is why its counters
    // can still be read below.
    firstLanding->dispatchEvent("event-logged-in");
    EXPECT_EQ(active(), listing);
    EXPECT_EQ(firstLanding->disposeCalls, 1);
    EXPECT_FALSE(firstLanding->parent());
    flushDeletes();
    EXPECT_TRUE(firstLanding.isNull()) << "a left withClass view is deleted";

    listing->dispatchEvent("complete");
    ASSERT_TRUE(active());
    EXPECT_NE(active(), listing);
    EXPECT_EQ(navigator->activeItemID(), LANDING) << "popping makes a new landing view";
    EXPECT_EQ(listing->disposeCalls, 0) << "a withDisplayObject view is never disposed";
    EXPECT_FALSE(listing->parent());

    // The listing has now been shown twice but was initialised once: the same object is put back,
    // not a new one.
    active()->dispatchEvent("event-logged-in");
    EXPECT_EQ(active(), listing) << "and the same view comes back";
    EXPECT_EQ(listing->initializeCalls, 1);
}

TEST_F(Navigator, ListensOnTheActiveViewOnly)
{
    auto* listing = new Screen;
    int heard = 0;
    navigator->addItem(StackItem::withDisplayObject(
        LISTING, listing,
        {{"event-item-add-new", StackAction::Push(FORM)},
         {"ping", StackAction::Listener([&](Event& e) {
              // The handler captures local variables by reference, so it relies on the events
              // being sent while this test is still running.
              ++heard;
              EXPECT_EQ(e.target(), listing);
          })}}));
    navigator->addItem(StackItem::withClass<Screen>(FORM, {{"complete", StackAction::Pop()}}));
    navigator->set_rootItemID(LISTING);

    listing->dispatchEvent("ping");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(navigator->activeItemID(), LISTING) << "a Listener action leaves the navigation alone";

    listing->dispatchEvent("event-item-add-new");
    EXPECT_EQ(navigator->activeItemID(), FORM);
    EXPECT_EQ(navigator->stackSize(), 2);

    // The listing still exists and can dispatch, but its actions were detached when the form
    // covered it. Otherwise the second event would push another form and make the stack 3 deep.
    listing->dispatchEvent("ping");
    listing->dispatchEvent("event-item-add-new");
    EXPECT_EQ(heard, 1) << "the hidden view's events do nothing";
    EXPECT_EQ(navigator->stackSize(), 2);

    // Popping back attaches the listing's actions again, though complete is mapped for the form
    // and not for the listing, so the same event sent once more has no effect.
    active()->dispatchEvent("complete");
    EXPECT_EQ(active(), listing);
    EXPECT_EQ(navigator->stackSize(), 1);
    active()->dispatchEvent("complete");
    EXPECT_EQ(active(), listing) << "no item maps complete here; nothing happens";
}

TEST_F(Navigator, NewActionChoosesThePushAndItsInjectionRunsBeforeTheViewIsShown)
{
    struct EditEvent : Event {
        EditEvent(QString type, QString item) : Event(std::move(type)), item(std::move(item)) {}
        QString item;
    };
    auto* listing = new Screen;
    // NewAction calls this with the event and performs the action it returns, so the push can
    // depend on what the event carries. The item is copied out of the event and captured by value,
    // so the injection does not depend on the event's lifetime. The static_cast requires that both
    // mapped event types are sent as EditEvent.
    const auto openForm = [this](Event& e) {
        const QString item = static_cast<EditEvent&>(e).item;
        return StackAction::Push<Screen>(FORM, [this, item](Screen& form) {
            form.editing = item;
            // Both facts are recorded inside the injection because they have changed by the time
            // the push returns. They show that the form receives its data before initialize() runs
            // and before it has the navigator as its parent.
            form.initializedWhenInjected = form.initialized();
            form.onNavigatorWhenInjected = form.parent() == navigator;
        });
    };
    navigator->addItem(StackItem::withDisplayObject(LISTING, listing,
                                                    {{"event-item-edit", StackAction::NewAction(openForm)},
                                                     {"event-item-add-new", StackAction::NewAction(openForm)}}));
    navigator->addItem(StackItem::withClass<Screen>(FORM, {{"complete", StackAction::Pop()}}));
    navigator->set_rootItemID(LISTING);

    EditEvent edit("event-item-edit", "Blue Train");
    listing->dispatchEvent(edit);
    Screen* form = active();
    ASSERT_NE(form, listing);
    EXPECT_EQ(form->editing, "Blue Train");
    EXPECT_FALSE(form->initializedWhenInjected);
    EXPECT_FALSE(form->onNavigatorWhenInjected);
    EXPECT_EQ(form->initializeCalls, 1);

    // Deferred deletions are not flushed here, so the old form still occupies its address. The new
    // form cannot reuse it, which keeps the pointer comparison below meaningful.
    form->dispatchEvent("complete");
    EditEvent add("event-item-add-new", QString());
    listing->dispatchEvent(add);
    ASSERT_NE(active(), form);
    EXPECT_EQ(active()->editing, QString()) << "each push makes a fresh form";
}

TEST_F(Navigator, PopHandsTheReturnedObjectToThePreviousItem)
{
    auto* listing = new Screen;
    StackItem listingItem = StackItem::withDisplayObject(LISTING, listing);
    // The handler is keyed by the item being left and runs with the view being returned to plus
    // the value given to Pop. The cast to Screen holds because the listing item was made with one,
    // and any_cast requires the popped value to be a QString.
    listingItem.setReturnHandler(FORM, [](DisplayObject& view, const std::any& returned) {
        static_cast<Screen&>(view).editing = std::any_cast<QString>(returned);
    });
    // The item is moved into the navigator, so the return handler has to be set before this line.
    navigator->addItem(std::move(listingItem));
    navigator->addItem(StackItem::withClass<Screen>(FORM, {{"saved", StackAction::Pop(QStringLiteral("saved it"))}}));
    navigator->set_rootItemID(LISTING);

    navigator->pushItem(FORM);
    active()->dispatchEvent("saved");
    EXPECT_EQ(active(), listing);
    EXPECT_EQ(listing->editing, "saved it");
}

TEST_F(Navigator, RootItemShowsOnceAddedAndResetsTheHistory)
{
    int changes = 0;
    navigator->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    // The root is named before any item has that ID, so nothing is shown yet. Adding the landing
    // item completes it and gives the single change; adding the form, which is not the root, gives
    // none.
    navigator->set_rootItemID(LANDING);
    EXPECT_EQ(navigator->activeItemView(), nullptr);
    navigator->addItem(StackItem::withClass<Screen>(LANDING));
    navigator->addItem(StackItem::withClass<Screen>(FORM));
    EXPECT_EQ(navigator->activeItemID(), LANDING);
    EXPECT_EQ(changes, 1);

    // Pushing the same ID twice makes two entries on top of the root, so the depth is 3.
    navigator->pushItem(FORM);
    navigator->pushItem(FORM);
    EXPECT_EQ(navigator->stackSize(), 3);
    // Naming the same root again is not ignored: it clears the two forms from the history.
    navigator->set_rootItemID(LANDING);
    EXPECT_EQ(navigator->stackSize(), 1);
    EXPECT_EQ(navigator->popItem(), navigator->activeItemView()) << "nothing to pop at the root";
    EXPECT_EQ(navigator->activeItemID(), LANDING);

    EXPECT_THROW(navigator->pushItem("views.nowhere::Missing"), std::invalid_argument);
    EXPECT_EQ(navigator->activeItemID(), LANDING) << "a failed push changes nothing";
}

TEST_F(Navigator, DisposingAndDeletingTheNavigatorEndsEveryView)
{
    auto* kept = new Screen;
    navigator->addItem(StackItem::withDisplayObject(LISTING, kept));
    navigator->addItem(StackItem::withClass<Screen>(FORM));
    navigator->set_rootItemID(LISTING);
    // The push covers the kept view, so it is no longer a child of the navigator when disposal
    // starts. Both the covered view and the shown one must still be reached.
    navigator->pushItem(FORM);
    QPointer<Screen> made = active();

    // Disposal and deletion are separate steps, so the counters can be read in between while both
    // screens still exist. Unlike merely leaving it, disposing the navigator does dispose a
    // withDisplayObject view.
    navigator->dispose();
    EXPECT_EQ(kept->disposeCalls, 1);
    EXPECT_EQ(made->disposeCalls, 1);
    delete navigator;
    flushDeletes();
    EXPECT_EQ(Screen::alive, 0) << "the kept view, off the display list, goes with the navigator";
}

namespace {

// A screen with one button, named after the screen.
class ButtonScreen : public LayoutGroup {
public:
    ButtonScreen()
    {
        set_layout(std::make_shared<VerticalLayout>());
        // addChild() returns the child as a more general type, hence the cast back to Button. The
        // member is a plain pointer to a child held by the group.
        button = static_cast<Button*>(addChild(new Button(QStringLiteral("Return"))));
        button->setObjectName(QStringLiteral("return"));
    }
    Button* button;
};

// Uses the fixture made for controls, which supplies place() and a stage pointer, in place of the
// stage reference in Navigator. A type of its own also gives these tests their own suite name.
struct NavigatorFocus : kit::test::ControlsFixture {};

} // namespace

// Going back gives the focus to the control that had it when the screen was covered, as
// one screen replaces the other; nothing in between (the first control of the window)
// takes it.
TEST_F(NavigatorFocus, GoingBackGivesTheFocusBackWhereItWas)
{
    auto* navigator = new StackNavigator;
    navigator->setSize(400, 300);
    auto* listing = new LayoutGroup;
    listing->set_layout(std::make_shared<VerticalLayout>());
    auto* first = static_cast<Button*>(listing->addChild(new Button(QStringLiteral("first"))));
    // The second button is the one that gets the focus, so that a fallback to the first control
    // can be told apart from a true return.
    auto* current = static_cast<Button*>(listing->addChild(new Button(QStringLiteral("current"))));
    navigator->addItem(StackItem::withDisplayObject(LISTING, listing, {}));
    navigator->addItem(StackItem::withClass<ButtonScreen>(FORM, {{"complete", StackAction::Pop()}}));
    navigator->set_rootItemID(LISTING);
    place(navigator, 0, 0);

    // The Tab reason marks the focus as coming from the keyboard, which the focus ring check at
    // the end depends on. Focus may arrive some time after the request, so the test waits for it.
    current->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testing_support::waitUntil([&] { return current->hasFocus(); }));
    navigator->pushItem(FORM);
    stage->validateNow();
    auto* form = dynamic_cast<ButtonScreen*>(navigator->activeItemView());
    ASSERT_NE(form, nullptr);
    // Moves the focus into the form first. The listing's button has then really lost it, and
    // having it again at the end must come from going back.
    form->button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testing_support::waitUntil([&] { return form->button->hasFocus(); }));
    form->dispatchEvent(Event::COMPLETE);
    stage->validateNow();
    ASSERT_EQ(navigator->activeItemView(), listing);
    // There is no waiting here, unlike above: the focus has to be back as soon as the pop and the
    // validation are done.
    EXPECT_TRUE(current->hasFocus()) << "the control that had the focus before";
    EXPECT_FALSE(first->hasFocus());
    EXPECT_TRUE(current->showsFocusRing()) << "a focus from the keyboard shows where it is";
}
