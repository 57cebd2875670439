// Tab bars and tab navigators in the kit's default look with real toggle-button tabs and
// pointer input: clicks select, disabled tabs refuse, the application's tab recycler gets
// its texts. Screenshots go to the build folder's artefacts.
#include "kit/controls/ControlsFixture.h"

#include "kit/controls/Label.h"
#include "kit/controls/TextDisplay.h"
#include "kit/controls/ToggleButton.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/navigation/TabBar.h"
#include "kit/navigation/TabNavigator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kit;
using namespace kit::test;

namespace {

// A tab's view: a line of text in a padded column.
LayoutGroup* view(const QString& text)
{
    // The group is returned as a raw pointer that has no parent yet; the caller has to hand it on,
    // as the navigator test does through its TabItem.
    auto* group = new LayoutGroup;
    auto layout = std::make_shared<VerticalLayout>();
    layout->setPadding(12);
    group->set_layout(layout);
    group->addChild(new Label(text));
    return group;
}

// The cast gives null for a tab of another class, and the callers use the result unchecked, so ask
// for an index the bar has already built a toggle button for.
ToggleButton* tab(TabBar& bar, int index)
{
    return dynamic_cast<ToggleButton*>(bar.tabAt(index));
}

struct TabLook : ControlsFixture {};

} // namespace

TEST_F(TabLook, ANavigatorSwitchesViewsOnClicksAndRefusesDisabledTabs)
{
    const std::vector<QString> ways{"Purchased", "Gifted", "Inherited", "Lost"};
    auto* navigator = new TabNavigator;
    navigator->set_tabBarFactory([&] {
        auto* bar = new TabBar;
        // A navigator's bar holds TabItem values, so the rule casts to that type; std::any_cast
        // throws on a mismatch, as it would for a bar filled with plain strings.
        bar->set_itemToEnabled([&](const std::any& item) {
            return std::any_cast<TabItem>(item).text() != QLatin1String("Lost");
        });
        return bar;
    });
    // Kept by the test after the collection is made from it, because the checks below reach the
    // views through these items.
    std::vector<TabItem> items;
    for (const QString& way : ways)
        items.push_back(TabItem::withDisplayObject(way, view("Details of the way: " + way)));
    navigator->set_dataProvider(std::make_shared<TabNavigator::TabItems>(items));
    navigator->setSize(460, 160);
    place(navigator);

    TabBar& bar = *navigator->tabBar();
    ASSERT_EQ(bar.tabCount(), 4);
    EXPECT_EQ(tab(bar, 1)->text(), "Gifted");
    EXPECT_EQ(tab(bar, 0)->variant(), TabBar::CHILD_VARIANT_TAB);
    EXPECT_TRUE(tab(bar, 0)->selected());
    screenshot(*navigator, "tab-navigator-default");

    // The click goes to the tab, yet the navigator's index and the visibility of two views are
    // checked, so the selection has to travel from the tab through the bar to the navigator.
    click(tab(bar, 2));
    EXPECT_EQ(navigator->selectedIndex(), 2);
    EXPECT_TRUE(items[2].view()->visible());
    EXPECT_FALSE(items[0].view()->visible());
    EXPECT_TRUE(tab(bar, 2)->selected());
    EXPECT_FALSE(tab(bar, 0)->selected());
    click(tab(bar, 2));
    EXPECT_TRUE(tab(bar, 2)->selected()) << "a second click keeps the tab selected";

    EXPECT_FALSE(tab(bar, 3)->enabled());
    click(tab(bar, 3));
    EXPECT_EQ(navigator->selectedIndex(), 2) << "a disabled tab cannot be chosen";
    screenshot(*navigator, "tab-navigator-third-tab");
}

TEST_F(TabLook, TheApplicationsTabRecyclerGetsTheTextsItLeftOut)
{
    auto* bar = new TabBar;
    // The function sets a variant and no text, so the texts checked below can come from nowhere
    // but the bar's data.
    bar->set_tabRecycler(DisplayObjectRecycler::withFunction([] {
        auto* t = new ToggleButton;
        t->set_variant("root-section-tabbar-tab-styles");
        return static_cast<DisplayObject*>(t);
    }));
    bar->set_dataProvider(std::make_shared<ArrayCollection<QString>>(std::vector<QString>{"Local", "Discogs"}));
    int changes = 0;
    // Added once the data is set, so the selection of the first tab is not counted and the click
    // on the second brings the count to exactly one.
    bar->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    place(bar);
    EXPECT_EQ(tab(*bar, 0)->text(), "Local");
    EXPECT_EQ(tab(*bar, 1)->text(), "Discogs");
    click(tab(*bar, 1));
    EXPECT_EQ(bar->selectedIndex(), 1);
    EXPECT_EQ(changes, 1);
    click(tab(*bar, 1));
    EXPECT_TRUE(tab(*bar, 1)->selected()) << "a toggleable tab that toggled itself off is selected again";
    EXPECT_EQ(changes, 1);
}

TEST_F(TabLook, TabsTooWideForTheBarShareItsWidthAndKeepTheirTexts)
{
    const std::vector<QString> ways{"Purchased", "Gifted", "Inherited", "Promotional Copy", "Special Occasion", "Lost"};
    auto* bar = new TabBar;
    bar->set_dataProvider(std::make_shared<ArrayCollection<QString>>(ways));
    // The bar is placed without a width of its own, so the widths recorded next are what the tabs
    // take when nothing squeezes them.
    place(bar);
    std::vector<double> own;
    for (int i = 0; i < bar->tabCount(); ++i)
        own.push_back(tab(*bar, i)->width());
    // The right edge of the last tab, index 5, which is the width the whole row needs.
    const double natural = tab(*bar, 5)->x() + own.back();

    // Room for the texts, not for all the paddings.
    double texts = 0;
    for (int i = 0; i < bar->tabCount(); ++i)
        texts += tab(*bar, i)->textDisplay()->measure().width();
    // Halfway between the bare texts and the full row: with texts of 400 and a row of 520 the bar
    // gets 460, enough for each text but 60 short of the paddings.
    const double narrow = std::ceil((texts + natural) / 2);
    ASSERT_LT(narrow, natural);
    bar->set_width(narrow);
    stage->validateNow();
    screenshot(*bar, "tab-bar-squeezed");
    for (int i = 0; i < bar->tabCount(); ++i) {
        ToggleButton* t = tab(*bar, i);
        EXPECT_LE(t->x() + t->width(), narrow + 0.5) << ways[i].toStdString() << " lies inside the bar";
        // A measure without a width limit gives the text's full length, so a display that is as
        // wide as this has not been cut.
        EXPECT_NEAR(t->textDisplay()->width(), t->textDisplay()->measure().width(), 0.5)
            << ways[i].toStdString() << " keeps its whole text";
        EXPECT_GE(t->textDisplay()->x(), 0) << ways[i].toStdString();
        // The loss is the same amount for each tab, not a share of its width: a row 60 too wide
        // takes 10 from each of six tabs, long or short.
        EXPECT_NEAR(own[i] - t->width(), own[0] - tab(*bar, 0)->width(), 0.5) << "every tab gives up as much";
    }

    // A squeezed tab is still a tab.
    click(tab(*bar, 4));
    EXPECT_EQ(bar->selectedIndex(), 4);

    // With room again, every tab takes its own width back.
    bar->set_width(natural + 40);
    stage->validateNow();
    // The 40 spare pixels are not handed out to the tabs; the widths must equal the recorded ones
    // exactly, so squeezing may not overwrite what a tab wants for itself.
    for (int i = 0; i < bar->tabCount(); ++i)
        EXPECT_DOUBLE_EQ(tab(*bar, i)->width(), own[i]) << ways[i].toStdString();
}
