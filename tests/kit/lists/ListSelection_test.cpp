// The selection of list views: it stays on the same item while the collection changes.
#include "kit/data/ArrayCollection.h"
#include "kit/lists/ListSelection.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kit;

namespace {

// A collection whose notifications the selection follows, counting the changes it reports.
struct Followed {
    // Subscribes to seven kinds of collection event and passes each to follow(), counting those
    // for which it returns true. The listeners capture this, so a Followed must stay where it was
    // built and not be copied or moved. The static_cast relies on these types being sent as
    // FlatCollectionEvent.
    explicit Followed(std::vector<QString> items) : collection(std::move(items))
    {
        for (const QString& type :
             {FlatCollectionEvent::ADD_ITEM, FlatCollectionEvent::REMOVE_ITEM, FlatCollectionEvent::REPLACE_ITEM,
              FlatCollectionEvent::REMOVE_ALL, FlatCollectionEvent::RESET, FlatCollectionEvent::SORT_CHANGE,
              FlatCollectionEvent::FILTER_CHANGE}) {
            collection.addEventListener(type, [this](Event& e) {
                if (selection.follow(collection, static_cast<FlatCollectionEvent&>(e)))
                    ++changes;
            });
        }
    }
    // The empty check comes first because any_cast by value throws on an empty std::any. No
    // selection therefore reads as a null string.
    QString selected() const { return selection.empty() ? QString() : std::any_cast<QString>(selection.item()); }

    ArrayCollection<QString> collection;
    ListSelection selection;
    int changes = 0;
};

} // namespace

TEST(ListSelection, StaysOnItsItemWhenOthersComeAndGo)
{
    Followed f({"a", "b", "c", "d"});
    // The return value says whether the selection changed. Direct calls like this bypass follow(),
    // so they do not add to changes.
    EXPECT_TRUE(f.selection.select(&f.collection, 2));
    EXPECT_FALSE(f.selection.select(&f.collection, 2)) << "the same index is no change";

    // Inserting above the selection moves c from 2 to 3 and counts once. Appending leaves it at 3
    // and counts nothing, and removing row 0 brings it back to 2 for the second count.
    f.collection.addAt("new", 0);
    EXPECT_EQ(f.selection.index(), 3);
    f.collection.add("last");
    EXPECT_EQ(f.selection.index(), 3);
    f.collection.removeAt(0);
    EXPECT_EQ(f.selection.index(), 2);
    EXPECT_EQ(f.selected(), "c");
    EXPECT_EQ(f.changes, 2) << "only moves of the index are changes";
}

TEST(ListSelection, SortFilterAndResetFindTheItemAgain)
{
    Followed f({"d", "b", "c", "a"});
    // Selects by value: the string is looked up in the collection and found at index 2.
    f.selection.selectItem(&f.collection, QString("c"));
    EXPECT_EQ(f.selection.index(), 2);

    // The order goes from d b c a to a b c d. The selected c happens to sit at 2 in both, so the
    // next sort, in reverse, is the one that shows the index being looked up again.
    f.collection.set_sortCompareFunction([](const QString& x, const QString& y) { return QString::compare(x, y); });
    EXPECT_EQ(f.selection.index(), 2) << "a b c d";
    f.collection.set_sortCompareFunction([](const QString& x, const QString& y) { return QString::compare(y, x); });
    EXPECT_EQ(f.selection.index(), 1) << "d c b a";
    // Hiding d, which stood above c, moves c from 1 to 0 although c itself is untouched.
    f.collection.set_filterFunction([](const QString& x) { return x != "d"; });
    EXPECT_EQ(f.selection.index(), 0) << "c b a";
    EXPECT_EQ(f.selected(), "c");

    f.collection.set_filterFunction([](const QString& x) { return x != "c"; });
    EXPECT_TRUE(f.selection.empty()) << "a filter that hides the item drops the selection";
    EXPECT_FALSE(f.selection.item().has_value());

    f.collection.set_filterFunction({});
    f.collection.set_sortCompareFunction({});
    f.selection.select(&f.collection, 0);
    // The argument list is built before set_array() runs, so f.selected() still names the item
    // picked on the previous line. That item lands between x and y, at index 1.
    f.collection.set_array({"x", f.selected(), "y"});
    EXPECT_EQ(f.selection.index(), 1) << "a reset keeps an item that is still there";
    f.collection.set_array({"x", "y"});
    EXPECT_TRUE(f.selection.empty());
}

TEST(ListSelection, RemovingOrReplacingTheSelectedItem)
{
    Followed f({"a", "b", "c"});
    f.selection.select(&f.collection, 1);
    // The index stays 1, yet this counts as a change because the selected item is now a different
    // one.
    f.collection.set(1, "B");
    EXPECT_EQ(f.selected(), "B") << "a replaced item is replaced in the selection";
    EXPECT_EQ(f.changes, 1);
    f.collection.remove("B");
    EXPECT_TRUE(f.selection.empty());
    EXPECT_EQ(f.changes, 2);

    f.selection.select(&f.collection, 0);
    f.collection.removeAll();
    EXPECT_TRUE(f.selection.empty());
    // The collection has just been emptied, so index 5 is out of range. The call reports no change
    // and does not throw.
    EXPECT_FALSE(f.selection.select(&f.collection, 5)) << "nothing to select past the end";
}
