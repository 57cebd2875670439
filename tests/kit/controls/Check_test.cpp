// Check boxes, radio buttons and toggle groups: trigger only from the user, change on
// every change, exactly one selected radio per group, and the default look.
#include "ControlsFixture.h"
#include "kit/controls/Check.h"
#include "kit/controls/Radio.h"
#include "kit/controls/TextDisplay.h"
#include "kit/controls/ToggleGroup.h"
#include "kit/skins/MultiSkin.h"

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Drives check boxes and radios by click and by code, counting events to tell the two apart:
// TRIGGER reports the user's action, CHANGE any change of state. The group tests follow one
// selection as radios join, are clicked, are cleared by code and are deleted. Groups are held by
// shared_ptr, because the radios and the test use the same one. The last test collects pictures of
// the states under names and compares them pixel by pixel, looking only at the box or circle.
struct CheckTest : ControlsFixture {};

} // namespace

TEST_F(CheckTest, TriggerOnUserClickOnlyChangeOnEveryChange)
{
    auto* check = place(new Check(QStringLiteral("Involve cleanups")));
    int triggers = 0, changes = 0;
    check->addEventListener(Button::TRIGGER, [&](Event&) { ++triggers; });
    check->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    click(check);
    EXPECT_TRUE(check->selected());
    EXPECT_EQ(triggers, 1);
    EXPECT_EQ(changes, 1);
    // Only the change counter moves, from 1 to 2; triggers stays at 1 because no user was
    // involved.
    check->set_selected(false);
    EXPECT_EQ(triggers, 1) << "code never triggers";
    EXPECT_EQ(changes, 2) << "but every change is announced";
    // A click on the text toggles too.
    click(check, QPointF(check->width() - 5, check->height() / 2));
    EXPECT_TRUE(check->selected());
}

TEST_F(CheckTest, DefaultIconIsAMultiSkinWithATickWhenSelected)
{
    auto* check = place(new Check(QStringLiteral("Gatefold")));
    auto* icon = dynamic_cast<MultiSkin*>(check->icon());
    ASSERT_NE(icon, nullptr);
    // The selected view must be a container, because a theme swaps the tick by changing its
    // children; a plain drawn object would leave it nothing to replace.
    auto* selectedView = dynamic_cast<DisplayObjectContainer*>(icon->selectedView());
    ASSERT_NE(selectedView, nullptr) << "an application theme replaces the tick inside it";
    EXPECT_EQ(selectedView->numChildren(), 1);
    EXPECT_EQ(icon->currentView(), icon->defaultView());
    check->set_selected(true);
    // The skin's current view is read after validation, once the new state has been applied to it.
    stage->validateNow();
    EXPECT_EQ(icon->currentView(), icon->selectedView());
    EXPECT_LT(check->icon()->x(), check->textDisplay()->x()) << "the box comes before the text";
}

TEST_F(CheckTest, RadiosOfAGroupKeepExactlyOneSelected)
{
    auto group = std::make_shared<ToggleGroup>();
    // This radio joins through the constructor, already selected, while the next one joins through
    // the setter; both ways must register it with the group. Joining first gives it index 0.
    auto* drive = place(new Radio(QString(), true, group));
    auto* local = place(new Radio(), 10, 50);
    local->set_toggleGroup(group);
    EXPECT_TRUE(drive->selected());
    EXPECT_FALSE(local->selected());
    EXPECT_EQ(group->selectedIndex(), 0);

    int changes = 0;
    // Added after both radios have joined, so the selection made during setup is not counted.
    group->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    click(local);
    EXPECT_TRUE(local->selected());
    EXPECT_FALSE(drive->selected());
    EXPECT_EQ(group->selectedItem(), local);
    EXPECT_EQ(changes, 1);

    click(local);
    EXPECT_TRUE(local->selected()) << "a click never clears the selected radio";
    // Clearing by code is refused just as a second click is, because the group would be left
    // without a selection.
    local->set_selected(false);
    EXPECT_TRUE(local->selected()) << "the group requires a selection";
    drive->set_selected(true);
    EXPECT_FALSE(local->selected());
    // One change came from the click on local and one from selecting drive, so the two refused
    // attempts in between announced nothing.
    EXPECT_EQ(changes, 2);
    // The listener refers to a local variable, while the placed radios keep the group alive beyond
    // this function; a later change would write to a dead counter.
    group->removeAllEventListeners(); // the radios outlive this test's counter
}

TEST_F(CheckTest, GroupFollowsItsItemsComingAndGoing)
{
    auto group = std::make_shared<ToggleGroup>();
    // These radios are never placed on the stage, so the test deletes them itself.
    auto* a = new Radio(QStringLiteral("a"), false, group);
    auto* b = new Radio(QStringLiteral("b"), false, group);
    EXPECT_TRUE(a->selected()) << "the first item is selected when a selection is required";
    auto* c = new Radio(QStringLiteral("c"), true, group);
    EXPECT_TRUE(c->selected()) << "a selected newcomer takes the selection";
    EXPECT_FALSE(a->selected());
    // Deleting the selected radio takes it out of the group: the index goes from 2 to 0 and a is
    // selected again.
    delete c;
    EXPECT_EQ(group->numItems(), 2);
    EXPECT_EQ(group->selectedIndex(), 0) << "the selection moves to an item still there";
    EXPECT_TRUE(a->selected());
    // The requirement has to be lifted first, since a group that insists on a selection would not
    // stay at -1.
    group->set_requireSelection(false);
    group->set_selectedIndex(-1);
    EXPECT_FALSE(a->selected());
    EXPECT_FALSE(b->selected());
    delete a;
    delete b;
    EXPECT_EQ(group->numItems(), 0);
}

TEST_F(CheckTest, Screenshot)
{
    // The sheet keeps each picture under its name, so the comparisons at the end can fetch them
    // again.
    kit::test::Sheet sheet;
    auto* plain = place(new Check(QStringLiteral("Gatefold")), 10, 10);
    sheet.add("check", *plain);
    sheet.add("selected", *place(new Check(QStringLiteral("Single"), true), 10, 40));
    auto* hover = place(new Check(QStringLiteral("Hover")), 10, 70);
    // The hover look needs the pointer over the control, and a validation to apply it, before the
    // picture is taken.
    moveTo(centre(hover));
    stage->validateNow();
    sheet.add("hover", *hover);
    auto* disabled = place(new Check(QStringLiteral("Disabled")), 10, 100);
    disabled->set_enabled(false);
    sheet.add("disabled", *disabled);
    auto* disabledSelected = place(new Check(QStringLiteral("Disabled"), true), 10, 130);
    disabledSelected->set_enabled(false);
    sheet.add("disabled selected", *disabledSelected);
    sheet.newRow();
    auto group = std::make_shared<ToggleGroup>();
    sheet.add("radio selected", *place(new Radio(QStringLiteral("With backup"), true, group), 200, 10));
    sheet.add("radio", *place(new Radio(QStringLiteral("Locally"), false, group), 200, 40));
    auto* disabledRadio = place(new Radio(QStringLiteral("Disabled")), 200, 70);
    disabledRadio->set_enabled(false);
    sheet.add("disabled", *disabledRadio);
    sheet.save(QStringLiteral("Check"));

    // The box (or circle) at the left end shows the state; the labels differ anyway.
    const auto apart = [&](const char* a, const char* b) {
        const QImage first = sheet.image(QString::fromLatin1(a));
        return kit::test::pixelsApart(first, sheet.image(QString::fromLatin1(b)),
                                      kit::test::leftStrip(first, first.height()));
    };
    EXPECT_GT(apart("check", "selected"), 0) << "the tick is drawn";
    EXPECT_GT(apart("check", "hover"), 0);
    EXPECT_GT(apart("check", "disabled"), 0);
    EXPECT_GT(apart("selected", "disabled selected"), 0);
    EXPECT_GT(apart("radio selected", "radio"), 0) << "the dot is drawn";
}
