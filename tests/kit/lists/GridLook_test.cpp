// Grids and lists in the kit's default look, driven by real pointer input: the header
// strip, the selection colour, rows that grow with wrapped text, the wheel. Screenshots
// go to the build folder's artefacts.
#include "kit/controls/ControlsFixture.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/core/FocusOrder.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/lists/GridView.h"
#include "kit/lists/LayoutGroupItemRenderer.h"
#include "kit/lists/ListView.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/controls/TextDisplay.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::test;

namespace {

struct Release {
    QString title;
    QString artist;
    QString country;
    int year = 0;
};
using ReleasePtr = std::shared_ptr<Release>;
using Releases = ArrayCollection<ReleasePtr>;

// Eight named records and then forty numbered ones, more than the grid can show at once. The years
// are chosen for sorting: 1957 and 1999 (1960 + 39) each occur once, so the first row after a sort
// is certain in either direction.
std::shared_ptr<Releases> releases()
{
    std::vector<ReleasePtr> items;
    const Release data[] = {{"Kind of Blue", "Miles Davis", "US", 1959},
                            {"Blue Train", "John Coltrane", "US", 1958},
                            {"Mingus Ah Um", "Charles Mingus", "US", 1959},
                            {"Moanin'", "Art Blakey", "US", 1958},
                            {"Time Out", "The Dave Brubeck Quartet", "US", 1959},
                            {"Somethin' Else", "Cannonball Adderley", "US", 1958},
                            {"Saxophone Colossus", "Sonny Rollins", "US", 1957},
                            {"The Shape of Jazz to Come", "Ornette Coleman", "US", 1959}};
    for (const Release& r : data)
        items.push_back(std::make_shared<Release>(r));
    for (int i = 0; i < 40; ++i)
        items.push_back(std::make_shared<Release>(Release{"Session " + QString::number(i), "Quartet", "UK", 1960 + i}));
    return std::make_shared<Releases>(items);
}

// Wraps a function over ReleasePtr into the form that GridViewColumn takes, so the tests need no
// casts. A column without a width has none fixed.
template <typename F>
GridViewColumnPtr column(const QString& header, F text, std::optional<double> width = std::nullopt)
{
    return std::make_shared<GridViewColumn>(header, typedItemToText<ReleasePtr>(std::move(text)), width);
}

// The tests address columns by this order: 1 is the artist, 2 the country, 3 the year. Each call
// builds a new set, so one grid's changes to its columns do not reach another's.
std::shared_ptr<GridViewColumns> releaseColumns()
{
    return std::make_shared<GridViewColumns>(std::vector<GridViewColumnPtr>{
        column("Title", [](const ReleasePtr& r) { return r->title; }),
        column("Artist", [](const ReleasePtr& r) { return r->artist; }, 200),
        column("Country", [](const ReleasePtr& r) { return r->country; }, 80),
        column("Year", [](const ReleasePtr& r) { return QString::number(r->year); }, 70)});
}

// The grid cell of a notes column: a word-wrapped label in a layout-group cell.
class NotesCell : public LayoutGroupItemRenderer {
public:
    // Null until initialize has run; the recycler's functions use it without a check.
    Label* label = nullptr;

protected:
    // Sets up layout and label before calling the base class.
    void initialize() override
    {
        // The default look's item paddings, so that the text lines up with the header's.
        const DefaultTheme& theme = DefaultTheme::installed();
        auto layout = std::make_shared<VerticalLayout>();
        layout->setPadding(theme.mediumPadding());
        layout->set_paddingLeft(theme.largePadding());
        layout->set_paddingRight(theme.largePadding());
        set_layout(layout);
        label = new Label;
        label->set_wordWrap(true);
        // Gives the label the full inner width of the cell. Wrapping needs a width to wrap at, and
        // the height of the row follows from it.
        label->set_layoutData(std::make_shared<VerticalLayoutData>(100));
        addChild(label);
        LayoutGroupItemRenderer::initialize();
    }
};

// Turns a theme colour of the form 0xRRGGBB into an opaque QRgb, the form in which pixels are
// read, so that the two can be compared directly.
QRgb rgb(quint32 colour)
{
    return qRgb((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

// Adds a data set, the theme and a ready grid to the controls fixture. All grids of one test share
// the same collection, and sorting reorders that collection itself, which is how a test can read
// the sorted order from data.
struct GridLook : ControlsFixture {
    GridView* grid(QString variant = {})
    {
        auto* g = new GridView;
        g->set_variant(variant);
        g->setSize(600, 300);
        g->set_columns(releaseColumns());
        g->set_dataProvider(data);
        return place(g);
    }
    // Renders the object anew on every call, so it shows the state at that moment; the tests
    // validate the stage first where a change is still pending. Fractions of a pixel are cut off.
    QRgb pixel(DisplayObject& object, double x, double y)
    {
        return renderToImage(object).pixel(static_cast<int>(x), static_cast<int>(y));
    }

    std::shared_ptr<Releases> data = releases();
    const DefaultTheme& theme = DefaultTheme::installed();
};

} // namespace

TEST_F(GridLook, HeaderRowsAndSelectionInTheDefaultLook)
{
    GridView* g = grid();
    ASSERT_NE(g->headerCellAt(0), nullptr);
    const double header = g->headerHeight();
    EXPECT_GT(header, 20);
    EXPECT_EQ(g->cellAt(0)->height(), theme.itemHeight()) << "a line of 14 px text and the theme's paddings";

    click(g->cellAt(2, 1));
    EXPECT_EQ(g->selectedIndex(), 2);
    stage->validateNow();
    // A cell's y counts from the top of the rows, not of the grid, so the header's height is
    // added. The further 10 pixels go inside the row, away from its edges.
    EXPECT_EQ(pixel(*g, 300, header + g->cellAt(2)->y() + 10), rgb(theme.selectionColor()))
        << "still the selection under the pointer";
    // Leaves the selection on row 4 and the pointer on row 5, so that the hover colour is seen on
    // a row that is not selected.
    click(g->cellAt(4, 1));
    moveTo(centre(g->cellAt(5)));
    EXPECT_EQ(pixel(*g, 300, header + g->cellAt(5)->y() + 10), rgb(theme.itemHoverColor()));
    // Selecting from code must also clear row 4, checked below. The pointer goes off the grid
    // first, or a hovered row could hide the plain colours.
    g->set_selectedIndex(2);
    moveTo(QPoint(620, 470)); // off the grid
    stage->validateNow();
    const double rowY = header + g->cellAt(2)->y() + 10;
    EXPECT_EQ(pixel(*g, 300, rowY), rgb(theme.selectionColor()));
    EXPECT_EQ(pixel(*g, 300, header + g->cellAt(4)->y() + 10), rgb(theme.surfaceColor()));
    EXPECT_EQ(pixel(*g, 300, 4), rgb(theme.headerColor()));
    screenshot(*g, "grid-default");

    GridView* borderless = grid(GridView::VARIANT_BORDERLESS);
    borderless->set_selectedIndex(1);
    stage->validateNow();
    EXPECT_EQ(borderless->backgroundSkin(), nullptr);
    EXPECT_TRUE(borderless->fixedScrollBars());
    screenshot(*borderless, "grid-borderless");
}

TEST_F(GridLook, HeaderClicksSortAndDividerDragsResizeWithoutSorting)
{
    GridView* g = grid();
    g->set_sortableColumns(true);
    g->set_resizableColumns(true);
    // The compare function returns a negative number when a comes first. Sorting by it is by
    // number, not by the column's text.
    g->columns()->get(3)->set_sortCompareFunction<ReleasePtr>(
        [](const ReleasePtr& a, const ReleasePtr& b) { return a->year - b->year; });
    stage->validateNow();
    auto* year = dynamic_cast<SortOrderHeaderRenderer*>(g->headerCellAt(3));
    ASSERT_NE(year, nullptr);
    // Reads the collection instead of the cells.
    const auto firstYear = [&] { return data->get(0)->year; };

    // The first click sorts ascending and the second, on the same header, turns the order round.
    click(year);
    stage->validateNow();
    EXPECT_EQ(firstYear(), 1957);
    EXPECT_EQ(year->sortOrder(), SortOrder::Ascending);
    EXPECT_TRUE(year->sortAscendingIcon() && year->sortAscendingIcon()->visible()) << "the arrow shows the order";
    click(year);
    stage->validateNow();
    EXPECT_EQ(firstYear(), 1999);
    EXPECT_EQ(year->sortOrder(), SortOrder::Descending);
    screenshot(*g, "grid-sorted-by-year");

    // The divider between "Country" and "Year", dragged 30 pixels left within Year's header.
    const double before = g->columnWidths()[3];
    // One pixel inside the left edge of Year's header counts as the divider. The middle of the
    // header, tried first, must still show the plain arrow, so the changed cursor comes from the
    // position alone.
    const QPoint divider = at(year, {1, year->height() / 2});
    const QPoint insideYear = at(year, {year->width() / 2, year->height() / 2});
    moveTo(insideYear);
    EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
    moveTo(divider);
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor) << "the pointer shows the divider can be dragged";
    press(divider);
    moveTo(divider + QPoint(-30, 0));
    release(divider + QPoint(-30, 0));
    stage->validateNow();
    // The divider is Year's left edge, so moving it 30 to the left makes Year wider by as much.
    EXPECT_EQ(g->columnWidths()[3], before + 30);
    EXPECT_EQ(year->sortOrder(), SortOrder::Descending) << "a drag is no click";
    // The release lands near a header, and if it counted as a click, the order would flip once
    // more and 1999 would no longer come first.
    EXPECT_EQ(firstYear(), 1999);
}

TEST_F(GridLook, TheWheelScrollsAndKeysMoveTheSelection)
{
    GridView* g = grid();
    const QPoint middle = centre(g);
    QTest::mouseMove(handle, middle);
    // An angle of -120 is one notch of a common mouse wheel towards the user, which scrolls down.
    QWheelEvent wheel(QPointF(middle), QPointF(window->mapToGlobal(middle)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the scroll position can be read on the next line.
    QApplication::sendEvent(handle, &wheel);
    EXPECT_EQ(g->scrollY(), 3 * VirtualRowsView::WHEEL_STEP);
    // The rows where the wheel left them before the click aims at one.
    stage->validateNow();

    // Aims at the second visible row, as the wheel may have left the first one partly under the
    // header.
    click(g->cellAt(g->firstVisibleRow() + 1));
    const int selected = g->selectedIndex();
    ASSERT_EQ(selected, g->firstVisibleRow() + 1) << "the click selected the row";
    // The keys are sent without setting the focus by hand, so they only move the selection if the
    // click has brought the focus to the grid.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(g->selectedIndex(), selected + 2) << "the grid took the focus with the click";
}

TEST_F(GridLook, WrappedLabelsMakeTheirRowTaller)
{
    auto notes = std::make_shared<GridViewColumn>(
        "Notes",
        typedItemToText<ReleasePtr>([](const ReleasePtr& r) {
            // Only "Blue Train", row 1 of the data, gets a long text; rows 0 and 2 stay at one
            // line and serve for comparison.
            return r->title == "Blue Train" ? QStringLiteral("First pressing on the Blue Note label with the "
                                                             "New York address on both sides, deep groove.")
                                            : QStringLiteral("Reissue.");
        }),
        180);
    // The three functions create a cell, fill it for a row and empty it again. Cells are reused,
    // so the last one keeps a text from staying behind in a cell that has left its row.
    notes->set_cellRendererRecycler(DisplayObjectRecycler::withFunction<NotesCell>(
        [] { return new NotesCell; }, [](NotesCell& cell, const CellState& state) { cell.label->set_text(state.text); },
        [](NotesCell& cell, const CellState&) { cell.label->set_text(QString()); }));
    GridView* g = grid();
    g->columns()->add(notes);
    stage->validateNow();
    const double single = g->cellAt(0)->height();
    const double wrapped = g->cellAt(1)->height();
    EXPECT_GT(wrapped, single + 20) << "three or four lines";
    // Column 0 holds a short title, so its cell can only have this height by following the tallest
    // cell of the row.
    EXPECT_EQ(g->cellAt(1, 0)->height(), wrapped) << "every cell of the row is as tall";
    // The next row has to start where the taller one ends, not at a multiple of a fixed row
    // height.
    EXPECT_EQ(g->cellAt(2)->y(), g->cellAt(1)->y() + wrapped);
    screenshot(*g, "grid-wrapped-notes");
}

TEST_F(GridLook, AListInTheDefaultLook)
{
    auto* list = new ListView;
    // Only the width is given; the height is left for the list to measure from its four rows.
    list->set_width(240);
    list->set_dataProvider(std::make_shared<ArrayCollection<QString>>(
        std::vector<QString>{"Reissue", "Special edition", "Gatefold sleeve", "Numbered"}));
    place(list);
    EXPECT_EQ(list->height(), 4 * theme.itemHeight() + 2) << "four rows and the frame";
    click(list->cellAt(1));
    EXPECT_EQ(list->selectedIndex(), 1);
    stage->validateNow();
    // Skips one pixel of frame and the whole of row 0, then goes 10 pixels into row 1.
    EXPECT_EQ(pixel(*list, 120, 1 + theme.itemHeight() + 10), rgb(theme.selectionColor()));
    screenshot(*list, "list-default");
}

TEST_F(GridLook, AHeaderTooNarrowForItsTextEndsInAnEllipsisAndTellsItAll)
{
    // Cases: a long header in a narrow column; a header that fits; a column dragged wider.
    GridView* g = grid();
    g->set_resizableColumns(true);
    const QString since = QStringLiteral("Since (DD/MM/YYYY)");
    // The column is 80 wide, too narrow for this text.
    g->columns()->get(2)->set_headerText(since);
    stage->validateNow();
    auto* narrow = dynamic_cast<SortOrderHeaderRenderer*>(g->headerCellAt(2));
    auto* fits = dynamic_cast<SortOrderHeaderRenderer*>(g->headerCellAt(3));
    ASSERT_TRUE(narrow && fits);
    auto shownText = [](SortOrderHeaderRenderer* h) { return h->textDisplay()->text(); };
    auto shownWidth = [&](SortOrderHeaderRenderer* h) {
        // Uses the font of the label that draws the text, as another font would give another
        // width.
        return QFontMetricsF(h->textDisplay()->label()->font()).horizontalAdvance(shownText(h));
    };

    EXPECT_EQ(narrow->text(), since) << "the header keeps its whole text";
    // 0x2026 is the single ellipsis character, so removing one character below leaves just the
    // kept part, which must be the beginning of the full text.
    EXPECT_TRUE(shownText(narrow).endsWith(QChar(0x2026))) << shownText(narrow).toStdString();
    EXPECT_TRUE(since.startsWith(shownText(narrow).chopped(1))) << "cut after a whole character";
    // Advances are fractions of a pixel, hence the half pixel of tolerance.
    EXPECT_LE(shownWidth(narrow), narrow->textDisplay()->displayWidth() + 0.5) << "no glyph cut in half";
    EXPECT_EQ(narrow->toolTip(), since);

    EXPECT_EQ(shownText(fits), QStringLiteral("Year"));
    // A header that shows its whole text gets no tooltip, since it would only repeat it.
    EXPECT_TRUE(fits->toolTip().isEmpty());
    screenshot(*g, "grid-header-elided");

    // Wide enough again: the whole text, no tooltip.
    g->columns()->get(2)->set_width(300);
    stage->validateNow();
    // Fetched again after the layout pass, so the test does not depend on the same renderer
    // staying in this column.
    narrow = dynamic_cast<SortOrderHeaderRenderer*>(g->headerCellAt(2));
    EXPECT_EQ(shownText(narrow), since);
    EXPECT_TRUE(narrow->toolTip().isEmpty());
}

namespace {

// A cell with a button, as a row's "edit" or "copy" is.
class ButtonCell : public LayoutGroupItemRenderer {
public:
    Button* button = nullptr;

protected:
    void initialize() override
    {
        set_layout(std::make_shared<VerticalLayout>());
        button = new Button(QStringLiteral("Open"));
        addChild(button);
        LayoutGroupItemRenderer::initialize();
    }
};

// WCAG's contrast ratio of two colours.
double contrast(QRgb a, QRgb b)
{
    // Undoes the gamma curve of each channel and then weighs the three by how bright they look;
    // black gives 0 and white 1.
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1; black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// While the grid has the keyboard focus its current row stands out from the rows around
// it at 3:1 at least; a row chosen with the pointer keeps the band of the pointer's look.
TEST_F(GridLook, TheCurrentRowStandsOutWhileTheKeysAreOnTheGrid)
{
    GridView* g = grid();
    // Selected from code and without focus: this picture is the look that the row must have again
    // after the click at the end.
    g->set_selectedIndex(2);
    stage->validateNow();
    const QImage unfocused = renderToImage(*g);
    // Each picture needs the origin of its own moment, as the focus ring can shift where the
    // grid's box begins within the image.
    const QPoint unfocusedOrigin = g->origin();
    // The reason matters: focus that comes by Tab brings out the keyboard look, while a click does
    // not.
    g->setFocus(Qt::TabFocusReason);
    // Focus may arrive only after the event loop has run, so the test waits for it before drawing.
    ASSERT_TRUE(testing_support::waitUntil([&] { return g->hasFocus(); }));
    stage->validateNow();
    // The picture's origin lies where the grid's own ring begins, outside its box.
    const QPoint origin = g->origin();
    // Adds up the way down to row 2 within the picture: the ring's margin, the grid's own padding,
    // the header and the row's place among the rows.
    const double rowTop = origin.y() + g->paddingTop() + g->headerHeight() + g->cellAt(2)->y();
    const QImage keys = renderToImage(*g);
    screenshot(*g, "grid-current-row-keys");
    const QRgb surface = rgb(theme.surfaceColor());
    // The row's top edge (within a pixel or two of where the row starts) and its left edge.
    double top = 0;
    // The start of the row may fall on a fraction, so four lines around it are tried and the
    // strongest contrast counts.
    for (int y = int(rowTop) - 1; y <= int(rowTop) + 2; ++y)
        top = std::max(top, contrast(keys.pixel(origin.x() + 300, y), surface));
    EXPECT_GE(top, 3.0) << "the row's top edge";
    // One pixel inside the padding and at half the row's height, away from the top and bottom
    // edges, so that only a mark on the left side can pass.
    const QPoint left(origin.x() + int(g->paddingLeft()) + 1, int(rowTop + g->cellAt(2)->height() / 2));
    EXPECT_GE(contrast(keys.pixel(left), surface), 3.0) << "the row's left edge";

    // The same row is clicked, so the selection stays and only the look may change. The grid must
    // still have the focus, or the comparison would prove nothing about the pointer's look.
    click(g->cellAt(2, 1));
    moveTo(QPoint(620, 470)); // off the grid
    stage->validateNow();
    ASSERT_TRUE(g->hasFocus());
    // Takes the first origin off to get a place in the grid's own coordinates; each picture then
    // adds its own, so both pixels show the same spot.
    const QPoint leftEdge = left - origin;
    EXPECT_EQ(renderToImage(*g).pixel(leftEdge + g->origin()), unfocused.pixel(leftEdge + unfocusedOrigin))
        << "the pointer's look is the row's own";
}

// Tab inside a grid walks the buttons of the rows as they are drawn, top to bottom, also
// after scrolling has handed cells of rows gone from the top to rows come at the bottom;
// each shows its ring, in view (a row cut off at the bottom scrolls up).
TEST_F(GridLook, TabWalksTheRowsButtonsTopToBottom)
{
    GridView* g = grid();
    auto columns = releaseColumns();
    // The artist column gets the buttons. The recycler is set before the grid receives the
    // columns, so its first cells already have them.
    columns->get(1)->set_cellRendererRecycler(DisplayObjectRecycler::withClass<ButtonCell>());
    g->set_columns(columns);
    stage->validateNow();
    // Three whole rows, so that cells which have left at the top are handed to rows at the bottom.
    // Their order of creation then no longer matches the order on screen.
    g->set_scrollY(3 * g->cellAt(0)->height());
    stage->validateNow();
    std::vector<Button*> buttons;
    std::vector<double> tops;
    for (QWidget* stop : focusOrder(g)) {
        // The focus order can hold other widgets too; only the buttons are of interest here.
        if (auto* button = qobject_cast<Button*>(stop)) {
            buttons.push_back(button);
            // The buttons lie in different cells, so their own y values cannot be compared; global
            // coordinates can. They are collected before any focus is set, as focusing may scroll
            // the rows.
            tops.push_back(button->localToGlobal({0, 0}).y);
        }
    }
    // Guards the checks below: an empty list counts as sorted, and the loop would pass without a
    // single button.
    ASSERT_GT(tops.size(), 5u);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end())) << "top to bottom";
    for (Button* button : buttons) {
        button->setFocus(Qt::TabFocusReason);
        stage->validateNow();
        EXPECT_TRUE(button->showsFocusRing());
        // Measured after the validation, when any scrolling caused by the focus has taken effect,
        // and in the grid's coordinates, so it can be held against the header and the lower
        // padding.
        const double top = g->globalToLocal(button->localToGlobal({0, 0})).y;
        EXPECT_GE(top, g->paddingTop() + g->headerHeight()) << "below the header";
        EXPECT_LE(top + button->height(), g->height() - g->paddingBottom()) << "above the bottom edge";
    }
}
