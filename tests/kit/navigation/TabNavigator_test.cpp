// Tab bars and tab navigators: the first tab selected with the data, tab enabling asked
// again on every selection change, views ready by the time an owner fills them.
#include "kit/core/Control.h"
#include "kit/core/IToggle.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/data/ArrayCollection.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/IItemRenderer.h"
#include "kit/navigation/TabBar.h"
#include "kit/navigation/TabNavigator.h"
#include "kit/time/Timeout.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kit;

namespace {

// A tab that toggles itself when clicked, as a toggle button does.
class Tab : public Control, public IToggle, public IItemRenderer {
public:
    QString text;
    bool selected() const override { return _selected; }
    // The new value is stored before CHANGE goes out, so a listener reads the current state, and
    // setting the same value again is silent, which ends any back and forth between tab and bar.
    void set_selected(bool value) override
    {
        if (value == _selected)
            return;
        _selected = value;
        dispatchEvent(Event::CHANGE);
    }
    // The bar hands each tab its item's text through the cell state; the tests read it back from
    // the public field.
    void set_cellState(const CellState& state) override { text = state.text; }

    Tab()
    {
        // The flip is unconditional, so a click on the selected tab turns it off by itself and the
        // bar has to put the selection back.
        addEventListener(MouseEvent::CLICK, [this](Event&) { set_selected(!_selected); });
    }

protected:
    // The fixed size makes layouts predictable: two tabs give a bar 160 wide, and a navigator's
    // views begin at y 28.
    void update() override
    {
        saveMeasurements(80, 28);
        Control::update();
    }

private:
    bool _selected = false;
};

RecyclerPtr tabs()
{
    return DisplayObjectRecycler::withClass<Tab>();
}

// A view that counts its initialisation.
class View : public Control {
public:
    // Counts calls instead of setting a flag, so that a view initialised twice is noticed as well.
    int initializeCalls = 0;

protected:
    void initialize() override { ++initializeCalls; }
};

struct Tabs : ::testing::Test {
    static WindowAttributes hidden()
    {
        WindowAttributes a;
        a.hidden = true;
        a.width = 500;
        a.height = 300;
        return a;
    }
    Tab* tabAt(TabBar& bar, int i) { return dynamic_cast<Tab*>(bar.tabAt(i)); }

    // Declared before the stage reference, which is bound from it; members are initialised in
    // order of declaration, so swapping the two would read an empty pointer.
    std::unique_ptr<Window> window = std::make_unique<Window>(hidden());
    Stage& stage = *window->stage();
};

} // namespace

TEST_F(Tabs, ABarSelectsItsFirstTabWithTheDataAndTabsSelectOnClick)
{
    auto* bar = new TabBar;
    bar->set_tabRecycler(tabs());
    stage.addChild(bar);
    int changes = 0;
    bar->set_dataProvider(std::make_shared<ArrayCollection<QString>>(std::vector<QString>{"Local", "Discogs"}));
    bar->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    EXPECT_EQ(bar->selectedIndex(), 0) << "selected with the data, before any listener";
    bar->validateNow();
    ASSERT_EQ(bar->tabCount(), 2);
    EXPECT_EQ(tabAt(*bar, 1)->text, "Discogs");
    EXPECT_TRUE(tabAt(*bar, 0)->selected());
    EXPECT_EQ(tabAt(*bar, 1)->x(), 80) << "in a row";
    EXPECT_EQ(bar->width(), 160);

    // Dispatched straight at a tab, with no pointer position or hit test involved; Tab's own CLICK
    // listener does the toggling.
    MouseEvent click(MouseEvent::CLICK, true, 0, 0, 0, 0);
    tabAt(*bar, 1)->dispatchEvent(click);
    EXPECT_EQ(bar->selectedIndex(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(tabAt(*bar, 0)->selected());
    tabAt(*bar, 1)->dispatchEvent(click);
    EXPECT_TRUE(tabAt(*bar, 1)->selected()) << "clicking the selected tab leaves it selected";
    EXPECT_EQ(changes, 1);
}

TEST_F(Tabs, EnablingIsAskedAgainForEveryTabWhenTheSelectionChanges)
{
    const std::vector<QString> ways{"Purchased", "Gifted", "Inherited", "Promotional Copy", "Special Occasion", "Lost"};
    // The rule reads this variable by reference, so a new value changes its answers without the
    // bar being told; the change of selection is what makes the bar ask again.
    QString enabledText = "Purchased";
    int asked = 0;
    auto* bar = new TabBar;
    bar->set_tabRecycler(tabs());
    bar->set_itemToEnabled([&](const std::any& item) {
        ++asked;
        return std::any_cast<QString>(item) == enabledText;
    });
    bar->set_dataProvider(std::make_shared<ArrayCollection<QString>>(ways));
    stage.addChild(bar);
    bar->validateNow();
    EXPECT_TRUE(tabAt(*bar, 0)->enabled());
    EXPECT_FALSE(tabAt(*bar, 5)->enabled());

    // Cleared after the first layout so that the count covers the selection change alone: six tabs
    // asked once make 6, while asking just the old and the new tab would make 2.
    asked = 0;
    enabledText = "Lost";
    bar->set_selectedIndex(5);
    bar->validateNow();
    EXPECT_EQ(asked, 6) << "every tab, once";
    EXPECT_TRUE(tabAt(*bar, 5)->enabled());
    EXPECT_TRUE(tabAt(*bar, 5)->selected());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(tabAt(*bar, i)->enabled()) << i;
}

TEST_F(Tabs, RemovingTheSelectedTabSelectsItsNeighbour)
{
    auto items = std::make_shared<ArrayCollection<QString>>(std::vector<QString>{"a", "b", "c"});
    // This bar is neither on a stage nor validated, so the selection has to follow the
    // collection's changes directly, without waiting for a layout.
    TabBar bar;
    bar.set_tabRecycler(tabs());
    bar.set_dataProvider(items);
    bar.set_selectedIndex(2);
    // Index 2 lies past the end of the two items left, so the selection moves to 1, the new last
    // item. An emptied collection gives -1, and the first item added after that is selected as 0.
    items->removeAt(2);
    EXPECT_EQ(bar.selectedIndex(), 1);
    items->removeAll();
    EXPECT_EQ(bar.selectedIndex(), -1);
    items->add("d");
    EXPECT_EQ(bar.selectedIndex(), 0);
}

TEST_F(Tabs, ANavigatorShowsTheSelectedViewAndHasEveryViewReadyWithin200Ms)
{
    auto* navigator = new TabNavigator;
    TabBar* made = nullptr;
    navigator->set_tabBarFactory([&] {
        made = new TabBar;
        made->set_tabRecycler(tabs());
        return made;
    });
    // Filled in step with the items, so a view and its item share an index until one is removed.
    std::vector<View*> views;
    std::vector<TabItem> items;
    for (const QString text : {"Purchased", "Gifted", "Lost"}) {
        views.push_back(new View);
        items.push_back(TabItem::withDisplayObject(text, views.back()));
    }
    navigator->set_dataProvider(std::make_shared<TabNavigator::TabItems>(items));
    navigator->setSize(500, 200);
    // The factory has already run here, before the navigator is on a stage, so an owner can reach
    // the bar early.
    EXPECT_EQ(navigator->tabBar(), made);

    bool checked = false;
    stage.addChild(navigator);
    setTimeout(
        [&] {
            // Covers the two views that have not been selected too: each must be initialised once,
            // not when it is first shown.
            for (View* view : views)
                EXPECT_EQ(view->initializeCalls, 1);
            checked = true;
        },
        200);
    ASSERT_TRUE(testing_support::waitUntil([&] { return checked; }));

    navigator->validateNow();
    EXPECT_EQ(navigator->activeItemView(), views[0]);
    EXPECT_TRUE(views[0]->visible());
    EXPECT_FALSE(views[1]->visible());
    EXPECT_EQ(views[0]->y(), 28) << "below the tab bar";
    // The view gets what the bar leaves: 200 less the tab height of 28 is 172.
    EXPECT_EQ(views[0]->height(), 200 - 28);
    EXPECT_EQ(views[0]->width(), 500);

    int changes = 0;
    navigator->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    // Selecting from code also sends one CHANGE, and the views swap before the call returns, as
    // nothing is validated in between.
    navigator->set_selectedIndex(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(navigator->activeItemView(), views[2]);
    EXPECT_TRUE(views[2]->visible());
    EXPECT_FALSE(views[0]->visible());

    navigator->dataProvider()->removeAt(1);
    EXPECT_EQ(views[1]->parent(), nullptr) << "a view whose item left is off the display list";
    // With no parent left, the view belongs to the test, which has to delete it itself.
    delete views[1];
}
