// The list: item texts, selection and its "change", following the collection.
#include "GridViewFixture.h"

#include "kit/data/ArrayCollection.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/ListView.h"

#include <gtest/gtest.h>

using namespace kit;
using namespace lists_test;

namespace {

struct Description {
    QString label;
    QString value;
};
using DescriptionPtr = std::shared_ptr<Description>;
using Descriptions = ArrayCollection<DescriptionPtr>;

DescriptionPtr description(const QString& label)
{
    // Each call makes a new object, and shared pointers compare by address, so two descriptions
    // with the same label are still different items to the collection.
    return std::make_shared<Description>(Description{label, "id-" + label});
}

struct List : ::testing::Test, OnStage {
    // The list gets a width but no height, which leaves its height to follow from its rows. Its
    // cells come from a recycler that logs into cells. The change listener is attached before any
    // data is set, so changes counts from the very start of each test.
    void SetUp() override
    {
        list = new ListView;
        list->set_width(200);
        list->set_itemRendererRecycler(recordingRecycler(cells));
        list->set_itemToText(typedItemToText<DescriptionPtr>([](const DescriptionPtr& d) { return d->label; }));
        stage.addChild(list);
        list->addEventListener(Event::CHANGE, [this](Event&) { ++changes; });
    }
    // Gives a readable marker instead of crashing when the row has no cell or the cell is not a
    // TextCell, so a failed comparison shows what was missing.
    QString textAt(int row) const
    {
        auto* cell = dynamic_cast<TextCell*>(list->cellAt(row));
        return cell ? cell->text() : QStringLiteral("<none>");
    }

    RecyclerLog cells;
    ListView* list = nullptr;
    int changes = 0;
};

} // namespace

TEST_F(List, ShowsItemTextsAndGrowsUpToFiveRowsWithoutAHeight)
{
    list->validateNow();
    EXPECT_EQ(list->height(), 0) << "no data: nothing to show";

    auto items = std::make_shared<Descriptions>(std::vector<DescriptionPtr>{description("Reissue"),
                                                                             description("Spl.Edition")});
    list->set_dataProvider(items);
    list->validateNow();
    EXPECT_EQ(textAt(0), "Reissue");
    EXPECT_EQ(textAt(1), "Spl.Edition");
    // Two rows of 20 each: below the limit of five, the height is the sum of the rows.
    EXPECT_EQ(list->height(), 40);
    EXPECT_EQ(dynamic_cast<TextCell*>(list->cellAt(1))->state.data.has_value(), true);

    // Twelve items would need 240. The height stops at five rows, 100, and the last visible row is
    // 4 because rows count from 0.
    for (int i = 0; i < 10; ++i)
        items->add(description("note " + QString::number(i)));
    list->validateNow();
    EXPECT_EQ(list->height(), 5 * 20);
    EXPECT_EQ(list->lastVisibleRow(), 4);

    // An explicit height takes over from the five-row rule: 60 holds three rows of 20, so row 2 is
    // the last.
    list->set_height(60);
    list->validateNow();
    EXPECT_EQ(list->lastVisibleRow(), 2) << "with a height, the rows that fit";
    EXPECT_EQ(cells.fault(), QString());
}

TEST_F(List, SelectionAndRemovingTheSelectedItem)
{
    auto items = std::make_shared<Descriptions>(
        std::vector<DescriptionPtr>{description("a"), description("b"), description("c")});
    list->set_dataProvider(items);
    list->validateNow();

    // Clicking a cell selects its row, which is the path a user takes, and reports one change.
    MouseEvent click(MouseEvent::CLICK, true, 0, 0, 0, 0);
    list->cellAt(1)->dispatchEvent(click);
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_EQ(std::any_cast<DescriptionPtr>(list->selectedItem())->label, "b");
    EXPECT_EQ(changes, 1);

    // any_cast returns its own shared pointer, so the item stays alive while it is removed. The
    // selection drops to -1 at once, before any validation, and does not move on to the neighbour
    // that takes its place.
    items->remove(std::any_cast<DescriptionPtr>(list->selectedItem()));
    EXPECT_EQ(list->selectedIndex(), -1);
    EXPECT_FALSE(list->selectedItem().has_value());
    EXPECT_EQ(changes, 2) << "removing the selected item is a change";
    // Cells follow the collection at validation, so only after this call does row 1 show c in the
    // place of b.
    list->validateNow();
    EXPECT_EQ(textAt(1), "c");

    // Selecting row 0 is the third change and replacing the collection the fourth: selections made
    // in code are reported just like clicks.
    list->set_selectedIndex(0);
    list->set_dataProvider(std::make_shared<Descriptions>());
    EXPECT_EQ(list->selectedIndex(), -1) << "another collection, no selection";
    EXPECT_EQ(changes, 4);
}

TEST_F(List, DefaultTextsAndAChangedItemToText)
{
    // An empty function takes away the fixture's own converter, which expects descriptions, so
    // plain strings go through the default text.
    list->set_itemToText({});
    list->set_dataProvider(std::make_shared<ArrayCollection<QString>>(std::vector<QString>{"Local", "Discogs"}));
    list->validateNow();
    EXPECT_EQ(textAt(1), "Discogs");
    // The collection is not touched here. A new converter alone must make the cells already shown
    // take their texts again at the next validation.
    list->set_itemToText([](const std::any& item) { return defaultItemToText(item).toUpper(); });
    list->validateNow();
    EXPECT_EQ(textAt(1), "DISCOGS") << "shown cells take the new texts";
}
