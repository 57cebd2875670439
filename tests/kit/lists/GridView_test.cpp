// The grid: virtual rows with recycled cells, columns, rows of varying height, selection
// that follows the collection, column swaps, scrolling and the header.
#include "GridViewFixture.h"

#include "kit/data/ArrayCollection.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/GridView.h"

#include "kit/controls/Label.h"
#include "kit/controls/ScrollBar.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace kit;
using namespace lists_test;

namespace {

using Texts = ArrayCollection<QString>;

// Gives each test a fresh grid, 400 by 230, on the stage of a hidden window, with two columns,
// 1000 texts and recyclers that log into cells and headers. SetUp validates once, so a test starts
// with the first rows already laid out. From there a test changes the grid, its columns or its
// collection, calls validateNow so that the cells catch up, and reads them back by row and column.
// The logs count from zero at the first cell, which lets a test compare created with destroyed and
// ask fault() whether the recycling order was kept.
struct Grid : ::testing::Test, OnStage {
    void SetUp() override
    {
        grid = new GridView;
        grid->setSize(400, 230);
        // Set before the first validation, so that no cell is made outside the logs and the counts
        // of created and destroyed cells can be compared.
        grid->set_cellRendererRecycler(recordingRecycler(cells));
        grid->set_headerRendererRecycler(recordingRecycler(headers));
        // "Title" has no width and takes what is left, 400 - 100 = 300. "Length" is fixed at 100
        // and shows the number of characters, so "item 3" reads "6".
        columns = std::make_shared<GridViewColumns>(std::vector<GridViewColumnPtr>{
            std::make_shared<GridViewColumn>("Title", defaultItemToText),
            std::make_shared<GridViewColumn>("Length", [](const std::any& i) {
                return QString::number(defaultItemToText(i).size());
            }, 100)});
        grid->set_columns(columns);
        data = std::make_shared<Texts>(numbered(1000));
        grid->set_dataProvider(data);
        stage.addChild(grid);
        grid->validateNow();
    }

    QString textAt(int row, int column = 0) const
    {
        auto* cell = dynamic_cast<TextCell*>(grid->cellAt(row, column));
        return cell ? cell->text() : QStringLiteral("<none>");
    }
    // Also false for a row that has no cell, so EXPECT_FALSE says something about the selection
    // only where the row is in view.
    bool selectedAt(int row) const
    {
        auto* cell = dynamic_cast<TextCell*>(grid->cellAt(row, 0));
        return cell && cell->state.selected;
    }
    // Both ends are counted: rows 0 to 10 are 11 rows.
    int visibleRows() const { return grid->lastVisibleRow() - grid->firstVisibleRow() + 1; }

    RecyclerLog cells;
    RecyclerLog headers;
    GridView* grid = nullptr;
    std::shared_ptr<GridViewColumns> columns;
    std::shared_ptr<Texts> data;
};

} // namespace

TEST_F(Grid, OnlyTheVisibleRowsHaveCellsAndScrollingReusesThem)
{
    // 230 high, a header of 20: rows 0 to 10 (the eleventh cut off at the bottom).
    EXPECT_EQ(grid->headerHeight(), 20);
    EXPECT_EQ(grid->firstVisibleRow(), 0);
    EXPECT_EQ(grid->lastVisibleRow(), 10);
    EXPECT_EQ(grid->liveCellCount(), 11 * 2);
    EXPECT_EQ(textAt(3), "item 3");
    EXPECT_EQ(textAt(3, 1), "6");
    // The rows take 1000 * 20 = 20000 pixels and 210 of them are in view, which leaves 19790 to
    // scroll.
    EXPECT_DOUBLE_EQ(grid->maxScrollY(), 1000 * 20 - 210);

    // Taken after the first layout, so that any cell made by the scrolling below shows up as a
    // difference.
    const int created = cells.created;
    // 5000 / 20 puts row 250 exactly at the top, so 11 rows are needed again and the 22 cells at
    // hand are enough.
    grid->set_scrollY(5000);
    grid->validateNow();
    EXPECT_EQ(grid->firstVisibleRow(), 250);
    EXPECT_EQ(textAt(250), "item 250");
    EXPECT_EQ(grid->cellAt(3), nullptr);
    EXPECT_EQ(grid->liveCellCount(), 11 * 2) << "cells are reused, not added";
    EXPECT_EQ(cells.created, created);
    EXPECT_EQ(cells.destroyed, 0);

    // Small steps, jumps and a value far past the end of 19790, to send cells through many reuses
    // before the log is checked for a missing reset.
    for (double y : {5010.0, 5200.0, 0.0, 99999.0, 12.0}) {
        grid->set_scrollY(y);
        grid->validateNow();
    }
    EXPECT_EQ(grid->scrollY(), 12);
    // Cells are placed relative to the rows' area, not to the grid: row 0 is at 0 - 12, with no
    // header height added.
    EXPECT_EQ(grid->cellAt(0)->y(), -12);
    EXPECT_EQ(cells.fault(), QString());
    // At 12 the view reaches from 12 to 222 and so touches rows 0 to 11, twelve rows instead of
    // eleven.
    EXPECT_LE(grid->liveCellCount(), 12 * 2);
}

TEST_F(Grid, CellsNotNeededAnyMoreAreDestroyed)
{
    data->set_array(numbered(3));
    grid->validateNow();
    EXPECT_EQ(grid->liveCellCount(), 3 * 2);
    // Of the 11 rows with cells 3 are left, so 8 rows of two cells go.
    EXPECT_EQ(cells.destroyed, 8 * 2);

    grid->set_dataProvider(nullptr);
    grid->validateNow();
    EXPECT_EQ(grid->liveCellCount(), 0) << "no data, no cells";
    EXPECT_EQ(cells.destroyed, cells.created);
    EXPECT_EQ(cells.fault(), QString());
    // No event loop runs here, so deferred deletions have to be delivered by hand before the
    // children are counted.
    flushDeletes();
    // TextCell has no meta-object of its own: findChildren<TextCell*> would count every
    // control (the scroll bar too).
    const auto children = grid->findChildren<QObject*>();
    const auto textCells =
        std::count_if(children.begin(), children.end(), [](QObject* o) { return dynamic_cast<TextCell*>(o); });
    // Header cells are TextCells too, made by the same kind of recycler, so the ones still alive
    // have to be allowed for.
    EXPECT_EQ(textCells, headers.created - headers.destroyed)
        << "only the header cells are left";
}

TEST_F(Grid, CellsFollowTheirItemsWhenItemsComeAndGo)
{
    TextCell* showingItem5 = dynamic_cast<TextCell*>(grid->cellAt(5));
    // The insertion moves item 5 to row 6 and the removal moves it back to row 5. Both happen
    // before one validation, which has to work out the combined effect.
    data->addAt("new", 0);
    data->removeAt(3); // "item 2"
    grid->validateNow();
    EXPECT_EQ(textAt(0), "new");
    EXPECT_EQ(textAt(3), "item 3");
    EXPECT_EQ(grid->cellAt(5), showingItem5) << "still the cell of item 5";
    EXPECT_EQ(showingItem5->state.rowIndex, 5);

    // Row 4 gets another text in place. The log accepts this only if the cell was reset between
    // the two updates.
    data->set(4, "replaced");
    grid->validateNow();
    EXPECT_EQ(textAt(4), "replaced");
    EXPECT_EQ(cells.fault(), QString());
}

TEST_F(Grid, SelectionStaysOnItsItemThroughSortAndFilter)
{
    int changes = 0;
    grid->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    grid->set_selectedIndex(7);
    // The event comes from the setter itself, while the cells show the selection only after the
    // validation below.
    EXPECT_EQ(changes, 1);
    grid->validateNow();
    EXPECT_TRUE(selectedAt(7));
    EXPECT_FALSE(selectedAt(6));

    // The swapped arguments sort downwards, and by text, not by number. "item 7" lands at row 332:
    // 222 texts start with 8 or 9, and 110 longer ones start with 7.
    data->set_sortCompareFunction([](const QString& a, const QString& b) { return QString::compare(b, a); });
    grid->validateNow();
    EXPECT_EQ(std::any_cast<QString>(grid->selectedItem()), "item 7");
    EXPECT_EQ(grid->selectedIndex(), data->indexOf("item 7"));
    EXPECT_EQ(textAt(0), "item 999");
    // Row 332 is far below the rows in view and would have no cell to ask until the grid is
    // scrolled there.
    grid->scrollToIndex(grid->selectedIndex());
    grid->validateNow();
    EXPECT_TRUE(selectedAt(grid->selectedIndex())) << "the selected row shows it";

    // 100 of the 1000 items end in 7. With the sort still set, "item 7" moves from row 332 to row
    // 33, so an index merely kept would point at another item.
    data->set_filterFunction([](const QString& s) { return s.endsWith('7'); });
    grid->validateNow();
    EXPECT_EQ(grid->selectedIndex(), data->indexOf("item 7"));
    EXPECT_EQ(std::any_cast<QString>(grid->selectedItem()), "item 7");
}

TEST_F(Grid, RemovingTheSelectedItemClearsTheSelection)
{
    // Selected before the listener is added, so this change is not counted.
    grid->set_selectedItem(QString("item 4"));
    int changes = 0;
    grid->addEventListener(Event::CHANGE, [&](Event&) {
        ++changes;
        // Checked inside the listener: the selection must already be cleared when the event
        // arrives, not just afterwards.
        EXPECT_EQ(grid->selectedIndex(), -1);
        EXPECT_FALSE(grid->selectedItem().has_value());
    });
    data->remove("item 4");
    // Counted before any validation, so the removal itself has to bring the event.
    EXPECT_EQ(changes, 1);
    grid->validateNow();
    // Row 4 now shows "item 5" and must not inherit the highlight of the item that was there.
    for (int row = grid->firstVisibleRow(); row <= grid->lastVisibleRow(); ++row)
        EXPECT_FALSE(selectedAt(row)) << row;
}

TEST_F(Grid, SwappingTheColumnsKeepsDataSortSelectionAndTheTopRow)
{
    data->set_sortCompareFunction([](const QString& a, const QString& b) { return QString::compare(b, a); });
    grid->set_selectedIndex(2);
    // 805 pixels down: row 40 is at the top with 5 of its 20 pixels scrolled away.
    grid->set_scrollY(20 * 40 + 5);
    grid->validateNow();
    const QString top = textAt(40);

    // The recycler refers to this local log, so its cells have to be gone before the test ends.
    // Putting the first columns back at the end sees to that.
    RecyclerLog other;
    // Every "Type" cell starts with "tall", which makes each row 50 high instead of 20. "Title"
    // moves to column 1, which is why the text is looked up there below.
    auto small = std::make_shared<GridViewColumns>(std::vector<GridViewColumnPtr>{
        std::make_shared<GridViewColumn>("Type", [](const std::any&) { return QStringLiteral("tall"); }),
        std::make_shared<GridViewColumn>("Title", defaultItemToText, 80)});
    small->get(0)->set_cellRendererRecycler(recordingRecycler(other));
    grid->set_columns(small);
    grid->validateNow();

    EXPECT_EQ(grid->dataProvider(), data);
    EXPECT_TRUE(data->sortCompareFunction());
    EXPECT_EQ(grid->selectedIndex(), 2);
    EXPECT_EQ(grid->firstVisibleRow(), 40) << "the same row is at the top";
    EXPECT_EQ(textAt(40, 1), top);
    // 5 of 20 pixels is a quarter of the row, and a quarter of 50 is 12.5, so the row now starts
    // at -12.5.
    EXPECT_EQ(grid->cellAt(40, 1)->y(), -5 * 50 / 20.0) << "as far into it as before, in proportion";
    EXPECT_EQ(grid->cellAt(40, 0)->height(), 50) << "rows measured anew with the new cells";
    // Exactly two cells for each row in view: no cell of the former columns may still be counted.
    EXPECT_EQ(grid->liveCellCount(), visibleRows() * 2);
    EXPECT_EQ(cells.fault(), QString());

    grid->set_columns(columns);
    grid->validateNow();
    EXPECT_EQ(other.destroyed, other.created) << "cells of a column set that is gone are destroyed";
}

TEST_F(Grid, ARowIsAsTallAsItsTallestCellAndUnmeasuredRowsAreEstimated)
{
    data->set_array({"short", "tall one", "short", "tall two"});
    grid->validateNow();
    // Column 1 shows lengths (never "tall"): only column 0 decides.
    EXPECT_EQ(grid->cellAt(1, 1)->height(), 50) << "the short cell of a tall row fills the row";
    // Row 0 is 20 high and row 1 is 50, so row 2 starts at 70, and row 3 at 90.
    EXPECT_EQ(grid->cellAt(2, 0)->y(), 20 + 50);
    EXPECT_EQ(grid->cellAt(3, 0)->y(), 20 + 50 + 20);

    std::vector<QString> many = numbered(100000, "tall ");
    data->set_array(std::move(many));
    grid->validateNow();
    EXPECT_EQ(grid->lastVisibleRow(), 4) << "210 pixels of rows 50 high";
    // Only about five rows have cells to measure, so the other heights can only be estimated, here
    // at 50 each: 5000000 - 210 = 4999790.
    EXPECT_DOUBLE_EQ(grid->maxScrollY(), 100000 * 50.0 - 210) << "rows never shown count at the height of the first";
}

TEST_F(Grid, ColumnsWithoutWidthShareWhatIsLeftAndDividersResize)
{
    columns->add(std::make_shared<GridViewColumn>("Notes", defaultItemToText));
    grid->validateNow();
    // "Length" keeps its 100, and the two columns without a width share the other 300 equally.
    EXPECT_EQ(grid->columnWidths(), (std::vector<double>{150, 100, 150}));
    EXPECT_EQ(grid->columnPositions(), (std::vector<double>{0, 150, 250}));
    EXPECT_EQ(grid->cellAt(0, 2)->x(), 250);
    EXPECT_EQ(grid->cellAt(0, 2)->width(), 150);

    // Dragging the divider between "Title" (no width) and "Length" (100) 30 pixels left:
    // "Length" grows and "Title" still takes what is left.
    grid->set_resizableColumns(true);
    // The divider is at x 150, the right edge of header cell 0, and y 10 is inside the header's 20
    // pixels. The events carry global positions, so the point is converted first.
    const Point divider = grid->localToGlobal(Point{150, 10});
    MouseEvent down(MouseEvent::MOUSE_DOWN, true, divider.x, divider.y, 0, 0, true);
    grid->headerCellAt(0)->dispatchEvent(down);
    MouseEvent move(MouseEvent::MOUSE_MOVE, true, divider.x - 30, divider.y, 0, 0, true);
    // The press goes to the header cell, but the move and the release go to the stage, where the
    // drag is followed once the pointer has left the cell.
    stage.dispatchEvent(move);
    MouseEvent up(MouseEvent::MOUSE_UP, true, divider.x - 30, divider.y, 0, 0);
    stage.dispatchEvent(up);
    // Comes after the release, so the width has to stay at 130.
    stage.dispatchEvent(move);
    grid->validateNow();
    EXPECT_EQ(columns->get(1)->width(), 130);
    EXPECT_FALSE(columns->get(0)->width().has_value());
    // "Length" now has 130, and the 270 left over are shared again as 135 each.
    EXPECT_EQ(grid->columnWidths(), (std::vector<double>{135, 130, 135}));
}

TEST_F(Grid, ColumnsKeepTheLeastWidthTheyAndTheirCellsAskFor)
{
    // 350 pixels of sized columns leave "Title" 50 of 400: they give way, in proportion to
    // what each has above its own least width, until "Title" has its 120.
    columns->add(std::make_shared<GridViewColumn>("Notes", defaultItemToText, 250));
    columns->get(0)->set_minWidth(120);
    grid->validateNow();
    const std::vector<double>& w = grid->columnWidths();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], 120);
    // "Title" needs 70 more than the 50 left over. Above a least width of 10, "Length" can give 90
    // and "Notes" 240, together 330. "Length" gives 70 * 90 / 330 = 19.09 and keeps 80.91, "Notes"
    // gives 50.91 and keeps 199.09, and with the 120 that makes 400.
    EXPECT_NEAR(w[1], 100 - 70 * 90.0 / 330, 0.01);
    EXPECT_NEAR(w[2], 250 - 70 * 240.0 / 330, 0.01);
    EXPECT_NEAR(grid->columnPositions()[2] + w[2], 400, 0.01) << "the last column ends at the grid's edge";

    // A cell that needs more than its column has widens the column for every row.
    columns->get(0)->set_cellRendererRecycler(DisplayObjectRecycler::withFunction<TextCell>([] {
        auto* cell = new TextCell;
        cell->set_minWidth(150);
        return cell;
    }));
    grid->validateNow();
    // What the cells ask for is known only once they exist, so a second pass lets the columns be
    // laid out with what the first one found.
    grid->validateNow();
    // The column itself takes over the cells' 150 in place of the 120 set above.
    EXPECT_EQ(columns->get(0)->minWidth(), 150);
    EXPECT_EQ(grid->columnWidths()[0], 150);
    EXPECT_EQ(grid->cellAt(0, 0)->width(), 150);
}

TEST_F(Grid, HeaderCellsShowTheColumnsAndFollowChanges)
{
    EXPECT_EQ(dynamic_cast<TextCell*>(grid->headerCellAt(0))->text(), "Title");
    EXPECT_EQ(dynamic_cast<TextCell*>(grid->headerCellAt(1))->text(), "Length");
    // "Title" takes 300 of the 400 pixels, so "Length" starts there.
    EXPECT_EQ(grid->headerCellAt(1)->x(), 300);
    columns->get(0)->set_headerText("Name");
    grid->validateNow();
    EXPECT_EQ(dynamic_cast<TextCell*>(grid->headerCellAt(0))->text(), "Name");
    // The header cell went from "Title" to "Name", which the log accepts only with a reset in
    // between.
    EXPECT_EQ(headers.fault(), QString());
}

TEST_F(Grid, WheelKeysAndClicks)
{
    MouseEvent wheel(MouseEvent::MOUSE_WHEEL, true, 10, 10, 10, 10, false, -3);
    grid->cellAt(2)->dispatchEvent(wheel);
    EXPECT_EQ(grid->scrollY(), 3 * VirtualRowsView::WHEEL_STEP) << "a notch towards the user scrolls down";
    // Thirty steps up after three down: more than there is to scroll back, so the position has to
    // stop at 0.
    MouseEvent up(MouseEvent::MOUSE_WHEEL, true, 10, 10, 10, 10, false, 30);
    grid->dispatchEvent(up);
    EXPECT_EQ(grid->scrollY(), 0);
    grid->validateNow();

    MouseEvent click(MouseEvent::CLICK, true, 10, 10, 10, 10);
    // Sent to a cell of the second column: a click on either column selects the row.
    grid->cellAt(4, 1)->dispatchEvent(click);
    EXPECT_EQ(grid->selectedIndex(), 4);

    KeyboardEvent down(KeyboardEvent::KEY_DOWN, Keyboard::DOWN);
    // No validation between the keys, so each press has to build on the selection the one before
    // it left: 4 + 10 = 14.
    for (int i = 0; i < 10; ++i)
        grid->dispatchEvent(down);
    EXPECT_EQ(grid->selectedIndex(), 14);
    grid->validateNow();
    EXPECT_EQ(grid->lastVisibleRow(), 14) << "the selection was scrolled into view";
    // The least scrolling that shows row 14 whole: its bottom edge at 300 meets the bottom of the
    // 210 pixel view, at position 90.
    EXPECT_DOUBLE_EQ(grid->scrollY(), 15 * 20 - 210);
    KeyboardEvent keyUp(KeyboardEvent::KEY_DOWN, Keyboard::UP);
    grid->dispatchEvent(keyUp);
    EXPECT_EQ(grid->selectedIndex(), 13);

    grid->set_selectable(false);
    grid->cellAt(5)->dispatchEvent(click);
    EXPECT_EQ(grid->selectedIndex(), 13) << "not selectable by the user";
}

TEST_F(Grid, DisposingDestroysEveryCell)
{
    // Read before disposing, because the count is 0 afterwards. No cell has been destroyed yet, so
    // it must equal the number destroyed.
    const int live = grid->liveCellCount();
    grid->dispose();
    EXPECT_EQ(cells.destroyed, live);
    EXPECT_EQ(headers.destroyed, headers.created);
    EXPECT_EQ(cells.fault(), QString());
    data->add("after dispose"); // no listener left to reach the grid
    EXPECT_EQ(grid->liveCellCount(), 0);
}

TEST_F(Grid, TheScrollBarScrollsAndAFixedOneTakesItsOwnRoom)
{
    // The bar's look, and so its width, is the kit's default look's.
    Theme::setFallbackTheme(std::make_shared<DefaultTheme>());
    // The fallback theme is shared by the whole process. The guard clears it even when the test
    // leaves early, so that later tests do not run with this look.
    const auto restore = qScopeGuard([] { Theme::setFallbackTheme(nullptr); });
    ScrollBar* bar = grid->scrollBar();
    // The grid was built and validated in SetUp, before the theme was set, so the bar has to be
    // styled again by hand.
    bar->applyStyles();
    EXPECT_EQ(bar->maximum(), 1000 * 20 - 210);
    EXPECT_EQ(bar->page(), 210);
    // Moves the bar rather than the grid, to show that the grid follows its bar.
    bar->set_value(400);
    EXPECT_EQ(grid->scrollY(), 400);
    grid->validateNow();
    EXPECT_EQ(grid->firstVisibleRow(), 20);
    EXPECT_EQ(grid->columnWidths(), (std::vector<double>{300, 100})) << "a floating bar lies over the rows";

    grid->set_fixedScrollBars(true);
    grid->validateNow();
    const double barWidth = bar->width();
    EXPECT_GT(barWidth, 0);
    // The room comes out of "Title", which has no width of its own. "Length" keeps its 100.
    EXPECT_EQ(grid->columnWidths(), (std::vector<double>{300 - barWidth, 100}));

    data->set_array(numbered(3));
    grid->validateNow();
    EXPECT_EQ(grid->columnWidths(), (std::vector<double>{300, 100})) << "no bar while everything fits";
    // Three rows take 60 of 210 pixels and leave nothing to scroll, so the former position of 400
    // has to fall back to 0.
    EXPECT_EQ(grid->scrollY(), 0);
}

TEST_F(Grid, HeadersSortOnlyWhenAskedAndShowTheOrder)
{
    columns->get(0)->set_sortCompareFunction<QString>(
        [](const QString& a, const QString& b) { return QString::compare(a, b); });
    // An order that is neither ascending nor descending, so the first row tells the three states
    // apart: "b" unsorted, "a" ascending, "c" descending.
    data->set_array({"b", "c", "a"});
    grid->validateNow();
    // Looks the cell up at each use, because changing the columns may put another cell in that
    // place.
    const auto header = [this](int i) { return dynamic_cast<TextCell*>(grid->headerCellAt(i)); };
    MouseEvent click(MouseEvent::CLICK, true, 0, 0, 0, 0);

    header(0)->dispatchEvent(click);
    EXPECT_FALSE(data->sortCompareFunction()) << "not sortable unless asked";

    grid->set_sortableColumns(true);
    header(0)->dispatchEvent(click);
    grid->validateNow();
    EXPECT_EQ(textAt(0), "a");
    EXPECT_EQ(grid->sortedColumn(), 0);
    EXPECT_EQ(header(0)->state.sortOrder, SortOrder::Ascending);
    EXPECT_EQ(header(1)->state.sortOrder, SortOrder::None);

    header(0)->dispatchEvent(click);
    grid->validateNow();
    EXPECT_EQ(textAt(0), "c") << "a second click sorts the other way round";
    EXPECT_EQ(header(0)->state.sortOrder, SortOrder::Descending);

    header(1)->dispatchEvent(click);
    EXPECT_EQ(grid->sortedColumn(), 0) << "a column without compare function does not sort";

    // Renamed and then moved to index 1: the order must hang on the column itself, not on its text
    // or its place.
    columns->get(0)->set_headerText("Name");
    grid->set_columns(std::make_shared<GridViewColumns>(
        std::vector<GridViewColumnPtr>{columns->get(1), columns->get(0)}));
    grid->validateNow();
    EXPECT_EQ(grid->sortedColumn(), 1) << "the sorted column keeps its order through renames and swaps";
    EXPECT_EQ(header(1)->state.sortOrder, SortOrder::Descending);
    EXPECT_EQ(header(0)->state.sortOrder, SortOrder::None);
    // Leaves only "Length", so the sorted column is no longer in the grid and its index becomes
    // -1.
    grid->set_columns(std::make_shared<GridViewColumns>(std::vector<GridViewColumnPtr>{columns->get(1)}));
    grid->validateNow();
    EXPECT_EQ(grid->sortedColumn(), -1);
    grid->set_columns(columns);
    grid->validateNow();
    EXPECT_EQ(grid->sortedColumn(), -1) << "nor does it come back with it";

    header(0)->dispatchEvent(click);
    EXPECT_EQ(grid->sortedColumn(), 0);
    // Clears the sort at the collection, past the grid, which has to notice that the order is no
    // longer the one its header stands for.
    data->set_sortCompareFunction({});
    grid->validateNow();
    EXPECT_EQ(grid->sortedColumn(), -1) << "sorted by someone else, the header shows no order";
    EXPECT_EQ(header(0)->state.sortOrder, SortOrder::None);
}

// Rows of 20 in a viewport of 210 (the header takes 20): a page is ten rows and a half.
TEST_F(Grid, KeysMoveByRowPageAndToTheEndsStartingWhereTheViewIs)
{
    const auto press = [this](int key, bool ctrl = false) {
        KeyboardEvent event(KeyboardEvent::KEY_DOWN, key, 0, ctrl);
        grid->dispatchEvent(event);
        // Validated after every key, so that the next press and the checks see the rows as they
        // are laid out by then.
        grid->validateNow();
    };
    // Puts row 20 at the top while nothing is selected, so the first Down can tell the view's top
    // from row 0.
    grid->set_scrollY(400);
    grid->validateNow();
    struct Step {
        int key;
        bool ctrl;
        int selected;
        const char* why;
    };
    // The expected rows fit a page counted in pixels, not in whole rows. From row 21, 420 + 210 =
    // 630 lies in row 31, and 620 + 210 = 830 in row 41. Going back, 820 - 210 = 610 lies in row
    // 30, which is eleven rows up and not ten.
    const Step steps[] = {
        {Keyboard::DOWN, false, 20, "nothing selected: the row at the top of the view, not row 0"},
        {Keyboard::DOWN, false, 21, "then one row on"},
        {Keyboard::PAGE_DOWN, false, 31, "a page further"},
        {Keyboard::PAGE_DOWN, false, 41, "and another"},
        {Keyboard::PAGE_UP, false, 30, "a page back"},
        {Keyboard::END, false, 999, "End: the last row"},
        {Keyboard::PAGE_DOWN, false, 999, "no further than the last"},
        {Keyboard::HOME, true, 0, "Ctrl+Home: the first row"},
        {Keyboard::UP, false, 0, "no further than the first"},
        {Keyboard::END, true, 999, "Ctrl+End"},
        {Keyboard::HOME, false, 0, "Home"},
    };
    for (const Step& step : steps) {
        press(step.key, step.ctrl);
        EXPECT_EQ(grid->selectedIndex(), step.selected) << step.why;
        const double top = grid->selectedIndex() * 20.0;
        // Together with the next check this asks for the whole row in view: its top not above the
        // view and its bottom not below it.
        EXPECT_GE(top, grid->scrollY()) << step.why << ": the current row is in view";
        EXPECT_LE(top + 20, grid->scrollY() + grid->viewportHeight()) << step.why << ": the current row is in view";
    }

    // Scrolled away from the selected row by the wheel: the next step starts from the view.
    MouseEvent wheel(MouseEvent::MOUSE_WHEEL, true, 10, 10, 10, 10, false, -100);
    grid->dispatchEvent(wheel);
    grid->validateNow();
    const int top = grid->firstVisibleRow();
    // Row 0 is still selected. The check stops the test unless the wheel went far enough to take
    // it well out of view.
    ASSERT_GT(top, 50);
    press(Keyboard::DOWN);
    // The row at the top is selected itself, neither row 1 after the old selection nor the row
    // after the top one.
    EXPECT_EQ(grid->selectedIndex(), top) << "Down from a scrolled place stays there";

    grid->set_selectable(false);
    press(Keyboard::END);
    EXPECT_EQ(grid->selectedIndex(), top) << "not selectable by the user";
}

// A cell that takes Space and says which row it was showing then.
class SpaceCell : public TextCell {
public:
    // Borrowed, not owned. It has to be set before a key arrives, because rowKeyDown uses it
    // unchecked, and the vector must outlive the cell.
    std::vector<int>* taken = nullptr;
    bool rowKeyDown(const KeyboardEvent& event) override
    {
        // False leaves the key untaken, true claims it. Space is the one key this cell claims.
        if (event.keyCode() != Keyboard::SPACE)
            return false;
        // Records the row the cell holds at this moment, which shows whether it had its state
        // before it got the key.
        taken->push_back(state.rowIndex);
        return true;
    }
};

TEST_F(Grid, KeysTheMovesLeaveReachTheCurrentRowsCells)
{
    std::vector<int> taken;
    columns->get(1)->set_cellRendererRecycler(DisplayObjectRecycler::withFunction<SpaceCell>([&taken] {
        auto* cell = new SpaceCell;
        cell->taken = &taken;
        return cell;
    }));
    grid->validateNow();
    const auto press = [this](int key) {
        KeyboardEvent event(KeyboardEvent::KEY_DOWN, key, 0, false, false, false);
        grid->dispatchEvent(event);
    };
    press(Keyboard::SPACE);
    EXPECT_TRUE(taken.empty()) << "no current row, no cell to take it";

    grid->set_selectedIndex(3);
    // Shows rows 250 to 260 and leaves the selected row 3 without a cell. The assertion below
    // makes sure of that before the key is sent.
    grid->set_scrollY(5000);
    grid->validateNow();
    ASSERT_EQ(grid->cellAt(3, 1), nullptr);
    press(Keyboard::SPACE);
    // Checked with no validateNow in between: handling the key has to bring row 3 back and give it
    // a cell before the key is passed on.
    EXPECT_EQ(taken, std::vector<int>{3}) << "the current row, brought back into view";
    grid->validateNow();
    EXPECT_NE(grid->cellAt(3, 1), nullptr);
    EXPECT_EQ(grid->selectedIndex(), 3);

    press(Keyboard::ENTER);
    // SpaceCell returns false for Enter, so the list still holds the single 3 from before.
    EXPECT_EQ(taken, std::vector<int>{3}) << "a key no cell takes changes nothing";
    EXPECT_EQ(grid->selectedIndex(), 3);
}

// An empty view says why in the rows' place, below the header; rows take the place back.
TEST_F(Grid, AnEmptyViewShowsItsLineInTheRowsPlace)
{
    int asked = 0;
    QString why = QStringLiteral("Nothing matches \"zz\"");
    // Hands over a function instead of a fixed text. It refers to the local variables, so the test
    // can change the answer later without setting it again.
    grid->set_emptyText([&] {
        ++asked;
        return why;
    });
    grid->validateNow();
    ASSERT_NE(grid->emptyLabel(), nullptr);
    EXPECT_FALSE(grid->emptyLabel()->visible()) << "rows to show: no line";

    data->set_filterFunction([](const QString&) { return false; });
    grid->validateNow();
    EXPECT_TRUE(grid->emptyLabel()->visible()) << "a filter that hides every row";
    EXPECT_EQ(grid->emptyLabel()->text(), why);
    EXPECT_GE(grid->emptyLabel()->y(), grid->headerHeight()) << "below the header";
    EXPECT_LE(grid->emptyLabel()->x() + grid->emptyLabel()->width(), grid->width()) << "within the view";
    EXPECT_GT(asked, 0);

    why = QStringLiteral("Still nothing");
    // Changing the variable alone tells the grid nothing. Another filter that also hides every row
    // gives it a reason to validate and ask again.
    data->set_filterFunction([](const QString& item) { return item == QStringLiteral("nothing like it"); });
    grid->validateNow();
    EXPECT_EQ(grid->emptyLabel()->text(), why) << "asked again at the next validation";

    data->set_filterFunction({});
    grid->validateNow();
    EXPECT_FALSE(grid->emptyLabel()->visible()) << "the rows are back";

    grid->set_dataProvider(nullptr);
    grid->validateNow();
    EXPECT_TRUE(grid->emptyLabel()->visible()) << "no collection at all";
    // There is still no collection here, so it is the empty text alone that hides the label.
    grid->set_emptyText(QString());
    grid->validateNow();
    EXPECT_FALSE(grid->emptyLabel()->visible()) << "an empty text shows nothing";
}
