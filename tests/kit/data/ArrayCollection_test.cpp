/*
 * Checks a collection that shows an array through an optional filter and sort, where positions
 * passed in and reported count in the visible view, not in the array. The tests edit through the
 * collection and compare what view() walks, what array() stores and what listen() logs. Changes
 * made straight on array() send no event and need a refresh(), or a filter or sort set afterwards,
 * to show. The random test goes further and rebuilds the view from array() after every edit, so
 * any drift between the two is caught at the step that caused it.
 */
#include "kit/data/ArrayCollection.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

using namespace kit;

namespace {

// Held through shared_ptr, whose equality compares pointers, so two records with the same title
// and year still count as different items.
struct Record {
    QString title;
    int year = 0;
};
using RecordPtr = std::shared_ptr<Record>;

RecordPtr rec(const QString& title, int year = 0)
{
    return std::make_shared<Record>(Record{title, year});
}

// Every event as "type@index", "change" as "*".
QStringList& listen(ICollection& c, QStringList& log)
{
    for (const QString& type :
         {FlatCollectionEvent::ADD_ITEM, FlatCollectionEvent::REMOVE_ITEM, FlatCollectionEvent::REPLACE_ITEM,
          FlatCollectionEvent::REMOVE_ALL, FlatCollectionEvent::RESET, FlatCollectionEvent::SORT_CHANGE,
          FlatCollectionEvent::FILTER_CHANGE}) {
        // The lambda keeps a reference to log, so log must live as long as the collection sends
        // events. An index of -1 marks an event about the whole view.
        c.addEventListener(type, [&log](Event& e) {
            log << e.type() + "@" + QString::number(static_cast<FlatCollectionEvent&>(e).index());
        });
    }
    // Logged in the same list as the specific events, so the tests also pin that "change" follows
    // them, and how many of them share one.
    c.addEventListener(Event::CHANGE, [&log](Event&) { log << "*"; });
    return log;
}

// Copies what iteration yields, which is the filtered and sorted view; c.array() would give the
// stored items instead.
QStringList view(const ArrayCollection<QString>& c)
{
    QStringList out;
    for (const QString& s : c)
        out << s;
    return out;
}

// Three-way result: negative when a is shorter, 0 for equal lengths. "bb" against "ee" gives 0,
// which leaves their order to the stability of the sort.
int byLength(const QString& a, const QString& b)
{
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

} // namespace

TEST(ArrayCollection, ObjectsByIdentityTextsAndNumbersByValue)
{
    const RecordPtr a = rec("Blue"), twin = rec("Blue");
    ArrayCollection<RecordPtr> records({a});
    EXPECT_EQ(records.indexOf(a), 0);
    EXPECT_EQ(records.indexOf(twin), -1) << "an equal record is another record";
    EXPECT_FALSE(records.remove(twin));
    EXPECT_TRUE(records.contains(a));

    ArrayCollection<QString> texts({"Japan", "Japan "});
    EXPECT_EQ(texts.indexOf(QStringLiteral("Japan ")), 1) << "equal texts match; a trailing space matters";
    ArrayCollection<double> prices({1.5, 2.0});
    EXPECT_TRUE(prices.remove(2.0));
    EXPECT_EQ(prices.length(), 1);
}

TEST(ArrayCollection, WrapsItsArrayWithoutCopying)
{
    std::vector<QString> items{"a", "b"};
    // Moving a vector hands over its buffer, so an equal address later proves that no copy was
    // made. It is compared before add(), which may reallocate the buffer.
    const QString* storage = items.data();
    ArrayCollection<QString> c(std::move(items));
    EXPECT_EQ(c.array().data(), storage);
    c.add("c");
    EXPECT_EQ(c.array(), (std::vector<QString>{"a", "b", "c"}));

    QStringList log;
    listen(c, log);
    c.array().push_back("d"); // a direct change shows after refresh()
    c.refresh();
    EXPECT_EQ(c.length(), 4);
    EXPECT_EQ(log, QStringList({"resetCollection@-1", "*"}));
    EXPECT_THROW(c.get(4), std::out_of_range);
    // With four items, 4 is one past the last that get() can reach. An insertion may also name the
    // end, as the random test does, but 6 lies beyond that.
    EXPECT_THROW(c.addAt("x", 6), std::out_of_range);
}

TEST(ArrayCollection, FilterAndStableSortChangeOnlyTheView)
{
    ArrayCollection<QString> c({"ccc", "a", "bb", "d", "ee", "f", "ggg"});
    // Lengths 3,1,2,1,2,1,3 sort into a, d, f, then bb, ee, then ccc, ggg, each group in array
    // order.
    c.set_sortCompareFunction(&byLength);
    EXPECT_EQ(view(c), QStringList({"a", "d", "f", "bb", "ee", "ccc", "ggg"})) << "equal lengths keep array order";
    c.set_filterFunction([](const QString& s) { return s != "d" && s != "ee"; });
    EXPECT_EQ(view(c), QStringList({"a", "f", "bb", "ccc", "ggg"}));
    // Position 2 counts in the view a, f, bb, although "bb" also happens to be third in the array.
    EXPECT_EQ(c.get(2), "bb");
    EXPECT_EQ(c.indexOf("ee"), -1) << "hidden items are not in the view";
    EXPECT_EQ(c.array(), (std::vector<QString>{"ccc", "a", "bb", "d", "ee", "f", "ggg"})) << "the array keeps its order";

    // Empty functions switch sort and filter off. The original order can come back only because
    // sorting never touched the array.
    c.set_sortCompareFunction({});
    c.set_filterFunction({});
    EXPECT_EQ(view(c), QStringList({"ccc", "a", "bb", "d", "ee", "f", "ggg"}));
}

TEST(ArrayCollection, NotifiesEachChangeWithItsViewPosition)
{
    ArrayCollection<QString> c({"a", "b"});
    QStringList log;
    listen(c, log);
    // The view runs a b c, then z a b c, then z A b c, and removeAt(2) takes out "b". With a sort
    // set, refresh() reports sortChange instead of resetCollection.
    c.add("c");
    c.addAt("z", 0);
    c.set(1, "A");
    c.removeAt(2);
    c.set_sortCompareFunction(&byLength);
    c.refresh();
    c.set_array({"x"});
    c.removeAll();
    EXPECT_EQ(log, QStringList({"addItem@2", "*", "addItem@0", "*", "replaceItem@1", "*", "removeItem@2", "*",
                                "sortChange@-1", "*", "sortChange@-1", "*", "resetCollection@-1", "*", "removeAll@-1",
                                "*"}));

    ArrayCollection<RecordPtr> records;
    const RecordPtr r = rec("Kind of Blue");
    std::any added;
    records.addEventListener(FlatCollectionEvent::ADD_ITEM,
                             [&](Event& e) { added = static_cast<FlatCollectionEvent&>(e).addedItem(); });
    records.add(r);
    // any_cast needs the exact stored type, so this also pins that the event holds a RecordPtr and
    // not a pointer to some base or a copy of the record.
    EXPECT_EQ(std::any_cast<RecordPtr>(added), r) << "the event carries the item itself";
}

TEST(ArrayCollection, ItemsChangedUnderAFilterOrSortLandInPlaceOrStayHidden)
{
    ArrayCollection<QString> c({"bb", "dddd"});
    c.set_sortCompareFunction(&byLength);
    c.set_filterFunction([](const QString& s) { return !s.startsWith('x'); });
    QStringList log;
    listen(c, log);

    // Starting from bb, dddd, "ccc" lands at 1 and "a" at 0, wherever they are stored in the
    // array.
    c.add("ccc");
    c.add("a");
    c.add("xx");
    EXPECT_EQ(view(c), QStringList({"a", "bb", "ccc", "dddd"}));
    EXPECT_EQ(c.array().back(), "xx") << "a hidden item is still stored";
    EXPECT_EQ(log, QStringList({"addItem@1", "*", "addItem@0", "*"})) << "a hidden item sends nothing";

    log.clear();
    // Position 0 is "a". Its removal leaves bb, ccc, dddd, so the new item is reported at 3, the
    // position after the removal, and one "change" covers both events.
    c.set(0, "eeeee"); // moves to the end of the sorted view
    EXPECT_EQ(view(c), QStringList({"bb", "ccc", "dddd", "eeeee"}));
    // Position 0 is now "bb", the first slot of the array. The new text replaces it there but
    // fails the filter, so only a removal is reported.
    c.set(0, "xbb"); // now hidden: the old item leaves the view
    EXPECT_EQ(view(c), QStringList({"ccc", "dddd", "eeeee"}));
    EXPECT_EQ(log, QStringList({"removeItem@0", "addItem@3", "*", "removeItem@0", "*"}));

    c.removeAll();
    EXPECT_EQ(c.length(), 0);
    EXPECT_EQ(c.array(), (std::vector<QString>{"xbb", "xx"})) << "items the filter hides stay";
}

TEST(ArrayCollection, ViewStaysEqualToAFreshFilterAndSortUnderRandomEdits)
{
    // The fixed seed repeats the same edits on every run, so a reported step number can be
    // reproduced.
    QRandomGenerator random(7);
    ArrayCollection<RecordPtr> c;
    // 200 records share 20 possible years, so there must be ties for the stable sort to keep in
    // order. The array is filled before the sort and filter are set, which then have to pick the
    // items up.
    for (int i = 0; i < 200; ++i)
        c.array().push_back(rec(QString::number(i), random.bounded(20)));
    const auto byYear = [](const RecordPtr& a, const RecordPtr& b) { return a->year - b->year; };
    const auto even = [](const RecordPtr& r) { return r->year % 2 == 0; };
    c.set_sortCompareFunction(byYear);
    c.set_filterFunction(even);

    for (int step = 0; step < 400; ++step) {
        // Taken anew at each step, because edits change the view's length and a record with an odd
        // year never enters it. Inserting allows n itself, the end; removing and replacing need an
        // existing item, hence the checks for n > 0.
        const int n = c.length();
        switch (random.bounded(4)) {
        case 0:
            c.addAt(rec("n", random.bounded(20)), random.bounded(n + 1));
            break;
        case 1:
            if (n > 0)
                c.removeAt(random.bounded(n));
            break;
        case 2:
            if (n > 0)
                c.set(random.bounded(n), rec("s", random.bounded(20)));
            break;
        default:
            c.add(rec("a", random.bounded(20)));
        }
        // The expected view comes from the stored array alone, filtered first and then stably
        // sorted, so it does not depend on how the collection updates its own view.
        std::vector<RecordPtr> expected;
        std::copy_if(c.array().begin(), c.array().end(), std::back_inserter(expected), even);
        // The three-way result becomes a strict less-than; equal years give false both ways and
        // keep their array order.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const RecordPtr& a, const RecordPtr& b) { return byYear(a, b) < 0; });
        const std::vector<RecordPtr> actual(c.begin(), c.end());
        // Pointers are compared, so two records of the same year in swapped places fail as well.
        ASSERT_EQ(actual, expected) << "step " << step;
    }
}

TEST(ArrayCollection, BindsTypeErased)
{
    const RecordPtr r = rec("x");
    ArrayCollection<RecordPtr> c({rec("w"), r});
    // Through the interface items travel as std::any, so code that knows nothing of RecordPtr can
    // still count, fetch and search them.
    const ICollection& any = c;
    EXPECT_EQ(any.length(), 2);
    EXPECT_EQ(std::any_cast<RecordPtr>(any.itemAt(1)), r);
    EXPECT_EQ(any.indexOfItem(r), 1);
    EXPECT_EQ(any.indexOfItem(QStringLiteral("x")), -1) << "another type is never found";
    EXPECT_THROW(any.itemAt(2), std::out_of_range);
}
