// The selection cells: the check-box cell of the grids and its self-contained form.
#include "views/renderers/CheckboxItemRenderer.h"
#include "views/renderers/ItemSelectionEvent.h"
#include "views/renderers/SelectColumnRenderer.h"

#include "../../themes/StageFixture.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/lists/GridView.h"
#include "scripts/events/AddEditItemEvent.h"
#include "scripts/vos/AlertItem.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/TesmoraItem.h"

using namespace tesmora;

namespace {

using Entry = std::shared_ptr<TesmoraItem>;

Entry entry(bool selected)
{
    auto e = std::make_shared<TesmoraItem>();
    e->set_isSelected(selected);
    return e;
}

// A record of a type the cell does not know by name, seen through the interface only.
struct OtherRecord : ISelectable {
    bool isSelected() const override { return selected; }
    void set_isSelected(bool v) override { selected = v; }
    bool selected = false;
};

struct SelectionCellsTest : test::StageFixture {
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }

    // Gives the cell its row through a CellState, as a grid would, so a cell can be tested with no
    // grid around it. The cell comes back already placed at the default spot; tests that build
    // several in a loop remove and delete each one before the next takes the same place.
    template <typename Cell>
    Cell* cellWith(Cell* cell, const std::any& data)
    {
        kit::CellState state;
        state.data = data;
        state.rowIndex = 0;
        cell->set_cellState(state);
        cell->setSize(40, 60);
        return place(cell);
    }
    // A press and a release at one point make a click. The box has to be placed already, since its
    // centre gives the point, and the validation at the end lets the new state settle before the
    // caller reads it.
    void clickBox(kit::Check* box)
    {
        const QPoint p = centre(box);
        press(p);
        release(p);
        stage->validateNow();
    }
    // Counts the cell's selection events and what the record held when each arrived.
    struct Heard {
        std::vector<bool> eventStates;
        std::vector<bool> recordStates;
    };
};

} // namespace

TEST_F(SelectionCellsTest, AReusedCellShowsItsNewRowsSelection)
{
    auto rows = std::make_shared<kit::ArrayCollection<Entry>>(std::vector<Entry>{entry(false)});
    auto column = std::make_shared<kit::GridViewColumn>(QString(), nullptr, 40.0);
    // The grid creates its cells itself from this recycler, which is why the test has to fetch the
    // renderer back with cellAt and a cast.
    column->set_cellRendererRecycler(kit::DisplayObjectRecycler::withClass<CheckboxItemRenderer>());
    auto* grid = new kit::GridView();
    grid->set_columns(std::make_shared<kit::GridViewColumns>(std::vector<kit::GridViewColumnPtr>{column}));
    grid->set_dataProvider(rows);
    grid->setSize(200, 200);
    place(grid);
    auto* cell = dynamic_cast<CheckboxItemRenderer*>(grid->cellAt(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->checkBox()->selected());

    // This puts a different entry object at index 0 and leaves the old one as it was, so the tick
    // can come only from the new row.
    rows->set(0, entry(true));
    stage->validateNow();
    // Without this identity check a freshly built cell would pass too, and the test would say
    // nothing about a cell that keeps the previous row's tick.
    ASSERT_EQ(grid->cellAt(0), cell) << "the same cell shows the new row";
    EXPECT_TRUE(cell->checkBox()->selected());
    // The way back matters as well: a cell that could turn its box on but not off would pass the
    // step before.
    rows->set(0, entry(false));
    stage->validateNow();
    EXPECT_FALSE(cell->checkBox()->selected());
}

TEST_F(SelectionCellsTest, AClickWritesTheRecordBeforeTheEventForEachRecordType)
{
    auto alert = std::make_shared<AlertItem>();
    auto result = std::make_shared<DiscogsResultsItem>();
    auto other = std::make_shared<OtherRecord>();
    const Entry collectionEntry = entry(false);
    struct Case {
        const char* what;
        std::any row;
        ISelectable* record;
    };
    // A std::any gives its content back only under the exact type it was stored with, so a shared
    // pointer to the base and one to the derived entry are different cases even for the same
    // object. The raw pointer beside each row is the address the cell has to arrive at.
    const std::vector<Case> cases = {
        {"collection entry", collectionEntry, collectionEntry.get()},
        {"entry held as its base", std::shared_ptr<KestoItem>(collectionEntry), collectionEntry.get()},
        {"Discogs result", result, result.get()},
        {"cleaning reminder", alert, alert.get()},
        {"record known through the interface", std::shared_ptr<ISelectable>(other), other.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two cases share one entry, so each case sets its own starting state and does
        // not depend on how the previous one ended.
        c.record->set_isSelected(false);
        auto* cell = cellWith(new CheckboxItemRenderer(), c.row);
        std::vector<std::pair<bool, bool>> heard; // the event's state, the record's then
        // The record is read inside the listener because the order is the point: a cell that
        // dispatched first and wrote afterwards would give (true, false) for the first click,
        // though the record would look right once the click was over.
        cell->addEventListener(ItemSelectionEvent::SELECTION_CHANGED, [&](kit::Event& e) {
            const auto& changed = dynamic_cast<ItemSelectionEvent&>(e);
            EXPECT_EQ(CheckboxItemRenderer::selectableOf(changed.item()), c.record) << "the row itself";
            heard.emplace_back(changed.isSelected(), c.record->isSelected());
        });
        // From an unticked record the first click ticks and the second unticks, so the pairs heard
        // are (true, true) and then (false, false).
        clickBox(cell->checkBox());
        clickBox(cell->checkBox());
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0], std::make_pair(true, true));
        EXPECT_EQ(heard[1], std::make_pair(false, false));
        stage->removeChild(cell);
        delete cell;
    }
}

TEST_F(SelectionCellsTest, AChangeFromCodeMovesTheBoxAndDispatchesNothing)
{
    const Entry row = entry(false);
    auto* cell = cellWith(new CheckboxItemRenderer(), row);
    int events = 0;
    cell->addEventListener(ItemSelectionEvent::SELECTION_CHANGED, [&](kit::Event&) { ++events; });
    row->set_isSelected(true);
    // The record was changed directly, not through the cell. The DATA flag makes the cell read its
    // row again at the validation that follows, and moving the box that way must not count as a
    // click.
    cell->setInvalid(kit::InvalidationFlag::DATA);
    stage->validateNow();
    EXPECT_TRUE(cell->checkBox()->selected());
    EXPECT_EQ(events, 0);
}

TEST_F(SelectionCellsTest, NoRowOrAnUnknownRowIsUntickedAndSilent)
{
    // The null entry differs from no data: its std::any does hold a value, a shared pointer to
    // nothing, so a cell that checked only for the presence of a value would go on to dereference
    // null.
    const std::vector<std::pair<const char*, std::any>> rows = {
        {"no data", std::any()},
        {"a number", std::any(7)},
        {"a null entry", std::any(Entry())},
        {"an entry by value, not the grid's shared record", std::any(QString("x"))},
    };
    for (const auto& [what, row] : rows) {
        SCOPED_TRACE(what);
        auto* cell = cellWith(new CheckboxItemRenderer(), row);
        EXPECT_FALSE(cell->checkBox()->selected());
        int events = 0;
        cell->addEventListener(ItemSelectionEvent::SELECTION_CHANGED, [&](kit::Event&) { ++events; });
        // The box can still be clicked without a record behind it; what is checked is that no
        // selection event leaves the cell.
        clickBox(cell->checkBox());
        EXPECT_EQ(events, 0);
        stage->removeChild(cell);
        delete cell;
    }
}

TEST_F(SelectionCellsTest, OnlyAnEditableCellHasTheEditButtonWhichAsksOnceWithTheEntry)
{
    auto* plain = cellWith(new CheckboxItemRenderer(), entry(false));
    // A cell built without the editable argument has no button at all, not a hidden one, so
    // callers of btnEdit() must be ready for null.
    EXPECT_EQ(plain->btnEdit(), nullptr);

    // The cell sits inside a group here, instead of being placed by cellWith, so that a listener
    // one level up can tell whether the request bubbles.
    auto* parent = new kit::LayoutGroup();
    place(parent, 100, 10);
    const Entry row = entry(false);
    auto* cell = new CheckboxItemRenderer(true);
    kit::CellState state;
    state.data = row;
    cell->set_cellState(state);
    parent->addChild(cell);
    stage->validateNow();
    ASSERT_NE(cell->btnEdit(), nullptr);
    auto* icon = dynamic_cast<kit::AssetLoader*>(cell->btnEdit()->icon());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->source(), "images/icoEdit.png");
    EXPECT_GT(cell->btnEdit()->y(), cell->checkBox()->y()) << "below the box";

    std::vector<std::shared_ptr<KestoItem>> asked;
    int heardAbove = 0;
    cell->addEventListener(AddEditItemEvent::EDIT, [&](kit::Event& e) {
        asked.push_back(dynamic_cast<AddEditItemEvent&>(e).value());
    });
    parent->addEventListener(AddEditItemEvent::EDIT, [&](kit::Event&) { ++heardAbove; });
    const QPoint p = centre(cell->btnEdit());
    press(p);
    release(p);
    ASSERT_EQ(asked.size(), 1u);
    // Shared pointers compare by address, so this asks for the very entry the cell was given, not
    // an equal copy, although the event hands it over as its base type.
    EXPECT_EQ(asked[0], row);
    EXPECT_EQ(heardAbove, 0) << "the request does not bubble";
    kit::test::saveScreenshot(*cell, QStringLiteral("selection-cell-editable"));
}

TEST_F(SelectionCellsTest, DisposeStopsTheBoxFromReporting)
{
    const Entry row = entry(false);
    auto* cell = cellWith(new CheckboxItemRenderer(), row);
    int events = 0;
    cell->addEventListener(ItemSelectionEvent::SELECTION_CHANGED, [&](kit::Event&) { ++events; });
    cell->dispose();
    // The trigger is dispatched straight on the box, so the result does not depend on whether a
    // disposed cell still takes the pointer. Both effects of a click are then checked: no event
    // leaves the cell and the record stays unticked.
    cell->checkBox()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(row->isSelected());
}

TEST_F(SelectionCellsTest, SelectColumnAWrittenStateMovesTheBoxWritesTheRecordAndAnnounces)
{
    const Entry row = entry(false);
    auto* cell = cellWith(new SelectColumnRenderer(), row);
    // The default is the opposite of CheckboxItemRenderer's, which has no edit button unless it is
    // built with true.
    ASSERT_NE(cell->btnEdit(), nullptr) << "editable unless told otherwise";
    int announced = 0;
    cell->addEventListener(SelectColumnRenderer::EVENT_ITEM_SELECT, [&](kit::Event& e) {
        EXPECT_FALSE(e.bubbles());
        ++announced;
    });

    // One write has three effects: the record and the box change and one event goes out. A count
    // of 2 would mean that moving the box had been announced again as if it were a click.
    cell->set_isSelected(true);
    stage->validateNow();
    EXPECT_TRUE(cell->cbSelect()->selected());
    EXPECT_TRUE(cell->isSelected());
    EXPECT_TRUE(row->isSelected());
    EXPECT_EQ(announced, 1);

    clickBox(cell->cbSelect());
    EXPECT_FALSE(row->isSelected()) << "a click writes the record too";
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(announced, 2);

    // The click left the state at false. If the cell still compared with the true written before
    // that click, this write would look like no change and the box would stay unticked.
    cell->set_isSelected(true);
    stage->validateNow();
    EXPECT_TRUE(cell->cbSelect()->selected()) << "the state a click left is the one compared";
}

TEST_F(SelectionCellsTest, SelectColumnResetLeavesTheOldRowAndKeepsReporting)
{
    const Entry first = entry(false);
    auto* cell = cellWith(new SelectColumnRenderer(), first);
    cell->set_isSelected(true);
    stage->validateNow();
    ASSERT_TRUE(first->isSelected());
    int announced = 0;
    // The listener is added after the first selection, so the count starts at 0 and covers just
    // the reset and what follows it.
    cell->addEventListener(SelectColumnRenderer::EVENT_ITEM_SELECT, [&](kit::Event&) { ++announced; });

    // The reset clears the box without going through the path of a click or of set_isSelected,
    // either of which would have written false into the first row's record.
    cell->resetFields();
    stage->validateNow();
    EXPECT_FALSE(cell->cbSelect()->selected());
    EXPECT_TRUE(first->isSelected()) << "clearing the box for the next row leaves this row's record";
    EXPECT_EQ(announced, 0);

    const Entry second = entry(false);
    kit::CellState state;
    state.data = second;
    cell->set_cellState(state);
    clickBox(cell->cbSelect());
    EXPECT_TRUE(second->isSelected()) << "a reused cell still writes its new row";
    EXPECT_EQ(announced, 1);
}

// From the keyboard, on the grid's current row: Space ticks and unticks as a click does,
// Enter asks to edit in the collection grid's cell only; the tooltips name no key.
TEST_F(SelectionCellsTest, SpaceTicksAndEnterEditsTheCurrentRow)
{
    const Entry row = entry(false);
    // Calls the cell's key handler directly, so no grid or focus is needed. The returned value
    // says whether the cell took the key.
    const auto pressOn = [](CheckboxItemRenderer& cell, int key, bool ctrl = false) {
        kit::KeyboardEvent down(kit::KeyboardEvent::KEY_DOWN, key, 0, ctrl);
        return cell.rowKeyDown(down);
    };
    for (const bool editable : {false, true}) {
        SCOPED_TRACE(editable ? "editable" : "plain");
        row->set_isSelected(false);
        auto* cell = cellWith(new CheckboxItemRenderer(editable), row);
        std::vector<std::pair<bool, bool>> heard; // the event's state, the record's then
        int edits = 0;
        cell->addEventListener(ItemSelectionEvent::SELECTION_CHANGED, [&](kit::Event& e) {
            heard.emplace_back(dynamic_cast<ItemSelectionEvent&>(e).isSelected(), row->isSelected());
        });
        cell->addEventListener(AddEditItemEvent::EDIT, [&](kit::Event&) { ++edits; });

        EXPECT_TRUE(pressOn(*cell, kit::Keyboard::SPACE));
        EXPECT_TRUE(cell->checkBox()->selected());
        EXPECT_TRUE(pressOn(*cell, kit::Keyboard::SPACE));
        EXPECT_FALSE(pressOn(*cell, kit::Keyboard::SPACE, true)) << "Ctrl+Space is not the row's";
        // Three presses but two entries: the one with Ctrl was refused and also changed nothing.
        EXPECT_EQ(heard, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));

        // The flag doubles as the expected answer: a plain cell returns false for Enter and sends
        // no request, while an editable one returns true and sends one.
        EXPECT_EQ(pressOn(*cell, kit::Keyboard::ENTER), editable);
        EXPECT_EQ(edits, editable ? 1 : 0);
        EXPECT_FALSE(pressOn(*cell, kit::Keyboard::A));
        // The keys are listed in the README; the tooltips keep to what the controls do.
        EXPECT_EQ(cell->checkBox()->toolTip(), QStringLiteral("Tick or untick"));
        if (editable)
            EXPECT_EQ(cell->btnEdit()->toolTip(), QStringLiteral("Edit"));
        stage->removeChild(cell);
        delete cell;
    }
    // This cell is editable, so it has its button, yet its row is a number. Being editable is not
    // enough for Enter; there must be an entry to send.
    auto* unknown = cellWith(new CheckboxItemRenderer(true), std::any(7));
    EXPECT_FALSE(pressOn(*unknown, kit::Keyboard::SPACE)) << "no record to tick";
    EXPECT_FALSE(pressOn(*unknown, kit::Keyboard::ENTER)) << "no entry to edit";
}
